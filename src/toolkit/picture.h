#pragma once
// Pictures: skin pictures are baseline JPEG images held in the program and
// decoded with libjpeg when an element needs them.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// An RGB picture, each pixel 0xFFRRGGBB, rows top to bottom.
struct TBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool empty() const { return width == 0 || height == 0; }
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Decodes JPEG bytes; raises EInvalidGraphic with `name` in the message
// when the data is not a picture libjpeg can read.
TBitmap decodeJpeg(std::string_view data, const std::string &name);
