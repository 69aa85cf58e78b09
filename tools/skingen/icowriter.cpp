// Writes the application icon as a Windows .ico: for each colour depth (16
// colours, 256 colours, 32 bits with alpha) the sizes in the order given,
// each entry a BMP-style bitmap (BITMAPINFOHEADER, palette, colour rows,
// then the 1-bit AND mask, both bottom-up).
//
// The palette images are dithered reductions of the 32-bit picture: a
// median-cut palette of the picture's own colours, Floyd-Steinberg error
// diffusion, and the transparent background left to the AND mask. Palette
// entry 0 is kept black, the colour a masked pixel must carry.
#include "skingen.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <stdexcept>

namespace skingen {

namespace {

using Bytes = std::vector<uint8_t>;
using Colour = std::array<int, 3>;

void put16(Bytes &b, unsigned v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void put32(Bytes &b, uint32_t v) { put16(b, v & 0xffff); put16(b, v >> 16); }

bool opaque(QRgb c) { return qAlpha(c) >= 128; }

// Median cut over the opaque pixels: split the box with the widest channel
// at its median until there are `count` boxes; each box gives its mean.
std::vector<Colour> medianCut(const QImage &image, int count)
{
    std::vector<Colour> pixels;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QRgb c = image.pixel(x, y); opaque(c))
                pixels.push_back({qRed(c), qGreen(c), qBlue(c)});

    struct Box { size_t begin, end; };
    std::vector<Box> boxes{{0, pixels.size()}};
    auto widest = [&pixels](const Box &b, int &channel) {
        int best = -1;
        for (int c = 0; c < 3; ++c) {
            auto [lo, hi] = std::minmax_element(pixels.begin() + b.begin, pixels.begin() + b.end,
                                                [c](const Colour &p, const Colour &q) { return p[c] < q[c]; });
            if ((*hi)[c] - (*lo)[c] > best) {
                best = (*hi)[c] - (*lo)[c];
                channel = c;
            }
        }
        return best;
    };
    while (int(boxes.size()) < count) {
        int pick = -1, channel = 0, bestRange = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            int c = 0;
            if (boxes[i].end - boxes[i].begin < 2)
                continue;
            if (int r = widest(boxes[i], c); r > bestRange) {
                bestRange = r;
                pick = int(i);
                channel = c;
            }
        }
        if (pick < 0)
            break; // every box holds one colour only
        Box &b = boxes[size_t(pick)];
        const size_t mid = (b.begin + b.end) / 2;
        std::nth_element(pixels.begin() + b.begin, pixels.begin() + mid, pixels.begin() + b.end,
                         [channel](const Colour &p, const Colour &q) { return p[channel] < q[channel]; });
        boxes.push_back({mid, b.end});
        b.end = mid;
    }

    std::vector<Colour> palette;
    for (const Box &b : boxes) {
        if (b.begin == b.end)
            continue;
        Colour sum{0, 0, 0};
        for (size_t i = b.begin; i < b.end; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += pixels[i][c];
        const int n = int(b.end - b.begin);
        palette.push_back({(sum[0] + n / 2) / n, (sum[1] + n / 2) / n, (sum[2] + n / 2) / n});
    }
    return palette;
}

// Palette indices per pixel; masked pixels get index 0 (black).
std::vector<int> dither(const QImage &image, const std::vector<Colour> &palette)
{
    const int w = image.width(), h = image.height();
    std::vector<std::array<float, 3>> work(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            work[size_t(y) * w + x] = {float(qRed(c)), float(qGreen(c)), float(qBlue(c))};
        }
    std::vector<int> index(work.size(), 0);
    auto spread = [&](int x, int y, const std::array<float, 3> &err, float weight) {
        if (x < 0 || x >= w || y >= h || !opaque(image.pixel(x, y)))
            return;
        for (int c = 0; c < 3; ++c)
            work[size_t(y) * w + x][c] += err[c] * weight;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!opaque(image.pixel(x, y)))
                continue;
            const auto &want = work[size_t(y) * w + x];
            int best = 0;
            float bestDistance = 1e30f;
            for (size_t i = 0; i < palette.size(); ++i) {
                float d = 0;
                for (int c = 0; c < 3; ++c)
                    d += (want[c] - palette[i][c]) * (want[c] - palette[i][c]);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = int(i);
                }
            }
            index[size_t(y) * w + x] = best;
            std::array<float, 3> err;
            for (int c = 0; c < 3; ++c)
                err[c] = want[c] - float(palette[size_t(best)][c]);
            spread(x + 1, y, err, 7 / 16.f);
            spread(x - 1, y + 1, err, 3 / 16.f);
            spread(x, y + 1, err, 5 / 16.f);
            spread(x + 1, y + 1, err, 1 / 16.f);
        }
    return index;
}

Bytes bitmapEntry(const QImage &image, int bpp)
{
    const int w = image.width(), h = image.height();
    const int colourStride = (w * bpp + 31) / 32 * 4, maskStride = (w + 31) / 32 * 4;
    Bytes b;
    put32(b, 40);
    put32(b, uint32_t(w));
    put32(b, uint32_t(2 * h)); // colour rows and mask rows together
    put16(b, 1);
    put16(b, unsigned(bpp));
    put32(b, 0); // uncompressed
    put32(b, uint32_t((colourStride + maskStride) * h));
    for (int i = 0; i < 4; ++i)
        put32(b, 0); // resolution, colours used and important: defaults

    std::vector<int> index;
    if (bpp <= 8) {
        // White is given its own entry so the play triangle stays pure white.
        std::vector<Colour> palette{{0, 0, 0}, {255, 255, 255}};
        for (const Colour &c : medianCut(image, (1 << bpp) - 2))
            palette.push_back(c);
        palette.resize(size_t(1) << bpp, Colour{0, 0, 0});
        for (const Colour &c : palette) {
            b.push_back(uint8_t(c[2]));
            b.push_back(uint8_t(c[1]));
            b.push_back(uint8_t(c[0]));
            b.push_back(0);
        }
        index = dither(image, palette);
    }

    for (int y = h - 1; y >= 0; --y) {
        Bytes row(size_t(colourStride), 0);
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            if (bpp == 32) {
                const bool clear = qAlpha(c) == 0;
                row[size_t(4 * x)] = clear ? 0 : uint8_t(qBlue(c));
                row[size_t(4 * x + 1)] = clear ? 0 : uint8_t(qGreen(c));
                row[size_t(4 * x + 2)] = clear ? 0 : uint8_t(qRed(c));
                row[size_t(4 * x + 3)] = uint8_t(qAlpha(c));
            } else if (bpp == 8) {
                row[size_t(x)] = uint8_t(index[size_t(y) * w + x]);
            } else {
                row[size_t(x / 2)] |= uint8_t(index[size_t(y) * w + x] << (x % 2 ? 0 : 4));
            }
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(size_t(maskStride), 0);
        for (int x = 0; x < w; ++x) {
            const QRgb c = image.pixel(x, y);
            const bool masked = bpp == 32 ? qAlpha(c) == 0 : !opaque(c);
            if (masked)
                row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    return b;
}

} // namespace

void writeIco(const QString &path, const std::vector<int> &sizes)
{
    std::vector<std::pair<int, Bytes>> entries; // (size, data) with their depth below
    std::vector<int> depths;
    for (int bpp : {4, 8, 32})
        for (int size : sizes) {
            entries.emplace_back(size, bitmapEntry(iconImage(size), bpp));
            depths.push_back(bpp);
        }

    Bytes file;
    put16(file, 0);
    put16(file, 1); // icon, not cursor
    put16(file, unsigned(entries.size()));
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const int size = entries[i].first, bpp = depths[i];
        file.push_back(uint8_t(size >= 256 ? 0 : size));
        file.push_back(uint8_t(size >= 256 ? 0 : size));
        file.push_back(uint8_t(bpp == 4 ? 16 : 0));
        file.push_back(0);
        put16(file, 1);
        put16(file, unsigned(bpp));
        put32(file, uint32_t(entries[i].second.size()));
        put32(file, offset);
        offset += uint32_t(entries[i].second.size());
    }
    for (const auto &e : entries)
        file.insert(file.end(), e.second.begin(), e.second.end());

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char *>(file.data()), qint64(file.size())) != qint64(file.size()))
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace skingen
