// The elements drawn on their parent's surface: pictures, labels, gauges.
#include "fonts.h"
#include "surface.h"
#include "windows/system/text.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// A picture resampled smoothly (bilinear, pixel centres on pixel
// centres), for the scales that are not whole: 125 %, 150 %...
std::vector<uint32_t> smoothlyScaled(const TBitmap &picture, int width, int height)
{
    // Width and height must be positive: they are divisors below, and a negative one would turn
    // into a huge size here.
    std::vector<uint32_t> scaled(size_t(width) * size_t(height));
    // Coordinates outside the picture take the nearest edge pixel, since the samples at the
    // borders reach one pixel beyond it.
    const auto source = [&](int x, int y) {
        return picture.pixels[size_t(std::clamp(y, 0, picture.height - 1)) * size_t(picture.width)
                              + size_t(std::clamp(x, 0, picture.width - 1))];
    };
    for (int y = 0; y < height; ++y) {
        const double sy = (y + 0.5) * picture.height / height - 0.5;
        const int y0 = int(std::floor(sy));
        const double fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            // Four pixels widened to five: x = 2 gives 2.5 * 4 / 5 - 0.5 = 1.5, half of pixel 1
            // and half of pixel 2. x = 0 gives -0.1, so x0 is -1 and both neighbours clamp to
            // pixel 0.
            const double sx = (x + 0.5) * picture.width / width - 0.5;
            const int x0 = int(std::floor(sx));
            const double fx = sx - x0;
            const uint32_t corners[] = {source(x0, y0), source(x0 + 1, y0), source(x0, y0 + 1), source(x0 + 1, y0 + 1)};
            // The four weights add up to 1, so an area of one colour keeps it.
            const double weights[] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
            uint32_t pixel = 0;
            // Each byte of the pixel is blended by itself, so that none carries into the next.
            for (int shift = 0; shift < 32; shift += 8) {
                double channel = 0;
                for (int corner = 0; corner < 4; ++corner)
                    channel += weights[corner] * double((corners[corner] >> shift) & 0xFF);
                pixel |= uint32_t(std::clamp(std::lround(channel), 0L, 255L)) << shift;
            }
            scaled[size_t(y) * size_t(width) + size_t(x)] = pixel;
        }
    }
    return scaled;
}

// `pixels` holds width * height values without gaps; rows of 32-bit pixels need no padding in a
// DIB.
void drawPixels(HDC dc, RECT to, const uint32_t *pixels, int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows top to bottom
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // This mode repeats pixels instead of blending them, which gives the whole blocks at 200 %.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, 0, 0, width, height, pixels, &info,
                  DIB_RGB_COLORS, SRCCOPY);
}

void fill(HDC dc, const RECT &area, COLORREF colour)
{
    // The stock DC brush takes its colour from the DC, so no brush has to be made and deleted for
    // each fill.
    SetDCBrushColor(dc, colour);
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

COLORREF colourOf(TColor colour)
{
    return RGB(colour.r, colour.g, colour.b);
}

// Turns an element's changes into repaints, and those of place, visibility or hint also into a new
// look at the pointer targets. The constructor runs before the derived class has its element, so
// the repaint asked for there must not reach draw() at once.
template <class Interface>
class DrawnPeer : public Interface, public WindowlessPeer {
public:
    explicit DrawnPeer(TControl &element) : WindowlessPeer(element) { repaint(); }
    void visibleChanged() override
    {
        repaint();
        pointerTargetsChanged();
    }
    void boundsChanged() override
    {
        repaint();
        pointerTargetsChanged();
    }
    void hintChanged() override { pointerTargetsChanged(); }
    void lookChanged() override { repaint(); }
};

class ImagePeer : public DrawnPeer<ControlPeer> {
public:
    explicit ImagePeer(TImage &image) : DrawnPeer(image), image_(image) {}

    void lookChanged() override
    {
        // The kept copy is recognised by its size alone; without this, a new picture drawn at the
        // same size would still show the old one.
        scaled_.clear();
        DrawnPeer::lookChanged();
    }

    // At a whole scale in blocks of whole pixels (a copy of each pixel),
    // at any other smoothly.
    void draw(HDC dc, const Scale &scale) const override
    {
        const TBitmap &picture = image_.Picture();
        if (picture.empty())
            return;
        const RECT box = scale.toDevice(image_.BoundsRect());
        // An unstretched picture can be larger than its element. The clip stays narrowed in the DC
        // after draw(), so the caller has to restore it before the next element.
        IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
        const RECT to{box.left, box.top,
                      image_.Stretch ? box.right : box.left + scale.toDevice(picture.width),
                      image_.Stretch ? box.bottom : box.top + scale.toDevice(picture.height)};
        const int width = to.right - to.left;
        const int height = to.bottom - to.top;
        // Empty and negative sizes also go this way, as smoothlyScaled() cannot take them. 192 DPI
        // is whole, 144 is not.
        if (scale.whole() || width <= 0 || height <= 0) {
            drawPixels(dc, to, picture.pixels.data(), picture.width, picture.height);
            return;
        }
        if (scaledSize_.width != width || scaledSize_.height != height || scaled_.empty()) {
            scaled_ = smoothlyScaled(picture, width, height);
            scaledSize_ = {width, height};
        }
        drawPixels(dc, to, scaled_.data(), width, height);
    }

private:
    TImage &image_;
    // The picture at the size last drawn, when that is not a whole scale.
    mutable std::vector<uint32_t> scaled_;
    // Mutable, like the copy itself, because the const draw() fills both.
    mutable TSize scaledSize_;
};

class LabelPeerImpl : public DrawnPeer<LabelPeer> {
public:
    explicit LabelPeerImpl(TLabel &label) : DrawnPeer(label), label_(label) {}

    void draw(HDC dc, const Scale &scale) const override
    {
        RECT box = scale.toDevice(label_.BoundsRect());
        IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
        if (!label_.Transparent)
            if (Surface *surface = surfaceOf(label_))
                fill(dc, box, surface->background());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, label_.hasFontColor() ? colourOf(label_.fontColor()) : GetSysColor(COLOR_WINDOWTEXT));
        // The font belongs to the cache in fontHandle() and is not deleted here.
        SelectObject(dc, fontHandle(fontOf(label_, label_.Font()), scale.dpi));
        const std::wstring text = widen(label_.Caption());
        UINT flags = DT_NOPREFIX | horizontalFlag();
        if (!label_.WordWrap) {
            flags |= DT_SINGLELINE | verticalFlag();
        } else {
            flags |= DT_WORDBREAK;
            // Wrapped lines are placed as a block within the box.
            RECT measured = box;
            // DT_CALCRECT draws nothing; it only sets `measured` to the size of the wrapped text.
            DrawTextW(dc, text.c_str(), int(text.size()), &measured, flags | DT_CALCRECT);
            // A box 40 high with text 26 high leaves 14: centred text moves down 7, bottom text
            // 14. For text taller than the box the room is negative and the top moves up, where
            // the clip set above cuts it.
            const int room = (box.bottom - box.top) - (measured.bottom - measured.top);
            if (label_.Layout == TVertAlign::Center)
                box.top += room / 2;
            else if (label_.Layout == TVertAlign::Bottom)
                box.top += room;
        }
        DrawTextW(dc, text.c_str(), int(text.size()), &box, flags);
    }

    // Measured at the window's scale, told in pixels at 96 DPI, rounded up.
    TSize textExtent() const override
    {
        // A label that is on no surface yet is measured at the primary monitor's scale.
        const Scale scale = surfaceOf(label_) ? surfaceOf(label_)->scale() : scaleOf(nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ before = SelectObject(dc, fontHandle(fontOf(label_, label_.Font()), scale.dpi));
        // An empty caption still takes a line.
        std::wstring text = widen(label_.Caption());
        if (text.empty())
            text = L" ";
        const int width = label_.BoundsRect().width;
        // When wrapping, the given width sets where lines break; a single line starts from 0 and
        // the call widens it.
        RECT measured{0, 0, label_.WordWrap ? scale.toDevice(width) : 0, 0};
        DrawTextW(dc, text.c_str(), int(text.size()), &measured,
                  DT_CALCRECT | DT_NOPREFIX | (label_.WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
        // The font has to leave the DC before the DC is deleted, as it is shared and used again.
        SelectObject(dc, before);
        DeleteDC(dc);
        // At 120 DPI, 21 device pixels are 16.8 and become 17, which converts back to 21. Rounded
        // down, 16 would give 20 and cut the text.
        const auto roundedUp = [&](int device) {
            return (device * USER_DEFAULT_SCREEN_DPI + scale.dpi - 1) / scale.dpi;
        };
        return {label_.WordWrap ? width : roundedUp(int(measured.right)), roundedUp(int(measured.bottom))};
    }

private:
    UINT horizontalFlag() const
    {
        switch (label_.Alignment) {
        case THorzAlign::Center:
            return DT_CENTER;
        case THorzAlign::Right:
            return DT_RIGHT;
        case THorzAlign::Left:
            break;
        }
        return DT_LEFT;
    }
    // DrawText heeds these flags only together with DT_SINGLELINE, so draw() places wrapped text
    // by its own measure.
    UINT verticalFlag() const
    {
        switch (label_.Layout) {
        case TVertAlign::Center:
            return DT_VCENTER;
        case TVertAlign::Bottom:
            return DT_BOTTOM;
        case TVertAlign::Top:
            break;
        }
        return DT_TOP;
    }

    TLabel &label_;
};

// Paints in layers, each over the last: the whole box black, the interior in the back colour, then
// the filled part from the left.
class GaugePeer : public DrawnPeer<ControlPeer> {
public:
    explicit GaugePeer(TGauge &gauge) : DrawnPeer(gauge), gauge_(gauge) {}

    // The border as wide as one pixel at 96 DPI is at the scale.
    void draw(HDC dc, const Scale &scale) const override
    {
        const RECT box = scale.toDevice(gauge_.BoundsRect());
        fill(dc, box, RGB(0, 0, 0));
        // At 144 DPI one pixel is 1.5 and rounds to 2; the border never gets thinner than 1.
        const int border = std::max(1, scale.toDevice(1));
        const RECT interior{box.left + border, box.top + border, box.right - border, box.bottom - border};
        if (IsRectEmpty(&interior))
            return;
        fill(dc, interior, colourOf(gauge_.BackColor));
        // The fill is rounded apart from the box's edges and could pass the border. At 144 DPI a
        // box 100 wide from 0 has an interior of 146, while a fill of 98 becomes 147 and is cut to
        // 146.
        const int filled = std::min(scale.toDevice(gauge_.fillWidth()), int(interior.right - interior.left));
        if (filled > 0)
            fill(dc, {interior.left, interior.top, interior.left + filled, interior.bottom},
                 colourOf(gauge_.ForeColor));
    }

private:
    TGauge &gauge_;
};

} // namespace

// The peer keeps a reference to its element, here and in the overloads below, so the element must
// outlive it.
std::unique_ptr<ControlPeer> makePeer(TImage &image)
{
    return std::make_unique<ImagePeer>(image);
}

// Returned as LabelPeer, so that the label can also ask for textExtent().
std::unique_ptr<LabelPeer> makePeer(TLabel &label)
{
    return std::make_unique<LabelPeerImpl>(label);
}

std::unique_ptr<ControlPeer> makePeer(TGauge &gauge)
{
    return std::make_unique<GaugePeer>(gauge);
}
