#pragma once
// The scale a window is drawn at: its monitor's DPI / 96. The program's
// elements, forms and screen places are in pixels at 96 DPI, as the
// window's definition gives them (and as Qt's device-independent pixels
// are on Linux); the Windows layer turns them into the device's pixels
// here, edge by edge, so that elements that touch at 96 DPI touch at
// every scale. At 96 DPI every conversion is the identity.

#include "toolkit/types.h"

#include <windows.h>

struct Scale {
    int dpi = USER_DEFAULT_SCREEN_DPI;

    int toDevice(int pixels) const { return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI); }
    int toPixels(int device) const { return MulDiv(device, USER_DEFAULT_SCREEN_DPI, dpi); }
    RECT toDevice(const TRect &rect) const
    {
        return {toDevice(rect.left), toDevice(rect.top), toDevice(rect.right()), toDevice(rect.bottom())};
    }
    TPoint toPixels(POINT point) const { return {toPixels(point.x), toPixels(point.y)}; }
    // 100 %, 200 %, 300 %...: pictures are drawn in whole-pixel blocks.
    bool whole() const { return dpi % USER_DEFAULT_SCREEN_DPI == 0; }
};

// The scale of the top-level window that holds `window`; for none, that
// of the primary monitor. On Windows 10 the window's own monitor's
// (per-monitor awareness); before it, the system's.
Scale scaleOf(HWND window);

// The outer rectangle of a window whose client area is `client`, with the
// frame the system draws at that DPI.
RECT outerRectFor(RECT client, DWORD style, DWORD exStyle, const Scale &scale);
