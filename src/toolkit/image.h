#pragma once
// A picture element. Without a picture it draws nothing, so what lies
// below shows through, yet it still takes the pointer over its rectangle.

#include "control.h"

#include <QImage>

class TImage : public TControl {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent) : TControl(parent) {}

    const QImage &Picture() const;
    void setPicture(const QImage &picture);
    // An embedded skin picture (see picture.h), decoded at once so that a
    // damaged one is reported here. While the element is hidden its pixels
    // are let go; they are decoded again when they are next needed.
    void setSkinPicture(const QString &name);
    // Natural size: the element takes its picture's size.
    bool AutoSize = false;
    // Scale the picture to the element's rectangle.
    bool Stretch = false;

    void setVisible(bool visible) override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    mutable QImage picture_;
    QString skinName_;
};
