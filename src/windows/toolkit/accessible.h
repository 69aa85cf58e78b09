#pragma once
// What assistive technology reads of the program's windows (Microsoft
// Active Accessibility): each window that holds elements (a form, the
// panel) and the track list answers WM_GETOBJECT for its client area with
// an IAccessible of its own, made from the elements and the names the
// window's definition gives them. The system's proxy hands the same tree
// to UI Automation's readers.
//
// What the reader finds there is in accessibletree.h. The elements' change
// notices (toolkit/changes.h) reach the readers as WinEvents, raised once
// the handler that made them is done; a default action runs then too.

#include "accessibletree.h"
#include "toolkit/control.h"

#include <windows.h>

class ElementAccessible;

class AccessibleServer : public TControlObserver {
public:
    // `element`: a form, the panel or the list; `window`: the window that
    // shows it.
    AccessibleServer(TControl &element, HWND window);
    ~AccessibleServer() override;
    AccessibleServer(const AccessibleServer &) = delete;
    AccessibleServer &operator=(const AccessibleServer &) = delete;

    // WM_GETOBJECT, and the messages the server posts to its window to
    // itself; false for any other message.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    // What the element or one of its children shows has changed: the
    // events are raised once the current handler is done.
    void changed();
    void controlChanged(TControl &element, TChange change) override;

private:
    void raiseEvents();
    void raiseContainerEvents();
    void raiseListEvents(const TListBox &list);
    void runDefaultAction(long id);
    void notify(DWORD event, long id) const;

    TControl &element_;
    HWND window_;
    ElementAccessible *object_;
    bool eventsPosted_ = false;
    // What the readers were last told.
    std::vector<AccessibleDescription> told_;
    int toldCount_ = 0;
    int toldSelected_ = -1;
    long toldFocus_ = -1;
};

