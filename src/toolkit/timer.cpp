#include "timer.h"

#include "dispatch.h"

TTimer::TTimer(QObject *parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (OnTimer)
            dispatchEvent([this] { OnTimer(this); });
    });
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled)
        timer_.start();
    else
        timer_.stop();
}
