#pragma once
// A repeating timer whose ticks run their handler on the window thread.

#include "control.h"

#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject *parent);
    TNotifyEvent OnTimer;
    int Interval() const { return timer_.interval(); }
    void setInterval(int milliseconds) { timer_.setInterval(milliseconds); }
    bool Enabled() const { return timer_.isActive(); }
    void setEnabled(bool enabled);

private:
    QTimer timer_;
};
