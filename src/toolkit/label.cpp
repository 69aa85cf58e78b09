/*
 * Draws a caption and, with AutoSize, fits the element to it on each caption change. After
 * changing the font, WordWrap or AutoSize itself, call adjustToText.
 */
#include "label.h"

#include <QFontMetrics>
#include <QPainter>

TLabel::TLabel(QWidget *parent) : TControl(parent) {}

void TLabel::setCaption(const QString &caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    adjustToText();
    update();
}

void TLabel::setFontColor(const QColor &color)
{
    if (color == FontColor())
        return;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, color);
    setPalette(colours);
    update();
}

int TLabel::textFlags() const
{
    return int(Alignment) | (WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

void TLabel::adjustToText()
{
    if (!AutoSize)
        return;
    const QFontMetrics metrics(font());
    // Wrapped text keeps the present width and grows downwards; otherwise the bounds are too large
    // to matter.
    const QRect bounds = WordWrap ? QRect(0, 0, width(), 1 << 20) : QRect(0, 0, 1 << 20, 1 << 20);
    const QRect text = metrics.boundingRect(bounds, textFlags() & ~int(Qt::AlignVertical_Mask | Qt::AlignRight | Qt::AlignHCenter), caption_);
    // An empty caption still gets the height of one line.
    resize(WordWrap ? width() : text.width(), qMax(text.height(), metrics.height()));
}

void TLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!Transparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(FontColor());
    painter.drawText(rect(), textFlags(), caption_);
}
