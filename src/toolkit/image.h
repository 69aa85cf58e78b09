#pragma once
// A picture element. Without a picture it draws nothing, so what lies
// below shows through, yet it still takes the pointer over its rectangle.

#include "control.h"
#include "picture.h"

#include <string>
#include <string_view>

class TImage : public TControl {
public:
    explicit TImage(TWinControl *parent);

    // The decoded picture; empty when the element has none.
    const TBitmap &Picture() const;
    void setPicture(TBitmap picture);
    // A picture held in the program as JPEG bytes that outlive the
    // element, decoded at once so that a damaged one is reported here.
    // While the element is hidden its pixels are let go; they are decoded
    // again when they are next needed.
    void setJpegPicture(std::string_view jpeg, const std::string &name);
    // Natural size: the element takes its picture's size.
    bool AutoSize = false;
    // Scale the picture to the element's rectangle.
    bool Stretch = false;

    void setVisible(bool visible) override;

private:
    mutable TBitmap picture_;
    std::string_view jpeg_;
    std::string jpegName_;
};
