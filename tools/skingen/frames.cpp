// The window's frame strips and the info window's silver panel.
#include "skingen.h"

#include <QLinearGradient>
#include <QPainter>

namespace skingen {

namespace {

// One-pixel lines from the outer edge inwards.
const QRgb kLeftLines[5] = {grey(51), grey(131), grey(67), grey(0), qRgb(100, 106, 116)};
const QRgb kRightLines[5] = {grey(50), grey(132), grey(66), grey(0), qRgb(105, 103, 111)};
const QRgb kTopLines[5] = {grey(51), grey(132), grey(65), grey(6), grey(104)};

} // namespace

QImage leftFrameStrip()
{
    QImage strip(5, 200, QImage::Format_RGB32);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 200; ++y)
            strip.setPixel(x, y, kLeftLines[x]);
    return strip;
}

QImage rightFrameStrip()
{
    // Mirror of the left strip: the outer edge is the picture's right column.
    QImage strip(5, 200, QImage::Format_RGB32);
    for (int x = 0; x < 5; ++x)
        for (int y = 0; y < 200; ++y)
            strip.setPixel(x, y, kRightLines[4 - x]);
    return strip;
}

QImage topFrameStrip()
{
    QImage strip(200, 5, QImage::Format_RGB32);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 200; ++x)
            strip.setPixel(x, y, kTopLines[y]);
    return strip;
}

// 160 x 80: on white, a panel with a one-pixel black outline over columns
// 7-151 and rows 5-74, corners rounded over about four pixels, filled with a
// vertical silver gradient that is darkest and bluish around rows 53-56.
QImage infoPanel()
{
    QImage picture(160, 80, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);

    // Half-pixel edges put the outline exactly on the outer rows and columns.
    const QRectF outline(7.5, 5.5, 144, 69);
    QLinearGradient silver(0, 6, 0, 74);
    auto at = [](double row) { return (row - 6) / 68.0; };
    silver.setColorAt(0, QColor(243, 243, 243));
    silver.setColorAt(at(24), QColor(243, 243, 244));
    silver.setColorAt(at(53), QColor(189, 194, 206));
    silver.setColorAt(at(56), QColor(189, 194, 206));
    silver.setColorAt(1, QColor(235, 235, 237));
    p.setBrush(silver);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(outline, 4, 4);

    // A faint lighter line just inside the left and right edges.
    p.setPen(QPen(QColor(255, 255, 255, 90), 1));
    p.drawLine(QPointF(8.5, 10), QPointF(8.5, 70));
    p.drawLine(QPointF(150.5, 10), QPointF(150.5, 70));

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 1));
    p.drawRoundedRect(outline, 4, 4);
    return picture;
}

} // namespace skingen
