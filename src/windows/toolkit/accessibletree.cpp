/*
 * Turns the program's controls into what a screen reader is told: which children a container has,
 * and the name, role, state and place of each. accessibleItems makes the list of children, and an
 * item's index in it plus 1 is its number for the reader; describeItem and childAt work on such a
 * list. Elements with windows are placed by the window, drawn ones by their scaled bounds, and all
 * places end in screen pixels. Nothing is kept between calls, so a list serves only while the
 * container's children stay the same.
 */
#include "accessibletree.h"

#include "dpi.h"
#include "surface.h"
#include "toolkit/form.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/listbox.h"

#include <oleacc.h>

#include <algorithm>

namespace {

// The verbs a reader offers for the default actions.
const char pressAction[] = "Натиснути";
const char chooseAction[] = "Вибрати";

bool isWindowless(const TControl &element)
{
    // An element with no peer gives a null cast and so counts as not windowless.
    return dynamic_cast<WindowlessPeer *>(element.controlPeer()) != nullptr;
}

std::string nameOf(const TControl &element)
{
    // The name given in the window's definition comes first; only a label falls back on its
    // caption. An empty result keeps a drawn element out of the tree.
    if (!element.accessibleName().empty())
        return element.accessibleName();
    if (auto *label = dynamic_cast<const TLabel *>(&element))
        return label->Caption();
    return {};
}

RECT screenClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    return client;
}

// An element drawn on `window`, on the screen in the device's pixels, cut
// off where the window's client area ends.
RECT screenPlaceOf(const TControl &element, HWND window)
{
    // Clipped while still in client coordinates, before the move to the screen. An element wholly
    // outside becomes an empty rectangle, by which describeItem knows it is off screen.
    RECT place = scaleOf(window).toDevice(element.BoundsRect());
    RECT client{};
    GetClientRect(window, &client);
    IntersectRect(&place, &place, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&place), 2);
    return place;
}

bool sameGlyph(const AccessibleItem &item, const TControl &element)
{
    // Images sharing a name are one button to the reader, whichever of them is showing.
    return !item.ownObject && dynamic_cast<const TImage *>(&element)
           && dynamic_cast<const TImage *>(item.members.front())
           && item.members.front()->accessibleName() == element.accessibleName();
}

} // namespace

bool AccessibleDescription::sameAs(const AccessibleDescription &other) const
{
    return role == other.role && name == other.name && value == other.value && state == other.state
           && EqualRect(&place, &other.place);
}

std::vector<AccessibleItem> accessibleItems(const TWinControl &container,
                                            const std::function<bool(const TControl &)> &ownObject)
{
    // The children's order is kept, and a merged glyph takes the place of its first member. An
    // unnamed image, two images named A and a label B give two items: A with two members, then B.
    std::vector<AccessibleItem> items;
    for (TControl *child : container.Controls()) {
        if (ownObject(*child)) {
            items.push_back({{child}, true});
            continue;
        }
        // An unnamed element has nothing to tell, and a child window without an object of its own
        // is left out too.
        if (nameOf(*child).empty() || !isWindowless(*child))
            continue;
        const auto same = std::find_if(items.begin(), items.end(),
                                       [&](const AccessibleItem &item) { return sameGlyph(item, *child); });
        if (same != items.end())
            same->members.push_back(child);
        else
            items.push_back({{child}});
    }
    return items;
}

AccessibleDescription describeElement(const TControl &element, HWND window)
{
    // Describes the element as a whole, so its place is the client area of its window rather than
    // its bounds.
    AccessibleDescription d;
    d.name = element.accessibleName();
    d.place = screenClientOf(window);
    if (!element.Showing() || !IsWindowVisible(window))
        d.state |= STATE_SYSTEM_INVISIBLE;
    if (auto *list = dynamic_cast<const TListBox *>(&element)) {
        d.role = ROLE_SYSTEM_LIST;
        d.state |= STATE_SYSTEM_FOCUSABLE | (list->Focused() ? STATE_SYSTEM_FOCUSED : 0);
    } else if (auto *form = dynamic_cast<const TForm *>(&element)) {
        d.role = ROLE_SYSTEM_CLIENT;
        if (d.name.empty())
            d.name = form->Caption();
        d.state |= STATE_SYSTEM_FOCUSABLE | (GetFocus() == window ? STATE_SYSTEM_FOCUSED : 0);
    } else {
        d.role = ROLE_SYSTEM_PANE;
    }
    return d;
}

TControl *clickedMember(const AccessibleItem &item)
{
    TControl *first = nullptr;
    for (TControl *member : item.members) {
        // Only members with a click handler count. One that shows wins; otherwise the first hidden
        // one is returned, so that a hidden button still has the role of a button. Null means the
        // item is no button at all.
        if (!member->OnClick)
            continue;
        if (member->Showing())
            return member;
        if (!first)
            first = member;
    }
    return first;
}

AccessibleDescription describeItem(const AccessibleItem &item, HWND window)
{
    AccessibleDescription d;
    // Name and kind are taken from the first member, which is enough because merged members are
    // all images of the same name. An item is never empty.
    const TControl *first = item.members.front();
    d.name = nameOf(*first);
    const bool showing = std::any_of(item.members.begin(), item.members.end(),
                                     [](const TControl *member) { return member->Showing(); });
    const TControl *clicked = clickedMember(item);
    if (auto *gauge = dynamic_cast<const TGauge *>(first)) {
        d.role = ROLE_SYSTEM_PROGRESSBAR;
        d.hasValue = true;
        d.value = std::to_string(gauge->PercentDone()) + "%";
        d.state |= STATE_SYSTEM_READONLY;
    } else if (auto *label = dynamic_cast<const TLabel *>(first)) {
        d.role = ROLE_SYSTEM_STATICTEXT;
        // A label named apart from its caption tells the caption as its value.
        d.hasValue = !first->accessibleName().empty();
        d.value = d.hasValue ? label->Caption() : std::string();
        d.state |= STATE_SYSTEM_READONLY;
    } else {
        d.role = clicked ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_GRAPHIC;
        d.action = clicked ? pressAction : nullptr;
    }
    // A glyph not offered can neither be seen nor pressed; while a box is
    // open no button of the program can be pressed.
    if (!showing)
        d.state |= STATE_SYSTEM_INVISIBLE | (clicked ? STATE_SYSTEM_UNAVAILABLE : 0);
    else if (clicked && TForm::boxOpen())
        d.state |= STATE_SYSTEM_UNAVAILABLE;
    // For a button, the place is that of the member a click would go to, so the reader points at
    // the glyph that shows.
    d.place = screenPlaceOf(clicked ? *clicked : *first, window);
    if (showing && IsRectEmpty(&d.place))
        d.state |= STATE_SYSTEM_OFFSCREEN;
    return d;
}

AccessibleDescription describeEntry(const TListBox &list, int index, HWND window)
{
    AccessibleDescription d;
    d.role = ROLE_SYSTEM_LISTITEM;
    d.name = list.itemText(index);
    d.action = chooseAction;
    d.state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
    // Only the selected entry can have the focus, and only while the list has it.
    if (index == list.ItemIndex())
        d.state |= STATE_SYSTEM_SELECTED | (list.Focused() ? STATE_SYSTEM_FOCUSED : 0);
    if (!list.Showing())
        d.state |= STATE_SYSTEM_INVISIBLE;
    RECT place{};
    // The list box gives the entry's place in client coordinates, so it is compared with the
    // client area before it is moved to the screen.
    SendMessageW(window, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&place));
    RECT client{}, shown{};
    GetClientRect(window, &client);
    // Scrolled out of the list's view.
    if (!IntersectRect(&shown, &place, &client))
        d.state |= STATE_SYSTEM_OFFSCREEN;
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&place), 2);
    d.place = place;
    return d;
}

// The point and the elements' bounds must be in the same units, at 96 DPI. The result is a child's
// number, or CHILDID_SELF where no named child is hit.
long childAt(const TWinControl &container, const std::vector<AccessibleItem> &items, POINT point)
{
    const auto contains = [&](const TControl *element) {
        return element->Visible() && element->BoundsRect().contains({point.x, point.y});
    };
    // Child windows lie above the elements drawn on the surface.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i].ownObject && contains(items[i].members.front()))
            return long(i) + 1;
    const auto &children = container.Controls();
    // Walked from the last child back, so of two overlapping elements the later one is found.
    // Hidden ones are skipped, which lets the showing member of a merged glyph answer.
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        if (!isWindowless(**child) || !contains(*child))
            continue;
        for (size_t i = 0; i < items.size(); ++i)
            if (std::find(items[i].members.begin(), items[i].members.end(), *child) != items[i].members.end())
                return long(i) + 1;
        // Unnamed (the panel's background): what lies below it is covered.
        return CHILDID_SELF;
    }
    return CHILDID_SELF;
}

long entryAt(const TListBox &list, HWND window, POINT point)
{
    // The low word is the nearest entry's index and the high word is 0 only for a point inside the
    // client area. Index 3 with a high word of 0 gives 4; the comparison with Count() covers an
    // empty list.
    const auto at = DWORD(SendMessageW(window, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
    const long index = LOWORD(at);
    return HIWORD(at) == 0 && index < list.Count() ? index + 1 : CHILDID_SELF;
}
