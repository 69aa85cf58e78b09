/*
 * Each tick books the next one before running the handler, so the handler may still disable or
 * reschedule the timer. A resting timer stays enabled with nothing scheduled until wake().
 */
#include "timer.h"

#include "dispatch.h"

#include <algorithm>

TTimer::TTimer()
{
    peer_ = makePeer(*this);
}

TTimer::~TTimer()
{
    peer_->cancel();
}

void TTimer::schedule(int milliseconds)
{
    scheduled_ = true;
    peer_->scheduleTick(milliseconds);
}

void TTimer::tick()
{
    if (!enabled_)
        return;
    // Every interval from the tick on; a tick after a rest came at its phase.
    schedule(interval_);
    if (OnTimer)
        dispatchEvent([this] { OnTimer(this); });
    // Asked after the handler, whose work may decide the answer.
    if (enabled_ && scheduled_ && mayRest && mayRest()) {
        scheduled_ = false;
        peer_->cancel();
    }
}

void TTimer::setInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (scheduled_)
        schedule(interval_);
}

void TTimer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled) {
        phase_ = std::chrono::steady_clock::now();
        schedule(interval_);
    } else {
        scheduled_ = false;
        peer_->cancel();
    }
}

void TTimer::wake()
{
    if (!resting())
        return;
    const auto interval = std::max<long long>(interval_, 1);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - phase_).count();
    // Counted from the moment of enabling: with an interval of 1000 and 2300 elapsed, 1000 - 300
    // leaves 700. An exact multiple waits a whole interval.
    schedule(int(interval - elapsed % interval));
}
