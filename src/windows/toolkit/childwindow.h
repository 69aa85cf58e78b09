#pragma once
// What the child windows (panel, list, player's bar) share: they follow
// their element's place and visibility, each new one lies above the
// children made before it, and the form finds the ones that take focus.

#include "toolkit/control.h"

#include <windows.h>

// A peer whose window can hold the keyboard focus.
class FocusWindow {
public:
    virtual ~FocusWindow() = default;
    virtual HWND focusWindow() const = 0;
};

void placeChildWindow(HWND window, const TControl &element);
void showChildWindow(HWND window, const TControl &element);
void raiseAboveSiblings(HWND window);
RECT placeOf(const TControl &element);
