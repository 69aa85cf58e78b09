/*
 * Shows a picture and saves memory while hidden: one loaded by skin name is dropped and decoded
 * again on demand, one set directly is kept.
 */
#include "image.h"

#include "picture.h"

#include <QPainter>

const QImage &TImage::Picture() const
{
    if (picture_.isNull() && !skinName_.isEmpty())
        picture_ = loadSkinPicture(skinName_);
    return picture_;
}

void TImage::setPicture(const QImage &picture)
{
    skinName_.clear();
    picture_ = picture;
    if (AutoSize && !picture_.isNull())
        resize(picture_.size());
    update();
}

void TImage::setSkinPicture(const QString &name)
{
    // Loading comes first, so a throw leaves the old picture and name; the name is stored last
    // because setPicture clears it.
    setPicture(loadSkinPicture(name));
    skinName_ = name;
    if (isHidden())
        picture_ = QImage();
}

void TImage::setVisible(bool visible)
{
    TControl::setVisible(visible);
    if (!visible && !skinName_.isEmpty())
        picture_ = QImage();
}

void TImage::paintEvent(QPaintEvent *)
{
    const QImage &picture = Picture();
    if (picture.isNull())
        return;
    QPainter painter(this);
    if (Stretch)
        painter.drawImage(rect(), picture);
    else
        painter.drawImage(QPoint(0, 0), picture);
}
