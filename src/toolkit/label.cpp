/*
 * Keeps a label's caption, colour and font, dropping a set to the same value. Otherwise the new
 * value is stored first, an AutoSize box is refitted, and then the peer redraws.
 */
#include "label.h"

TLabel::TLabel(TWinControl *parent) : TControl(parent)
{
    peer_ = makePeer(*this);
}

void TLabel::setCaption(const std::string &caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    if (AutoSize)
        adjustToText();
    peer_->lookChanged();
    notifyChange(TChange::Caption);
}

void TLabel::setFontColor(TColor color)
{
    if (fontColor_ == color)
        return;
    fontColor_ = color;
    peer_->lookChanged();
}

void TLabel::setFont(const TFont &font)
{
    if (font_ == font)
        return;
    font_ = font;
    if (AutoSize)
        adjustToText();
    peer_->lookChanged();
}

void TLabel::adjustToText()
{
    setSize(peer().textExtent());
}
