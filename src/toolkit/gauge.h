#pragma once
// A horizontal progress bar: one-pixel black frame, white interior, filled
// from the left. It redraws only when the percentage done changes.

#include "control.h"

#include <cstdint>

class TGauge : public TControl {
public:
    explicit TGauge(TWinControl *parent);

    int32_t MinValue() const { return min_; }
    int32_t MaxValue() const { return max_; }
    int32_t Progress() const { return progress_; }
    void setMinValue(int32_t value);
    void setMaxValue(int32_t value);
    void setProgress(int32_t value);
    int32_t PercentDone() const;
    // Width of the filled part inside the frame, for the element's width.
    int fillWidth() const;

    TColor ForeColor{166, 202, 240};
    TColor BackColor{255, 255, 255};

    // How many redraws have been asked for, so a caller can see that an
    // unchanged percentage draws nothing.
    int redrawCountForTests() const { return redraws_; }

private:
    void redraw();
    int32_t min_ = 0;
    int32_t max_ = 100;
    int32_t progress_ = 0;
    int redraws_ = 0;
};
