/*
 * Paints its background from the palette's Window colour and, on a resize, passes its children to
 * applyAnchors() once DesignedClientSize is valid.
 */
#include "panel.h"

TPanel::TPanel(QWidget *parent) : TControl(parent)
{
    setAutoFillBackground(true);
}

void TPanel::setColor(const QColor &color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Window, color);
    setPalette(colours);
}

void TPanel::resizeEvent(QResizeEvent *)
{
    if (DesignedClientSize.isValid())
        applyAnchors(this, DesignedClientSize);
}
