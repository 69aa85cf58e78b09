// The elements drawn on their parent's surface: pictures, labels, gauges.
#include "fonts.h"
#include "surface.h"
#include "text.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"

namespace {

RECT boxOf(const TControl &element)
{
    const TRect &rect = element.BoundsRect();
    return {rect.left, rect.top, rect.right(), rect.bottom()};
}

void fill(HDC dc, const RECT &area, COLORREF colour)
{
    SetDCBrushColor(dc, colour);
    // The stock DC_BRUSH paints in the colour just set on the DC, so there is no brush to create
    // or delete.
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

COLORREF colourOf(TColor colour)
{
    return RGB(colour.r, colour.g, colour.b);
}

// Shared reaction to changes for the drawn elements; Interface lets a label answer as a LabelPeer
// and the others as a plain ControlPeer. Showing, hiding or moving affects both the pixels and
// what lies under the pointer, a hint only the latter, a new look only the pixels.
template <class Interface>
class DrawnPeer : public Interface, public WindowlessPeer {
public:
    // The derived class's element reference is not yet bound here, so this repaint must not lead
    // to draw before construction ends.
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

    void draw(HDC dc) const override
    {
        const TBitmap &picture = image_.Picture();
        if (picture.empty())
            return;
        const RECT box = boxOf(image_);
        // Keeps an unstretched picture inside its element: one 200 wide in a box of 120 shows its
        // left 120 columns. The clip stays narrowed on return, so a caller drawing more with this
        // DC has to restore it.
        IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = picture.width;
        info.bmiHeader.biHeight = -picture.height; // rows top to bottom
        info.bmiHeader.biPlanes = 1;
        // At four bytes a pixel each row already ends on the DWORD boundary that DIB rows need, so
        // the pixels pass without padding.
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // Stretching fills the box without keeping proportions: a 40 by 30 picture in a 100 by 60
        // box becomes 100 by 60.
        const int width = image_.Stretch ? box.right - box.left : picture.width;
        const int height = image_.Stretch ? box.bottom - box.top : picture.height;
        SetStretchBltMode(dc, COLORONCOLOR);
        StretchDIBits(dc, box.left, box.top, width, height, 0, 0, picture.width, picture.height,
                      picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }

private:
    TImage &image_;
};

class LabelPeerImpl : public DrawnPeer<LabelPeer> {
public:
    explicit LabelPeerImpl(TLabel &label) : DrawnPeer(label), label_(label) {}

    void draw(HDC dc) const override
    {
        RECT box = boxOf(label_);
        IntersectClipRect(dc, box.left, box.top, box.right, box.bottom);
        // Without a surface there is no background to take, so the fill is skipped and the text is
        // still drawn.
        if (!label_.Transparent)
            if (Surface *surface = surfaceOf(label_))
                fill(dc, box, surface->background());
        // Set for opaque labels too: their background is already filled, and the text must not
        // paint its own behind the letters.
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, label_.HasFontColor() ? colourOf(label_.FontColor()) : GetSysColor(COLOR_WINDOWTEXT));
        SelectObject(dc, fontHandle(fontOf(label_, label_.Font())));
        const std::wstring text = widen(label_.Caption());
        UINT flags = DT_NOPREFIX | horizontalFlag();
        if (!label_.WordWrap) {
            // DrawText honours the vertical flags only together with DT_SINGLELINE, hence the
            // separate placing of wrapped text.
            flags |= DT_SINGLELINE | verticalFlag();
        } else {
            flags |= DT_WORDBREAK;
            // Wrapped lines are placed as a block within the box.
            RECT measured = box;
            // DT_CALCRECT draws nothing and only resizes the rectangle, so a copy is measured and
            // box stays whole.
            DrawTextW(dc, text.c_str(), int(text.size()), &measured, flags | DT_CALCRECT);
            // A 100 high box with 40 of text leaves 60: centred text starts 30 down, bottom text
            // 60. Text taller than the box makes this negative and moves the top up, and the clip
            // cuts what sticks out.
            const int room = (box.bottom - box.top) - (measured.bottom - measured.top);
            if (label_.Layout == TVertAlign::Center)
                box.top += room / 2;
            else if (label_.Layout == TVertAlign::Bottom)
                box.top += room;
        }
        DrawTextW(dc, text.c_str(), int(text.size()), &box, flags);
    }

    TSize textExtent() const override
    {
        // Measuring happens outside painting, so a memory DC matching the screen stands in.
        HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ before = SelectObject(dc, fontHandle(fontOf(label_, label_.Font())));
        // An empty caption still takes a line.
        std::wstring text = widen(label_.Caption());
        if (text.empty())
            text = L" ";
        const int width = label_.BoundsRect().width;
        RECT measured{0, 0, label_.WordWrap ? width : 0, 0};
        DrawTextW(dc, text.c_str(), int(text.size()), &measured,
                  DT_CALCRECT | DT_NOPREFIX | (label_.WordWrap ? DT_WORDBREAK : DT_SINGLELINE));
        // The earlier font goes back first, so that the label's font is no longer selected when
        // the DC is deleted.
        SelectObject(dc, before);
        DeleteDC(dc);
        // A wrapping label keeps its width and takes only its height from the text.
        return {label_.WordWrap ? width : int(measured.right), int(measured.bottom)};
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

class GaugePeer : public DrawnPeer<ControlPeer> {
public:
    explicit GaugePeer(TGauge &gauge) : DrawnPeer(gauge), gauge_(gauge) {}

    void draw(HDC dc) const override
    {
        const RECT box = boxOf(gauge_);
        fill(dc, box, RGB(0, 0, 0));
        const RECT interior{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
        // The one-pixel frame uses up a box two pixels wide or high, leaving only black.
        if (IsRectEmpty(&interior))
            return;
        fill(dc, interior, colourOf(gauge_.BackColor));
        // Counted in pixels from the interior's left edge and not clipped here, so it must not
        // exceed the interior's width: 100 for a box of 102.
        const int filled = gauge_.FillWidth();
        if (filled > 0)
            fill(dc, {interior.left, interior.top, interior.left + filled, interior.bottom},
                 colourOf(gauge_.ForeColor));
    }

private:
    TGauge &gauge_;
};

} // namespace

// The overload is chosen by the element's type. Each peer keeps a reference to its element, which
// must outlive it.
std::unique_ptr<ControlPeer> makePeer(TImage &image)
{
    return std::make_unique<ImagePeer>(image);
}

std::unique_ptr<LabelPeer> makePeer(TLabel &label)
{
    return std::make_unique<LabelPeerImpl>(label);
}

std::unique_ptr<ControlPeer> makePeer(TGauge &gauge)
{
    return std::make_unique<GaugePeer>(gauge);
}
