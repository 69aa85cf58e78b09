/*
 * Keeps the window at a fixed size and re-places anchored children on each resize.
 */
#include "form.h"

TForm::TForm(QWidget *parent, Qt::WindowFlags extraFlags)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | extraFlags)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void TForm::setClientSize(QSize size)
{
    setFixedSize(size);
}

void TForm::setOuterHeight(int height)
{
    // Outer 95 with a frame of 30 leaves 65; never below 0.
    setFixedHeight(std::max(0, height - FrameHeight()));
}

void TForm::resizeEvent(QResizeEvent *)
{
    if (DesignedClientSize.isValid())
        applyAnchors(this, DesignedClientSize);
}
