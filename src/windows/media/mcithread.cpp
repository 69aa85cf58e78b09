#include "mcithread.h"

#include "windows/toolkit/window.h"
#include "playback/mediadevice.h"

#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr UINT runMessage = WM_APP;

// Work for the MCI thread, shared by the caller, who may stop waiting for
// it, and the thread, which then runs `abandoned` after `run`.
struct Job {
    std::function<void()> run;
    std::function<void()> abandoned;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool leftAlone = false;
};

void runJob(Job &job)
{
    job.run();
    bool leftAlone = false;
    {
        const std::lock_guard lock(job.mutex);
        job.done = true;
        leftAlone = job.leftAlone;
    }
    job.ended.notify_all();
    if (leftAlone && job.abandoned)
        job.abandoned();
}

// The MCI thread's message-only window: each message posted to it with
// runMessage carries a job.
class JobWindow : public Window {
public:
    JobWindow() { create(0, messageWindowClassName, L"", 0, {}, HWND_MESSAGE); }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != runMessage)
            return Window::handle(message, wParam, lParam);
        const std::unique_ptr<std::shared_ptr<Job>> job(reinterpret_cast<std::shared_ptr<Job> *>(lParam));
        runJob(**job);
        return 0;
    }
};

// The MCI thread's window, made once; null when no thread could be made.
HWND mciThreadWindow()
{
    static const HWND window = []() -> HWND {
        try {
            std::promise<HWND> made;
            std::future<HWND> madeWindow = made.get_future();
            std::thread([made = std::move(made)]() mutable {
                const JobWindow own;
                made.set_value(own.hwnd());
                if (!own.hwnd())
                    return;
                MSG message;
                while (GetMessageW(&message, nullptr, 0, 0) > 0)
                    DispatchMessageW(&message);
            }).detach();
            return madeWindow.get();
        } catch (const std::system_error &) {
            return nullptr;
        }
    }();
    return window;
}

// Hands the job to the MCI thread; without one it runs here and now.
void post(const std::shared_ptr<Job> &job)
{
    const HWND thread = mciThreadWindow();
    auto message = std::make_unique<std::shared_ptr<Job>>(job);
    if (thread && PostMessageW(thread, runMessage, 0, reinterpret_cast<LPARAM>(message.get()))) {
        message.release();
        return;
    }
    runJob(*job);
}

bool waitUntil(Job &job, Clock::time_point until)
{
    std::unique_lock lock(job.mutex);
    return job.ended.wait_until(lock, until, [&] { return job.done; });
}

// Stops waiting for a job that has not ended; false when it has ended after all.
bool leaveAlone(Job &job)
{
    const std::lock_guard lock(job.mutex);
    job.leftAlone = !job.done;
    return job.leftAlone;
}

// The whole open's clock: the caller is told once, at a moment from the
// start, and every wait ends at the bound from the start.
class OpenWait {
public:
    explicit OpenWait(const std::function<void()> &waitingLong) : waitingLong_(waitingLong) {}

    // Waits for the job and says whether it has ended.
    bool wait(Job &job)
    {
        if (!told_) {
            if (waitUntil(job, start_ + MediaDevice::Moment))
                return true;
            told_ = true;
            if (waitingLong_)
                waitingLong_();
        }
        return waitUntil(job, start_ + mciOpenBound) || !leaveAlone(job);
    }

private:
    const std::function<void()> &waitingLong_;
    const Clock::time_point start_ = Clock::now();
    bool told_ = false;
};

void readBeginning(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    std::string buffer(64 * 1024, '\0');
    DWORD read = 0;
    ReadFile(file, buffer.data(), DWORD(buffer.size()), &read, nullptr);
    CloseHandle(file);
}

// MCI's open waits for a medium that is slow to answer (a disc spinning
// up) without a word. So the file's first read is made first, on a thread
// of its own; MCI then opens a file whose medium is awake. What the read
// finds does not matter: MCI's open gives the outcome. A medium that has
// not answered within the bound is not ready: its read is left to end by
// itself.
bool wakeMedium(const std::wstring &path, OpenWait &wait)
{
    auto job = std::make_shared<Job>();
    job->run = [path] { readBeginning(path); };
    try {
        std::thread([job] { runJob(*job); }).detach();
    } catch (const std::system_error &) {
        // No thread to read with: MCI's open waits alone.
        return true;
    }
    return wait.wait(*job);
}

} // namespace

MCIERROR mciCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, void *parameters)
{
    auto job = std::make_shared<Job>();
    MCIERROR result = 0;
    job->run = [&] { result = mciSendCommandW(device, message, flags, reinterpret_cast<DWORD_PTR>(parameters)); };
    post(job);
    std::unique_lock lock(job->mutex);
    job->ended.wait(lock, [&] { return job->done; });
    return result;
}

MciOpening openElement(const std::wstring &fileName, const std::function<void()> &waitingLong)
{
    OpenWait wait(waitingLong);
    if (!wakeMedium(fileName, wait))
        return {0, 0, true};
    // The job owns what MCI reads and writes: it may outlive this call.
    struct Open {
        std::wstring fileName;
        MCI_OPEN_PARMSW parameters{};
        MCIERROR result = 0;
    };
    auto open = std::make_shared<Open>();
    open->fileName = fileName;
    auto job = std::make_shared<Job>();
    job->run = [open] {
        open->parameters.lpstrElementName = open->fileName.c_str();
        // No device type: MCI chooses the device from the file. Not shareable.
        open->result = mciSendCommandW(0, MCI_OPEN, MCI_OPEN_ELEMENT | MCI_WAIT,
                                       reinterpret_cast<DWORD_PTR>(&open->parameters));
    };
    job->abandoned = [open] {
        if (open->result != 0)
            return;
        MCI_GENERIC_PARMS close{};
        mciSendCommandW(open->parameters.wDeviceID, MCI_CLOSE, MCI_WAIT, reinterpret_cast<DWORD_PTR>(&close));
    };
    post(job);
    if (!wait.wait(*job))
        return {0, 0, true};
    return {open->result == 0 ? open->parameters.wDeviceID : MCIDEVICEID(0), open->result, false};
}
