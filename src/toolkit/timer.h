#pragma once
// A repeating timer whose ticks run their handler on the window thread.
// A tick after which nothing can change until something else happens may
// let the timer rest: it stays enabled, its ticks keep their phase, and
// the next tick comes when it is woken.

#include "control.h"

#include <chrono>
#include <functional>
#include <memory>

class TTimer : public TObject {
public:
    TTimer();
    ~TTimer() override;

    TNotifyEvent OnTimer;
    // Asked after every tick: true when the ticks to come would change
    // nothing until wake() is called.
    std::function<bool()> mayRest;

    int Interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and waiting for wake() rather than for its next tick.
    bool resting() const { return enabled_ && !scheduled_; }

    // The next tick comes when it would have come had the timer never
    // rested.
    void wake();

    // From the peer: the scheduled tick is due.
    void tick();

private:
    void schedule(int milliseconds);
    std::unique_ptr<TimerPeer> peer_;
    std::chrono::steady_clock::time_point phase_;
    int interval_ = 1000;
    bool enabled_ = false;
    bool scheduled_ = false;
};
