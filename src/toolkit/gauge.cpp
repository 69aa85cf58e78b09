#include "gauge.h"

#include <algorithm>

TGauge::TGauge(TWinControl *parent) : TControl(parent)
{
    peer_ = makePeer(*this);
}

int32_t TGauge::PercentDone() const
{
    const int64_t span = int64_t(max_) - min_;
    if (span == 0)
        return 0;
    return int32_t((int64_t(progress_) - min_) * 100 / span);
}

int TGauge::fillWidth() const
{
    // The fill edge counts the interior's width plus one, so the filled
    // part is one column narrower than the edge.
    const int interiorPlusOne = BoundsRect().width - 1;
    const int edge = std::min<int>(int(int64_t(interiorPlusOne) * PercentDone() / 100), interiorPlusOne);
    return std::max(edge - 1, 0);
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
    peer_->lookChanged();
    notifyChange(TChange::Value);
}
