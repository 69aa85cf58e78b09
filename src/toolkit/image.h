#pragma once
// A picture element. Without a picture it draws nothing, so what lies
// below shows through, yet it still takes the pointer over its rectangle.

#include "control.h"

#include <QImage>

class TImage : public TControl {
    Q_OBJECT
public:
    explicit TImage(QWidget *parent) : TControl(parent) {}

    const QImage &Picture() const { return picture_; }
    void setPicture(const QImage &picture);
    // Natural size: the element takes its picture's size.
    bool AutoSize = false;
    // Scale the picture to the element's rectangle.
    bool Stretch = false;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QImage picture_;
};
