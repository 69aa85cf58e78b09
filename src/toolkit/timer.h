#pragma once
// A repeating timer whose ticks run their handler on the window thread.
// A tick after which nothing can change until something else happens may
// let the timer rest: it stays enabled, its ticks keep their phase, and
// the next tick comes when it is woken.

#include "control.h"

#include <QElapsedTimer>
#include <QTimer>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent);
    TNotifyEvent OnTimer;
    // Asked after every tick: true when the ticks to come would change
    // nothing until Wake() is called.
    std::function<bool()> MayRest;

    int Interval() const { return interval_; }
    void setInterval(int milliseconds);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, and waiting for Wake() rather than for its next tick.
    bool Resting() const { return enabled_ && !timer_.isActive(); }

public slots:
    // The next tick comes when it would have come had the timer never
    // rested.
    void Wake();

private:
    void tick();

    QTimer timer_;
    QElapsedTimer phase_;
    int interval_ = 1000;
    bool enabled_ = false;
};
