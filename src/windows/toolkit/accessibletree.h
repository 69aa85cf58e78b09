#pragma once
// What a reader (assistive technology, through MSAA) finds in a window of
// ours, read from the elements as they are now.
//
// The children of a form or of the panel are its named elements in
// creation order, and its children with a window of their own (the panel,
// the list). The picture elements of one name in one parent are one child:
// the hot zone that shows while its glyph is offered and the highlight
// image that takes the click. A label without a name of its own is named
// by its caption. The children of the list are its entries.

#include "toolkit/control.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class TListBox;

struct AccessibleDescription {
    long role = 0;
    std::string name;
    // Only a named label and the progress bar have a value.
    bool hasValue = false;
    std::string value;
    DWORD state = 0;
    // On the screen.
    RECT place{};
    // The verb of the default action; null where there is none.
    const char *action = nullptr;

    bool sameAs(const AccessibleDescription &other) const;
};

struct AccessibleItem {
    std::vector<TControl *> members;
    // A child with a window and an accessible object of its own.
    bool ownObject = false;
};

// `ownObject` tells the children that have an accessible object of their
// own.
std::vector<AccessibleItem> accessibleItems(const TWinControl &container,
                                            const std::function<bool(const TControl &)> &ownObject);

// A form, the panel or the list itself, shown in `window`.
AccessibleDescription describeElement(const TControl &element, HWND window);
// A child of a form or of the panel that has no object of its own; `window`
// is its parent's.
AccessibleDescription describeItem(const AccessibleItem &item, HWND window);
AccessibleDescription describeEntry(const TListBox &list, int index, HWND window);

// The member that takes the item's click: the shown one, else the
// highlight image that the pointer would light over the shown hot zone;
// null when none has a click.
TControl *clickedMember(const AccessibleItem &item);

// The child at `point` in `window`'s client area, by its number (the
// first is 1); CHILDID_SELF where none is.
long childAt(const TWinControl &container, const std::vector<AccessibleItem> &items, POINT point);
long entryAt(const TListBox &list, HWND window, POINT point);
