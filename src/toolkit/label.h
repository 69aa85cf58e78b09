#pragma once
// A text label drawn on its parent's surface. Transparent labels paint no
// background, so the skin shows between the letters.

#include "control.h"

#include <optional>
#include <string>

class TLabel : public TControl {
public:
    explicit TLabel(TWinControl *parent);

    const std::string &Caption() const { return caption_; }
    void setCaption(const std::string &caption);
    // The font's colour; until one is set, the system's window-text colour.
    TColor fontColor() const { return fontColor_.value_or(TColor{0, 0, 0}); }
    bool hasFontColor() const { return fontColor_.has_value(); }
    void setFontColor(TColor color);
    const TFont &Font() const { return font_; }
    void setFont(const TFont &font);

    THorzAlign Alignment = THorzAlign::Left;
    TVertAlign Layout = TVertAlign::Top;
    bool Transparent = false;
    bool WordWrap = false;
    // Sized to its text: the top-left corner stays, the box follows the text.
    bool AutoSize = false;
    void adjustToText();

private:
    LabelPeer &peer() const { return static_cast<LabelPeer &>(*peer_); }
    std::string caption_;
    std::optional<TColor> fontColor_;
    TFont font_;
};
