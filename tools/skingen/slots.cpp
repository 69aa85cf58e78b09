// The transport glyphs and every picture that lies over the control panel.
//
// All glyphs are drawn in panel coordinates on the glyph-free background and
// only then cut out, so a highlight or pause picture shows exactly the
// panel's pixels around its glyph and its lit glyph sits on the very pixels
// of the unlit one: showing it looks like the same glyph lighting up.
#include "skingen.h"

#include <cmath>

namespace skingen {

namespace {

enum class Glyph { Previous, Play, Stop, Next, Pause };

// Glyph rows 44-52 (the square and the pause bars, 7 high, rows 45-51);
// columns: Previous 100-107, Play and Pause 142-149, Stop 182-188,
// Next 223-230. Coordinates are pixel edges, so x = 142 is the left edge of
// column 142.
QPainterPath glyphPath(Glyph glyph)
{
    QPainterPath path;
    auto triangle = [&path](double tipX, double baseX) {
        path.moveTo(baseX, 44);
        path.lineTo(baseX, 53);
        path.lineTo(tipX, 48.5);
        path.closeSubpath();
    };
    switch (glyph) {
    case Glyph::Previous:
        path.addRect(100, 44, 2, 9);
        triangle(102, 108);
        break;
    case Glyph::Play:
        triangle(150, 142);
        break;
    case Glyph::Stop:
        path.addRect(182, 45, 7, 7);
        break;
    case Glyph::Next:
        triangle(229, 223);
        path.addRect(229, 44, 2, 9);
        break;
    case Glyph::Pause:
        path.addRect(142, 45, 3, 7);
        path.addRect(147, 45, 3, 7);
        break;
    }
    path.setFillRule(Qt::WindingFill);
    return path;
}

const QRgb kUnlit = grey(185);
const QRgb kLit = qRgb(80, 196, 252);
const QRgb kGlow = qRgb(24, 104, 224);

// A faint mirror image of the glyph on the panel below it, rows 54-57,
// mirrored about row 53.
void drawReflection(QImage &panel, const QImage &mask, QRgb colour, double strength)
{
    static const double fade[] = {0.22, 0.14, 0.08, 0.035};
    for (int i = 0; i < 4; ++i) {
        const int y = 54 + i, source = 106 - y;
        for (int x = 0; x < panel.width(); ++x)
            blendPixel(panel, x, y, colour, strength * fade[i] * qAlpha(mask.pixel(x, source)) / 255.0);
    }
}

void drawUnlit(QImage &panel, Glyph glyph)
{
    const QImage mask = coverageMask(panel.size(), glyphPath(glyph));
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x)
            blendPixel(panel, x, y, kUnlit, qAlpha(mask.pixel(x, y)) / 255.0);
    drawReflection(panel, mask, kUnlit, 1.0);
}

void drawLit(QImage &panel, Glyph glyph)
{
    const QImage mask = coverageMask(panel.size(), glyphPath(glyph));
    const std::vector<float> glow = gaussianBlur(mask, 1.4);
    for (int y = 0; y < panel.height(); ++y)
        for (int x = 0; x < panel.width(); ++x) {
            const double halo = std::min(1.0, 1.7 * glow[size_t(y) * panel.width() + x]);
            blendPixel(panel, x, y, kGlow, 0.8 * halo);
            blendPixel(panel, x, y, kLit, qAlpha(mask.pixel(x, y)) / 255.0);
        }
    drawReflection(panel, mask, kLit, 1.0);
}

QImage cut(const QImage &panel, int left, int top, int size)
{
    return panel.copy(left, top, size, size);
}

} // namespace

QImage panelPicture()
{
    QImage panel = panelBackground();
    for (Glyph g : {Glyph::Previous, Glyph::Play, Glyph::Stop, Glyph::Next})
        drawUnlit(panel, g);
    return panel;
}

std::vector<NamedPicture> slotPictures()
{
    const QImage clean = panelBackground();
    std::vector<NamedPicture> out;

    // Mode toggle, 12 x 12; its highlight images lie one row higher.
    struct Toggle { const char *file; ToggleKind kind; bool lit; int top; };
    for (const Toggle &t : {Toggle{"image13.jpg", ToggleKind::Compact, false, 8},
                            Toggle{"image15.jpg", ToggleKind::Compact, true, 7},
                            Toggle{"image25.jpg", ToggleKind::Full, false, 8},
                            Toggle{"image26.jpg", ToggleKind::Full, true, 7}}) {
        QImage panel = clean;
        drawToggle(panel, t.kind, t.lit);
        out.push_back({t.file, cut(panel, 19, t.top, 12)});
    }

    // Transport slots, 19 x 19. The pause pictures start from the clean
    // background too: the pause glyph covers the panel's play glyph.
    struct Slot { const char *file; Glyph glyph; bool lit; int left, top; };
    for (const Slot &s : {Slot{"image18.jpg", Glyph::Previous, true, 94, 40},
                          Slot{"image20.jpg", Glyph::Play, true, 135, 40},
                          Slot{"image22.jpg", Glyph::Stop, true, 176, 40},
                          Slot{"image24.jpg", Glyph::Next, true, 217, 41},
                          Slot{"image27.jpg", Glyph::Pause, false, 136, 39},
                          Slot{"image28.jpg", Glyph::Pause, true, 136, 40}}) {
        QImage panel = clean;
        if (s.lit)
            drawLit(panel, s.glyph);
        else
            drawUnlit(panel, s.glyph);
        out.push_back({s.file, cut(panel, s.left, s.top, 19)});
    }
    return out;
}

} // namespace skingen
