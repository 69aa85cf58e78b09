// The control panel background (330 x 66) without glyphs. From top to
// bottom: an upper bevel line, the recessed display strip behind the track
// label (rows 1-22), the progress band (rows 23-37), a dark divider (row 38)
// and the transport band (rows 39-63); the left, right and bottom edges
// continue the window's frame strips so the panel sits flush in the frame.
#include "skingen.h"

#include <algorithm>

namespace skingen {

namespace {

constexpr int kWidth = 330;
constexpr int kHeight = 66;

// Frame lines from the outer edge inwards, as on the window's strips.
const QRgb kLeftEdge[5] = {grey(51), grey(131), grey(67), grey(0), qRgb(100, 106, 116)};
const QRgb kRightEdge[5] = {grey(50), grey(132), grey(66), grey(0), qRgb(105, 103, 111)};
const QRgb kBottomEdge[2] = {grey(50), grey(131)};

// Columns of the faint dividers between the transport slots.
constexpr int kSeparators[] = {82, 123, 164, 205, 246};

int lerp(int a, int b, int step, int steps)
{
    return a + (b - a) * step / steps;
}

QRgb interior(int y)
{
    if (y == 0)
        return grey(96); // upper bevel
    if (y <= 20) {
        // Recessed strip: deepest under its top edge, lighter towards the bottom.
        const int v = lerp(6, 30, y - 1, 19);
        return qRgb(v, v, v + 3);
    }
    if (y == 21)
        return grey(112);
    if (y == 22)
        return grey(0);
    if (y <= 37) {
        switch (y) {
        case 27: return grey(66);  // groove behind the progress bar
        case 28: return grey(44);
        case 29: return grey(90);
        case 31: return grey(167); // bright rule under the progress bar
        default: return grey(lerp(84, 76, y - 23, 14));
        }
    }
    if (y == 38)
        return grey(22);
    return grey(lerp(70, 55, y - 39, 24)); // transport band
}

} // namespace

QImage panelBackground()
{
    QImage panel(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int fromLeft = x, fromRight = kWidth - 1 - x, fromBottom = kHeight - 1 - y;
            QRgb c = interior(y);
            // The nearest edge wins, which mitres the bottom corners.
            if (fromBottom < 2 && fromBottom <= std::min(fromLeft, fromRight))
                c = kBottomEdge[fromBottom];
            else if (fromLeft < 5 && fromLeft <= fromRight)
                c = kLeftEdge[fromLeft];
            else if (fromRight < 5)
                c = kRightEdge[fromRight];
            panel.setPixel(x, y, c);
        }

    // Dividers: strongest in their middle row, fading towards both ends.
    for (int x : kSeparators)
        for (int y = 43; y <= 49; ++y) {
            const int lift = 24 - 4 * std::abs(y - 46);
            const int v = qRed(panel.pixel(x, y)) + lift;
            panel.setPixel(x, y, grey(v));
        }
    return panel;
}

} // namespace skingen
