#include "childwindow.h"

#include "surface.h"

RECT placeOf(const TControl &element)
{
    return scaleOf(parentWindowOf(element)).toDevice(element.BoundsRect());
}

void placeChildWindow(HWND window, const TControl &element)
{
    const RECT place = scaleOf(window).toDevice(element.BoundsRect());
    SetWindowPos(window, nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void showChildWindow(HWND window, const TControl &element)
{
    ShowWindow(window, element.Visible() ? SW_SHOWNA : SW_HIDE);
}

void raiseAboveSiblings(HWND window)
{
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
