#pragma once
// Plain values of the window toolkit: places, sizes, colours, keys. Texts
// are UTF-8 std::strings throughout.

#include <cstdint>
#include <string>

struct TPoint {
    int x = 0;
    int y = 0;
    bool operator==(const TPoint &) const = default;
};

struct TSize {
    int width = 0;
    int height = 0;
    bool operator==(const TSize &) const = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    TPoint topLeft() const { return {left, top}; }
    TSize size() const { return {width, height}; }
    bool contains(TPoint p) const { return p.x >= left && p.x < right() && p.y >= top && p.y < bottom(); }
    bool operator==(const TRect &) const = default;
};

struct TColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const TColor &) const = default;
};

// A face by its name, and its size in pixels.
struct TFont {
    std::string family;
    int pixelSize = 11;
    bool operator==(const TFont &) const = default;
};

// Modifier keys and mouse buttons held during a pointer event.
using TShiftState = unsigned;
enum TShift : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };

enum class TCursor { Default, HandPoint, Busy };

enum class THorzAlign { Left, Center, Right };
enum class TVertAlign { Top, Center, Bottom };

// The keys an element handles itself; the platform maps its own to them.
enum class TKey { Left, Right, Up, Down, Space, Other };

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
