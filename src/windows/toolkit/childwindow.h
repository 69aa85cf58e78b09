#pragma once
// What the child windows (panel, list, player's bar) share: they follow
// their element's place and visibility, each new one lies above the
// children made before it, their text is the name assistive technology
// reads, and the form finds the ones that take focus.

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
void nameChildWindow(HWND window, const TControl &element);

// The peer of `element` that a child window shows. `Interface`: ControlPeer
// or a peer interface made on it.
template <class Interface = ControlPeer>
class ChildWindowPeer : public Interface {
public:
    void visibleChanged() override { showChildWindow(childWindow_, element_); }
    void boundsChanged() override { placeChildWindow(childWindow_, element_); }
    void hintChanged() override {}
    void lookChanged() override { InvalidateRect(childWindow_, nullptr, FALSE); }
    void identityChanged() override { nameChildWindow(childWindow_, element_); }

protected:
    explicit ChildWindowPeer(const TControl &element) : element_(element) {}

    // The window, once made: at the element's place, above the children
    // made before it.
    void follow(HWND window)
    {
        childWindow_ = window;
        placeChildWindow(window, element_);
        raiseAboveSiblings(window);
    }
    HWND childWindow() const { return childWindow_; }

private:
    const TControl &element_;
    HWND childWindow_ = nullptr;
};
