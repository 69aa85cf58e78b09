// The mode toggle: a small rounded grey button in the display strip of the
// control panel, panel columns 20-29 and rows 9-18, with light bars across
// it. The switch to compact mode has two thin bars in its middle; the switch
// to full mode has two thicker bars set lower. The lit versions are the same
// button tinted blue, drawn on the same panel pixels.
#include "skingen.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace skingen {

namespace {

constexpr QRectF kButton{20, 9, 10, 10};

// Maps a grey level of the unlit button onto the blue of the lit one.
QRgb tint(QRgb c)
{
    const int g = qRed(c);
    return qRgba(std::min(255, g * 42 / 100 + 4), std::min(255, g * 80 / 100 + 10),
                 std::min(255, g * 105 / 100 + 40), qAlpha(c));
}

} // namespace

void drawToggle(QImage &panel, ToggleKind kind, bool lit)
{
    QImage layer(panel.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient shade(0, kButton.top(), 0, kButton.bottom());
        shade.setColorAt(0, QColor(157, 157, 157));
        shade.setColorAt(1, QColor(30, 30, 30));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(kButton, 2.5, 2.5);

        // Bars: pixel-aligned so they stay crisp at this size.
        const QColor bar(222, 222, 222);
        if (kind == ToggleKind::Compact) {
            p.fillRect(QRect(22, 12, 6, 1), bar);
            p.fillRect(QRect(22, 14, 6, 1), bar);
        } else {
            p.fillRect(QRect(22, 13, 6, 2), bar);
            p.fillRect(QRect(22, 16, 6, 2), bar);
        }
    }
    layer = layer.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x) {
            QRgb c = layer.pixel(x, y);
            if (qAlpha(c) == 0)
                continue;
            if (lit)
                c = tint(c);
            blendPixel(panel, x, y, c, qAlpha(c) / 255.0);
        }
}

} // namespace skingen
