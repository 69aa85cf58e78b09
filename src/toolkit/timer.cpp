/*
 * Wraps a QTimer that tick() may stop while enabled_ stays true, which is the resting state.
 * Wake() restarts it with a shortened first interval, and the following tick puts the full one
 * back.
 */
#include "timer.h"

#include "dispatch.h"

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, &TTimer::tick);
}

void TTimer::tick()
{
    // A tick after a rest came at its phase; from there on, every interval.
    if (timer_.interval() != interval_)
        timer_.start(interval_);
    if (OnTimer)
        dispatchEvent([this] { OnTimer(this); });
    if (enabled_ && MayRest && MayRest())
        timer_.stop();
}

void TTimer::setInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (timer_.isActive())
        timer_.start(interval_);
}

void TTimer::setEnabled(bool enabled)
{
    enabled_ = enabled;
    if (enabled) {
        phase_.start();
        timer_.start(interval_);
    } else {
        timer_.stop();
    }
}

void TTimer::Wake()
{
    if (!Resting())
        return;
    const qint64 interval = qMax(interval_, 1);
    // With an interval of 1000 and 3400 ms since enabling, 400 ms of the current period have
    // passed, so the timer starts with 600.
    const qint64 sinceTick = phase_.elapsed() % interval;
    timer_.start(int(interval - sinceTick));
}
