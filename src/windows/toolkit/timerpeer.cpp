// The timer: the system's timers on a message-only window of our own, one
// shot at a time. The modal loops of the system's boxes deliver them too.
#include "window.h"
#include "toolkit/dispatch.h"
#include "toolkit/timer.h"

#include <algorithm>
#include <set>

namespace {

class TimerPeerImpl;

std::set<TimerPeerImpl *> &liveTimers()
{
    static std::set<TimerPeerImpl *> live;
    return live;
}

class TimerWindow : public Window {
public:
    TimerWindow() { create(0, messageWindowClassName, L"", 0, {0, 0, 0, 0}, HWND_MESSAGE); }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override;
};

HWND timerWindow()
{
    static TimerWindow window;
    return window.hwnd();
}

class TimerPeerImpl : public TimerPeer {
public:
    explicit TimerPeerImpl(TTimer &timer) : timer_(timer) { liveTimers().insert(this); }

    ~TimerPeerImpl() override
    {
        cancel();
        liveTimers().erase(this);
    }

    void scheduleTick(int milliseconds) override
    {
        due_ = GetTickCount64() + ULONGLONG(std::max(milliseconds, 0));
        scheduled_ = true;
        SetTimer(timerWindow(), id(), UINT(std::max(milliseconds, int(USER_TIMER_MINIMUM))), nullptr);
    }

    void cancel() override
    {
        if (!scheduled_)
            return;
        scheduled_ = false;
        KillTimer(timerWindow(), id());
    }

    void elapsed()
    {
        // A tick already queued when the timer was set anew or cancelled
        // is not this one's.
        if (!scheduled_ || GetTickCount64() + earliness < due_)
            return;
        cancel();
        dispatchEvent([this] { timer_.tick(); });
    }

private:
    // The system's timers may come this much before their time.
    static constexpr ULONGLONG earliness = 15;
    UINT_PTR id() const { return reinterpret_cast<UINT_PTR>(this); }

    TTimer &timer_;
    ULONGLONG due_ = 0;
    bool scheduled_ = false;
};

LRESULT TimerWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_TIMER)
        return Window::handle(message, wParam, lParam);
    auto *timer = reinterpret_cast<TimerPeerImpl *>(wParam);
    if (liveTimers().count(timer))
        timer->elapsed();
    return 0;
}

} // namespace

std::unique_ptr<TimerPeer> makePeer(TTimer &timer)
{
    return std::make_unique<TimerPeerImpl>(timer);
}
