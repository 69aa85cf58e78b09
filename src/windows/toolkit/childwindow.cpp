/*
 * Passes an element's place, visibility, stacking and accessible name on to its child window; each
 * call changes its one property and keeps no state.
 */
#include "childwindow.h"

#include "dpi.h"
#include "windows/system/text.h"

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
    // The zeros are ignored: SWP_NOMOVE and SWP_NOSIZE keep the place set before.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Assistive technology reads a window's text as its name.
void nameChildWindow(HWND window, const TControl &element)
{
    SetWindowTextW(window, widen(element.accessibleName()).c_str());
}
