/*
 * Carries an element's bounds, visibility and stacking over to its child window without activating
 * that window.
 */
#include "childwindow.h"

RECT placeOf(const TControl &element)
{
    const TRect &rect = element.BoundsRect();
    return {rect.left, rect.top, rect.right(), rect.bottom()};
}

void placeChildWindow(HWND window, const TControl &element)
{
    const TRect &rect = element.BoundsRect();
    SetWindowPos(window, nullptr, rect.left, rect.top, rect.width, rect.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void showChildWindow(HWND window, const TControl &element)
{
    ShowWindow(window, element.Visible() ? SW_SHOWNA : SW_HIDE);
}

void raiseAboveSiblings(HWND window)
{
    // The zero position and size are ignored under SWP_NOMOVE and SWP_NOSIZE, so only the stacking
    // order changes.
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}
