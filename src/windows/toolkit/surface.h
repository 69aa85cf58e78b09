#pragma once
// The surface of a window that holds elements (a form or a panel). Its
// picture elements, labels and gauges have no window of their own: the
// surface paints them in creation order, the later above the earlier, and
// routes the pointer to the topmost visible one under it, or to its own
// element when there is none. Child windows (panel, list, player) lie
// above all of them, as the system clips them out of the surface.

#include "accessible.h"
#include "dpi.h"
#include "toolkit/control.h"

#include <windows.h>
#include <commctrl.h>

#include <string>

class Surface;

// A peer drawn on its parent's surface.
class WindowlessPeer {
public:
    explicit WindowlessPeer(TControl &element);
    virtual ~WindowlessPeer();
    // Draws the element at its place in its parent's client coordinates,
    // in the device's pixels at the scale.
    virtual void draw(HDC dc, const Scale &scale) const = 0;
    TControl &element() const { return element_; }

protected:
    // The element's look, place, visibility or hint has changed.
    void repaint();
    void pointerTargetsChanged();

private:
    TControl &element_;
    TRect painted_;
};

// The peer of an element that holds others: a window with a surface.
class SurfaceHolder {
public:
    virtual ~SurfaceHolder() = default;
    virtual HWND window() const = 0;
    virtual Surface &surface() = 0;
};

// The surface `element` is drawn on: its parent's; null when it has none.
Surface *surfaceOf(const TControl &element);
// The window that a child of `element` goes into; null when it has none.
HWND parentWindowOf(const TControl &element);

// A child window's peer that takes notifications sent to its parent.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    virtual void command(WORD code) = 0;
    static void attach(HWND window, CommandTarget *target);
    static CommandTarget *of(HWND window);
};

class Surface {
public:
    Surface(TWinControl &owner, HWND window, int backgroundColorIndex);
    ~Surface();
    Surface(const Surface &) = delete;
    Surface &operator=(const Surface &) = delete;

    // Paint, pointer, cursor, tooltip and child notifications; false for a
    // message the surface leaves to the window.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    void invalidate(const TRect &rect);
    // An element's visibility, place or hint has changed, or it is going.
    void targetsChanged();
    void forget(const TControl &element);
    COLORREF background() const;
    Scale scale() const { return scaleOf(window_); }

private:
    TControl *elementAt(POINT point) const;
    void paint();
    void pointerMoved(UINT message, WPARAM wParam, LPARAM lParam);
    void pressed(LPARAM lParam);
    void released(LPARAM lParam);
    bool setCursor(WPARAM wParam, LPARAM lParam);
    void relayToTip(UINT message, WPARAM wParam, LPARAM lParam);
    void followPointerForTip(TControl *under);
    void tipText(NMTTDISPINFOW &info);

    TWinControl &owner_;
    HWND window_;
    int backgroundColorIndex_;
    HWND tip_ = nullptr;
    // The element a left press went to, until the release.
    TControl *pressed_ = nullptr;
    // The element whose hint the tooltip tells.
    TControl *hinted_ = nullptr;
    std::wstring tipText_;
    POINT lastMove_{-32768, -32768};
    AccessibleServer accessible_;
};

// The busy pointer's state, which every surface honours.
bool busyPointerShown();

// Modifier keys and buttons of a pointer message.
TShiftState shiftStateOf(WPARAM wParam);
