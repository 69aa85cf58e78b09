// Mask and colour helpers shared by the glyph and icon drawing.
#include "skingen.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace skingen {

QRgb grey(int level)
{
    return qRgb(level, level, level);
}

QImage coverageMask(const QSize &size, const QPainterPath &path)
{
    QImage mask(size, QImage::Format_Alpha8);
    // A new QImage has undefined contents, so it is cleared first. Of the black fill only its
    // alpha is kept in this format.
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, Qt::black);
    return mask;
}

std::vector<float> gaussianBlur(const QImage &mask, double sigma)
{
    const int w = mask.width(), h = mask.height();
    // Weights beyond three sigma are negligible. A sigma of 1.5 gives a radius of 5 and 11
    // weights; sigma must be above 0 because the weights divide by it.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = float(std::exp(-i * i / (2 * sigma * sigma)));
    // Scaled to a sum of 1, the weights leave a fully covered area at 1.
    for (float &k : kernel)
        k /= sum;

    std::vector<float> src(size_t(w) * h), tmp(src.size()), out(src.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src[size_t(y) * w + x] = qAlpha(mask.pixel(x, y)) / 255.0f;
    // Separable: rows, then columns; outside the picture counts as empty.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The weights that fall outside are not made up for, so a shape touching the edge
            // fades there.
            float acc = 0;
            for (int i = -radius; i <= radius; ++i)
                if (x + i >= 0 && x + i < w)
                    acc += kernel[i + radius] * src[size_t(y) * w + x + i];
            tmp[size_t(y) * w + x] = acc;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc = 0;
            for (int i = -radius; i <= radius; ++i)
                if (y + i >= 0 && y + i < h)
                    acc += kernel[i + radius] * tmp[size_t(y + i) * w + x];
            out[size_t(y) * w + x] = acc;
        }
    return out;
}

// Pixels outside the image are skipped, so callers may draw across its edge. The result is always
// opaque, whatever alpha the pixel had.
void blendPixel(QImage &image, int x, int y, QRgb colour, double alpha)
{
    if (alpha <= 0 || !image.rect().contains(x, y))
        return;
    alpha = std::min(alpha, 1.0);
    const QRgb under = image.pixel(x, y);
    // With a = 100, b = 200 and alpha 0.25 this gives 125.
    auto mix = [alpha](int a, int b) { return int(std::lround(a + (b - a) * alpha)); };
    image.setPixel(x, y, qRgb(mix(qRed(under), qRed(colour)), mix(qGreen(under), qGreen(colour)),
                              mix(qBlue(under), qBlue(colour))));
}

} // namespace skingen
