/*
 * Shows a picture given as pixels or as JPEG bytes, which Picture() decodes again once hiding has
 * dropped the pixels.
 */
#include "image.h"

TImage::TImage(TWinControl *parent) : TControl(parent)
{
    peer_ = makePeer(*this);
}

const TBitmap &TImage::Picture() const
{
    if (picture_.empty() && !jpeg_.empty())
        picture_ = decodeJpeg(jpeg_, jpegName_);
    return picture_;
}

void TImage::setPicture(TBitmap picture)
{
    jpeg_ = {};
    jpegName_.clear();
    picture_ = std::move(picture);
    if (AutoSize && !picture_.empty())
        setSize({picture_.width, picture_.height});
    peer_->lookChanged();
}

void TImage::setJpegPicture(std::string_view jpeg, const std::string &name)
{
    // setPicture clears jpeg_ and jpegName_, so both must be stored after it.
    setPicture(decodeJpeg(jpeg, name));
    jpeg_ = jpeg;
    jpegName_ = name;
    if (!Visible())
        picture_ = {};
}

void TImage::setVisible(bool visible)
{
    TControl::setVisible(visible);
    if (!visible && !jpeg_.empty())
        picture_ = {};
}
