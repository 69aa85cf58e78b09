/*
 * Paints pictures, labels and gauges as Qt widgets and makes their peers. The widgets refer to
 * their element and read it at each paint, so most changes need only a repaint; a label's font and
 * colour are the exception, which lookChanged copies into the widget. Painting and measuring a
 * label share textFlags, so that both wrap alike.
 */
#include "drawnpeers.h"

#include "linux/system/filenames.h"
#include "toolkit/dispatch.h"

#include <QFontMetrics>
#include <QPainter>

void ImageWidget::paintEvent(QPaintEvent *)
{
    const TBitmap *picture = nullptr;
    dispatchEvent([&] { picture = &image_.Picture(); });
    // The pointer is still null if the dispatched call did not get as far as setting it; nothing
    // is drawn then.
    if (!picture || picture->empty())
        return;
    const QImage shown = qtImage(*picture);
    QPainter painter(this);
    if (image_.Stretch)
        painter.drawImage(rect(), shown);
    else
        painter.drawImage(QPoint(0, 0), shown);
}

void LabelWidget::lookChanged()
{
    setFont(qtFont(label_.Font()));
    // Without a colour of its own the label keeps the one in its palette.
    if (label_.hasFontColor()) {
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, qtColor(label_.fontColor()));
        setPalette(colours);
    }
    update();
}

int LabelWidget::textFlags() const
{
    int flags = 0;
    switch (label_.Alignment) {
    case THorzAlign::Left: flags |= Qt::AlignLeft; break;
    case THorzAlign::Center: flags |= Qt::AlignHCenter; break;
    case THorzAlign::Right: flags |= Qt::AlignRight; break;
    }
    switch (label_.Layout) {
    case TVertAlign::Top: flags |= Qt::AlignTop; break;
    case TVertAlign::Center: flags |= Qt::AlignVCenter; break;
    case TVertAlign::Bottom: flags |= Qt::AlignBottom; break;
    }
    return flags | (label_.WordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
}

TSize LabelWidget::textExtent() const
{
    const QFontMetrics metrics(qtFont(label_.Font()));
    const int width = label_.BoundsRect().width;
    // 1 << 20 serves as no limit: wrapped text is bound in width only, a single line in neither
    // direction.
    const QRect bounds = label_.WordWrap ? QRect(0, 0, width, 1 << 20) : QRect(0, 0, 1 << 20, 1 << 20);
    // Alignment would only move the text about in these huge bounds; for the size, just wrapping
    // matters.
    const int flags = textFlags() & ~int(Qt::AlignVertical_Mask | Qt::AlignRight | Qt::AlignHCenter);
    const QRect text = metrics.boundingRect(bounds, flags, qtText(label_.Caption()));
    // A wrapped label keeps its width and grows in height. An empty caption still gets the height
    // of one line.
    return {label_.WordWrap ? width : text.width(), qMax(text.height(), metrics.height())};
}

void LabelWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!label_.Transparent)
        painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setFont(font());
    painter.drawText(rect(), textFlags(), qtText(label_.Caption()));
}

void GaugeWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(0, 0, w, h, Qt::black);
    // Inset by one pixel on each side, so the black below remains as a frame: a 100 by 20 gauge
    // has 98 by 18 inside.
    painter.fillRect(1, 1, w - 2, h - 2, qtColor(gauge_.BackColor));
    const int fill = gauge_.fillWidth();
    if (fill > 0)
        painter.fillRect(1, 1, fill, h - 2, qtColor(gauge_.ForeColor));
}

std::unique_ptr<ControlPeer> makePeer(TImage &image)
{
    return std::make_unique<ImageWidget>(image, qtParentWidget(image));
}

std::unique_ptr<LabelPeer> makePeer(TLabel &label)
{
    return std::make_unique<LabelWidget>(label, qtParentWidget(label));
}

std::unique_ptr<ControlPeer> makePeer(TGauge &gauge)
{
    return std::make_unique<GaugeWidget>(gauge, qtParentWidget(gauge));
}
