#include "gauge.h"

#include <QPainter>
#include <algorithm>

TGauge::TGauge(QWidget *parent) : TControl(parent) {}

int32_t TGauge::PercentDone() const
{
    const int64_t span = int64_t(max_) - min_;
    if (span == 0)
        return 0;
    return int32_t((int64_t(progress_) - min_) * 100 / span);
}

void TGauge::setProgress(int32_t value)
{
    const int32_t before = PercentDone();
    value = std::clamp(value, min_, max_);
    if (value == progress_)
        return;
    progress_ = value;
    if (PercentDone() != before)
        redraw();
}

// The limits keep MinValue <= Progress <= MaxValue: a limit that would pass
// the other one is refused, and the value is pulled inside.
void TGauge::setMinValue(int32_t value)
{
    if (value > max_ || value == min_)
        return;
    const int32_t before = PercentDone();
    min_ = value;
    progress_ = std::max(progress_, min_);
    if (PercentDone() != before)
        redraw();
}

void TGauge::setMaxValue(int32_t value)
{
    if (value < min_ || value == max_)
        return;
    const int32_t before = PercentDone();
    max_ = value;
    progress_ = std::min(progress_, max_);
    if (PercentDone() != before)
        redraw();
}

void TGauge::redraw()
{
    ++redraws_;
    update();
}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, h, Qt::black);
    painter.fillRect(1, 1, w - 2, h - 2, BackColor);
    // The fill edge counts the interior's width plus one, so the sky-blue
    // part is e - 1 columns wide.
    const int interiorPlusOne = w - 1;
    const int edge = std::min<int>(int(int64_t(interiorPlusOne) * PercentDone() / 100), interiorPlusOne);
    if (edge > 0)
        painter.fillRect(1, 1, edge - 1, h - 2, ForeColor);
}
