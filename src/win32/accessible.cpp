/*
 * Lets screen readers see the toolkit's elements through Microsoft Active Accessibility. An
 * AccessibleServer observes one element and answers its window's messages; its ElementAccessible
 * is the COM object handed to readers, and describes the element and its children afresh at each
 * question. Changes travel the other way: an observed change posts one message, and when that
 * arrives the object compares the present state with what it last told and raises the differences
 * as events. Default actions are posted too, so they run after the reader's call. The COM object
 * may outlive its element, so the server disconnects it first.
 */
#include "accessible.h"

#include "surface.h"
#include "text.h"
#include "toolkit/dispatch.h"
#include "toolkit/form.h"
#include "toolkit/gauge.h"
#include "toolkit/image.h"
#include "toolkit/label.h"
#include "toolkit/listbox.h"

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// What the server posts to its own window: the events of the changes made
// by a handler, or a default action, both run once the current handler
// and the reader's call have returned.
UINT serverMessage()
{
    // Registered on the first call and kept. A registered number is unique in the system, so it
    // cannot clash with the window's own messages.
    static const UINT message = RegisterWindowMessageW(L"LumetraAccessible");
    return message;
}
enum Posted : WPARAM { RaiseEvents = 1, RunDefaultAction = 2 };

// The servers now alive, so that a change concerning the whole program can reach each of them and
// not just the one that heard of it.
std::vector<AccessibleServer *> &servers()
{
    static std::vector<AccessibleServer *> made;
    return made;
}

// The verbs a reader offers for the default actions.
const char pressAction[] = "Натиснути";
const char chooseAction[] = "Вибрати";

// One element or child as a reader sees it at one moment. Questions are answered from a fresh one;
// raiseContainerEvents keeps the last set to compare with.
struct Description {
    long role = 0;
    std::string name;
    // Only a label and the progress bar have a value.
    bool hasValue = false;
    std::string value;
    DWORD state = 0;
    RECT place{};
    // Points at one of the constant verbs above, so copies need no ownership. Null means there is
    // nothing to do by default.
    const char *action = nullptr;

    // Decides whether a child needs a closer look for events. The action and hasValue are left out
    // of the comparison.
    bool sameAs(const Description &other) const
    {
        return role == other.role && name == other.name && value == other.value && state == other.state
               && EqualRect(&place, &other.place);
    }
};

// The caller owns the string and frees it with SysFreeString. The length is passed along, so an
// empty text gives an empty BSTR rather than a null one.
BSTR bstr(const std::string &text)
{
    const std::wstring wide = widen(text);
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

RECT screenClientOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // The two corners of the rectangle are converted as two points, from client to screen
    // coordinates.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&client), 2);
    return client;
}

// An element drawn on `window`, on the screen, cut off where the window's
// client area ends.
RECT screenPlaceOf(const TControl &element, HWND window)
{
    const TRect &bounds = element.BoundsRect();
    RECT place{bounds.left, bounds.top, bounds.right(), bounds.bottom()};
    RECT client{};
    GetClientRect(window, &client);
    // Clipped while both rectangles are in client coordinates. With no overlap the result is empty
    // and stays empty after the move to the screen, which describeItem relies on to report the
    // element as off screen.
    IntersectRect(&place, &place, &client);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT *>(&place), 2);
    return place;
}

// True for an element that is drawn on another's window. The cast gives null for any other kind of
// peer.
bool isWindowless(const TControl &element)
{
    return dynamic_cast<WindowlessPeer *>(element.Peer()) != nullptr;
}

} // namespace

// The COM object for one element with a window. References decide how long it lives, and a reader
// may keep one after the element has gone; a null element_ marks that state, and questions about
// the element then return RPC_E_DISCONNECTED. Children are numbered from 1, while CHILDID_SELF,
// which is 0, means the element itself.
class ElementAccessible final : public IAccessible {
public:
    ElementAccessible(TControl &element, HWND window) : element_(&element), window_(window)
    {
        connected().push_back(this);
    }

    // Leaves the lookup list before element_ becomes null, so of() cannot find a dead object when
    // asked about a null parent. CoDisconnectObject then cuts off readers in other processes. The
    // server's own reference must still be held during this call.
    void disconnect()
    {
        std::erase(connected(), this);
        element_ = nullptr;
        CoDisconnectObject(this, 0);
    }

    HWND window() const { return window_; }

    // Finds the object that speaks for an element, or null when the element has none, as for those
    // drawn on their parent's window.
    static ElementAccessible *of(const TControl *element)
    {
        for (ElementAccessible *object : connected())
            if (object->element_ == element)
                return object;
        return nullptr;
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all
        // three.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
            *out = static_cast<IAccessible *>(this);
            // The reference belongs to the caller, who must release it.
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is copied out because the member is gone once the object has deleted itself.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch: readers use the interface's methods, never its names.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT *count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                                     UINT *) override
    {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch **parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        if (!element_)
            return RPC_E_DISCONNECTED;
        // A parent with an object of its own answers directly. A form has no such parent, so the
        // lookup finds nothing and the system's object for the window is returned instead.
        if (ElementAccessible *above = of(element_->Parent())) {
            above->AddRef();
            *parent = above;
            return S_OK;
        }
        // A form's client area lies in the window's frame.
        return AccessibleObjectFromWindow(window_, DWORD(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void **>(parent));
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(long *count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        if (!element_)
            return RPC_E_DISCONNECTED;
        *count = childCount();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch **out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        long id = 0;
        // Turns the reader's VARIANT into a checked number. Here as elsewhere, the out value is
        // already cleared, so a refused child leaves nothing stale behind.
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        if (ElementAccessible *object = windowChild(id)) {
            object->AddRef();
            *out = object;
            return S_OK;
        }
        // A simple element: its parent answers for it.
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR *name) override
    {
        // An empty name is passed on as null, which text() answers with S_FALSE and no string.
        return text(child, name, [](const Description &d) { return d.name.empty() ? nullptr : &d.name; });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override
    {
        if (value)
            *value = nullptr;
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        if (!value)
            return E_POINTER;
        // Taken once, so the test for a value and the value itself come from the same moment.
        const Description d = describe(id);
        if (!d.hasValue)
            return DISP_E_MEMBERNOTFOUND;
        *value = bstr(d.value);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT, BSTR *text) override { return none(text); }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT, BSTR *text) override { return none(text); }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT, BSTR *text) override { return none(text); }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR *file, VARIANT, long *topic) override
    {
        if (topic)
            *topic = 0;
        return none(file);
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT *role) override
    {
        return number(child, role, [](const Description &d) { return d.role; });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override
    {
        return number(child, state, [](const Description &d) { return long(d.state); });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override
    {
        if (action)
            *action = nullptr;
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        if (!action)
            return E_POINTER;
        const Description d = describe(id);
        if (!d.action)
            return DISP_E_MEMBERNOTFOUND;
        *action = bstr(d.action);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *focus) override
    {
        if (!focus)
            return E_POINTER;
        VariantInit(focus);
        if (!element_)
            return RPC_E_DISCONNECTED;
        // In a list the focus belongs to the selected entry: index 2 is reported as child 3. With
        // nothing selected the list itself has it.
        if (TListBox *list = this->list()) {
            if (!list->Focused())
                return S_FALSE;
            return setChild(focus, list->ItemIndex() >= 0 ? list->ItemIndex() + 1 : CHILDID_SELF);
        }
        const HWND focused = GetFocus();
        if (focused && focused == window_)
            return setChild(focus, CHILDID_SELF);
        const std::vector<Item> items = this->items();
        for (size_t i = 0; i < items.size(); ++i) {
            // A child without a window cannot hold the focus, so it is passed over. IsChild also
            // catches the focus lying deeper, in a window inside the child's.
            const HWND inside = items[i].object ? items[i].object->window_ : nullptr;
            if (focused && inside && (focused == inside || IsChild(inside, focused)))
                return setChild(focus, long(i) + 1);
        }
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *selection) override
    {
        if (!selection)
            return E_POINTER;
        VariantInit(selection);
        if (!element_)
            return RPC_E_DISCONNECTED;
        TListBox *list = this->list();
        // Only a list has a selection to tell; without one the VARIANT stays empty.
        if (!list || list->ItemIndex() < 0)
            return S_FALSE;
        return setChild(selection, list->ItemIndex() + 1);
    }

    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        TListBox *list = this->list();
        if (!list || id == CHILDID_SELF)
            return DISP_E_MEMBERNOTFOUND;
        // A list here holds one selection, so flags that would extend or add to it are refused
        // before anything is done.
        if (flags & ~(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION))
            return E_INVALIDARG;
        // The focus moves during the call, while the selection is posted. With both flags given,
        // the focus therefore moves first.
        if (flags & SELFLAG_TAKEFOCUS)
            SetFocus(window_);
        // Choosing an entry plays it, as the keys do: after this call.
        if (flags & SELFLAG_TAKESELECTION)
            PostMessageW(window_, serverMessage(), RunDefaultAction, LPARAM(id));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accLocation(long *left, long *top, long *width, long *height, VARIANT child) override
    {
        if (!left || !top || !width || !height)
            return E_POINTER;
        *left = *top = *width = *height = 0;
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        // Already in screen coordinates, whichever kind of child it is; the right and bottom edges
        // are turned into sizes below.
        const RECT place = describe(id).place;
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT *end) override
    {
        if (!end)
            return E_POINTER;
        VariantInit(end);
        long id = 0;
        if (const HRESULT checked = idOf(start, id); checked != S_OK)
            return checked;
        const long count = childCount();
        long to = 0;
        switch (direction) {
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
            if (id != CHILDID_SELF)
                return E_INVALIDARG;
            // With no children the last one is number 0, which the range check below turns into
            // S_FALSE, just as it does for the first.
            to = direction == NAVDIR_FIRSTCHILD ? 1 : count;
            break;
        case NAVDIR_NEXT:
        case NAVDIR_PREVIOUS:
            // The siblings of the object itself are its parent's to tell.
            if (id == CHILDID_SELF)
                return DISP_E_MEMBERNOTFOUND;
            to = direction == NAVDIR_NEXT ? id + 1 : id - 1;
            break;
        default:
            return DISP_E_MEMBERNOTFOUND;
        }
        // Also catches a step past either end: of four children, next after 4 gives 5 and previous
        // before 1 gives 0.
        if (to < 1 || to > count)
            return S_FALSE;
        return setChild(end, to);
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT *found) override
    {
        if (!found)
            return E_POINTER;
        VariantInit(found);
        if (!element_)
            return RPC_E_DISCONNECTED;
        // Readers ask in screen coordinates, while the client rectangle and the elements' bounds
        // are in the window's own.
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (!PtInRect(&client, point))
            return S_FALSE;
        return setChild(found, childAt(point));
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        // A child with its own window is asked about itself. describeSelf gives no action, so the
        // answer is DISP_E_MEMBERNOTFOUND.
        if (ElementAccessible *object = windowChild(id))
            return object->accDoDefaultAction(self());
        const Description d = describe(id);
        if (!d.action)
            return DISP_E_MEMBERNOTFOUND;
        // Refused at once when hidden or blocked. runDefaultAction tests the same states again, as
        // they may change before the message arrives.
        if (d.state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE))
            return E_FAIL;
        // Run on the window's thread once the reader's call has returned:
        // a handler may open a box, whose loop would hold the reader.
        PostMessageW(window_, serverMessage(), RunDefaultAction, LPARAM(id));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

    // The posted default action, if the element still offers it.
    void runDefaultAction(long id)
    {
        // The number has waited in the message queue. The element may have lost children since, so
        // it is checked again before it is used as an index.
        if (!element_ || !valid(id) || id == CHILDID_SELF)
            return;
        const Description d = describe(id);
        if (!d.action || (d.state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE)))
            return;
        if (TListBox *list = this->list()) {
            dispatchEvent([&] { list->Choose(int(id) - 1); });
            return;
        }
        const Item item = items()[size_t(id) - 1];
        // Looked up again now, so the click goes to whichever member takes it at this moment.
        if (TControl *clicked = clickedMember(item))
            clicked->Click();
    }

    // Tells the readers what has changed since the last time.
    void raiseEvents()
    {
        if (!element_)
            return;
        if (TListBox *list = this->list())
            raiseListEvents(*list);
        else
            raiseContainerEvents();
    }

private:
    // Private, so the object cannot be deleted from outside; it goes when the last reference is
    // released.
    ~ElementAccessible() = default;

    // A child of a form or of the panel: the picture elements of one name,
    // a label, the progress bar, or a child with a window of its own.
    struct Item {
        // Never empty: items() puts the first member in when it makes the item. More than one
        // occurs only for pictures sharing a name.
        std::vector<TControl *> members;
        // Set for a child with a window of its own, null for one drawn on this window. It is
        // borrowed, without a reference.
        ElementAccessible *object = nullptr;
    };

    static std::vector<ElementAccessible *> &connected()
    {
        static std::vector<ElementAccessible *> objects;
        return objects;
    }

    static VARIANT self()
    {
        VARIANT id;
        VariantInit(&id);
        id.vt = VT_I4;
        id.lVal = CHILDID_SELF;
        return id;
    }

    TListBox *list() const { return dynamic_cast<TListBox *>(element_); }

    // Builds the list of children a reader can see, in the order of Controls(). A child's number
    // is its place here plus one, so it holds only while the elements and their names stay the
    // same. Two pictures named A followed by a label named B give two items: 1 for both pictures,
    // 2 for the label. Anything but a container gives none.
    std::vector<Item> items() const
    {
        std::vector<Item> items;
        auto *container = dynamic_cast<TWinControl *>(element_);
        if (!container)
            return items;
        for (TControl *child : container->Controls()) {
            // A child with its own object is listed even without a name, and never merged with
            // others.
            if (ElementAccessible *object = of(child)) {
                items.push_back({{child}, object});
                continue;
            }
            // Unnamed elements are decoration to a reader and stay out, as do windows that have no
            // object here.
            if (child->AccessibleName().empty() || !isWindowless(*child))
                continue;
            const auto same = std::find_if(items.begin(), items.end(), [&](const Item &item) {
                // Both must be pictures, so a label or the progress bar with the same name keeps
                // its own number.
                return !item.object && dynamic_cast<TImage *>(child) && dynamic_cast<TImage *>(item.members.front())
                       && item.members.front()->AccessibleName() == child->AccessibleName();
            });
            if (same != items.end())
                same->members.push_back(child);
            else
                items.push_back({{child}});
        }
        return items;
    }

    long childCount() const
    {
        if (TListBox *list = this->list())
            return list->Count();
        return long(items().size());
    }

    // With three children, 0 to 3 are valid; 0 is the element itself.
    bool valid(long id) const { return id == CHILDID_SELF || (id >= 1 && id <= childCount()); }

    // The gate for numbers that come from readers. It tests the connection first, since counting
    // the children needs the element. On S_OK the id is safe to use as an index after subtracting
    // one.
    HRESULT idOf(const VARIANT &child, long &id) const
    {
        if (!element_)
            return RPC_E_DISCONNECTED;
        if (child.vt != VT_I4 || !valid(child.lVal))
            return E_INVALIDARG;
        id = child.lVal;
        return S_OK;
    }

    ElementAccessible *windowChild(long id) const
    {
        // List entries have no objects of their own, so a list is ruled out before items() is
        // indexed. The id must have passed valid().
        if (id == CHILDID_SELF || list())
            return nullptr;
        return items()[size_t(id) - 1].object;
    }

    // A child as a reader takes it: the object of a child with a window of
    // its own, the number of any other.
    HRESULT setChild(VARIANT *out, long id) const
    {
        if (ElementAccessible *object = windowChild(id)) {
            // The reader releases this reference when it clears the VARIANT.
            object->AddRef();
            out->vt = VT_DISPATCH;
            out->pdispVal = object;
            return S_OK;
        }
        out->vt = VT_I4;
        out->lVal = id;
        return S_OK;
    }

    // Shared path for text answers. The picker returns a pointer into the description, or null for
    // no text, so the description must live until the string has been copied.
    template <class Pick>
    HRESULT text(const VARIANT &child, BSTR *out, Pick pick) const
    {
        if (out)
            *out = nullptr;
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        if (!out)
            return E_POINTER;
        const Description d = describe(id);
        const std::string *picked = pick(d);
        if (!picked)
            return S_FALSE;
        *out = bstr(*picked);
        return S_OK;
    }

    template <class Pick>
    HRESULT number(const VARIANT &child, VARIANT *out, Pick pick) const
    {
        if (!out)
            return E_POINTER;
        // Emptied before the checks, so that a failing call leaves a VARIANT the reader can clear.
        VariantInit(out);
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        out->vt = VT_I4;
        out->lVal = pick(describe(id));
        return S_OK;
    }

    HRESULT none(BSTR *text) const
    {
        if (text)
            *text = nullptr;
        // Tells a reader that the property does not exist here, or that the element is gone,
        // whichever is true.
        return element_ ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }

    // Chooses who describes the child: the element, the list entry, the child's own object or this
    // window's drawing. The id must be valid and the element connected, as neither is checked
    // again.
    Description describe(long id) const
    {
        if (id == CHILDID_SELF)
            return describeSelf();
        if (TListBox *list = this->list())
            return describeEntry(*list, int(id) - 1);
        const Item item = items()[size_t(id) - 1];
        return item.object ? item.object->describeSelf() : describeItem(item);
    }

    Description describeSelf() const
    {
        Description d;
        d.name = element_->AccessibleName();
        d.place = screenClientOf(window_);
        // Either side can hide the element: the toolkit's own state or the window's.
        if (!element_->Showing() || !IsWindowVisible(window_))
            d.state |= STATE_SYSTEM_INVISIBLE;
        if (TListBox *list = this->list()) {
            d.role = ROLE_SYSTEM_LIST;
            d.state |= STATE_SYSTEM_FOCUSABLE | (list->Focused() ? STATE_SYSTEM_FOCUSED : 0);
        } else if (auto *form = dynamic_cast<TForm *>(element_)) {
            d.role = ROLE_SYSTEM_CLIENT;
            // A form without an accessible name is known by its caption.
            if (d.name.empty())
                d.name = form->Caption();
            d.state |= STATE_SYSTEM_FOCUSABLE | (GetFocus() == window_ ? STATE_SYSTEM_FOCUSED : 0);
        } else {
            d.role = ROLE_SYSTEM_PANE;
        }
        return d;
    }

    static bool clickable(const TControl *member) { return bool(member->OnClick); }

    // The member that takes the click: the shown one, else the highlight
    // image that the pointer would light over the shown hot zone.
    static TControl *clickedMember(const Item &item)
    {
        // Remembers the first clickable member in case none of the clickable ones is showing. Null
        // in the end means the item cannot be clicked at all.
        TControl *first = nullptr;
        for (TControl *member : item.members) {
            if (!clickable(member))
                continue;
            if (member->Showing())
                return member;
            if (!first)
                first = member;
        }
        return first;
    }

    Description describeItem(const Item &item) const
    {
        Description d;
        TControl *first = item.members.front();
        d.name = first->AccessibleName();
        // One visible member is enough. A shown picture without a click handler and a hidden one
        // with it make a visible, pressable button.
        const bool showing = std::any_of(item.members.begin(), item.members.end(),
                                         [](const TControl *member) { return member->Showing(); });
        TControl *placed = clickedMember(item);
        // The first member's type stands for the item, since only pictures are ever merged.
        if (auto *gauge = dynamic_cast<TGauge *>(first)) {
            d.role = ROLE_SYSTEM_PROGRESSBAR;
            d.hasValue = true;
            d.value = std::to_string(gauge->PercentDone()) + "%";
            d.state |= STATE_SYSTEM_READONLY;
        } else if (auto *label = dynamic_cast<TLabel *>(first)) {
            d.role = ROLE_SYSTEM_STATICTEXT;
            d.hasValue = true;
            d.value = label->Caption();
            d.state |= STATE_SYSTEM_READONLY;
        } else {
            // A picture is a button when some member takes clicks, and plain graphics otherwise.
            d.role = placed ? ROLE_SYSTEM_PUSHBUTTON : ROLE_SYSTEM_GRAPHIC;
            d.action = placed ? pressAction : nullptr;
        }
        if (!showing)
            d.state |= STATE_SYSTEM_INVISIBLE | (placed ? STATE_SYSTEM_UNAVAILABLE : 0);
        else if (placed && TForm::BoxOpen())
            d.state |= STATE_SYSTEM_UNAVAILABLE;
        // The place is that of the member that would take the click, even if another member is the
        // one showing.
        d.place = screenPlaceOf(placed ? *placed : *first, window_);
        // An empty place means the element is shown but lies wholly outside the client area, or
        // has no size.
        if (showing && IsRectEmpty(&d.place))
            d.state |= STATE_SYSTEM_OFFSCREEN;
        return d;
    }

    Description describeEntry(const TListBox &list, int index) const
    {
        Description d;
        d.role = ROLE_SYSTEM_LISTITEM;
        d.name = list.ItemText(index);
        d.action = chooseAction;
        d.state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE;
        if (index == list.ItemIndex())
            d.state |= STATE_SYSTEM_SELECTED | (list.Focused() ? STATE_SYSTEM_FOCUSED : 0);
        if (!list.Showing())
            d.state |= STATE_SYSTEM_INVISIBLE;
        RECT place{};
        // The list box gives the entry's rectangle in client coordinates, so it is compared with
        // the client area before being moved to the screen.
        SendMessageW(window_, LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(&place));
        RECT client{}, shown{};
        GetClientRect(window_, &client);
        if (!IntersectRect(&shown, &place, &client))
            d.state |= STATE_SYSTEM_OFFSCREEN;
        MapWindowPoints(window_, nullptr, reinterpret_cast<POINT *>(&place), 2);
        // The whole row, not cut to the visible part, unlike elements drawn on a window.
        d.place = place;
        return d;
    }

    // Returns the number of the child under a point in client coordinates, or CHILDID_SELF when
    // there is none.
    long childAt(POINT point) const
    {
        if (list()) {
            const auto at = DWORD(SendMessageW(window_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y)));
            const long index = LOWORD(at);
            // The low word is the index and a nonzero high word means the point is outside the
            // client area. In an empty list no index is below the count, so the list itself is the
            // answer.
            return HIWORD(at) == 0 && index < childCount() ? index + 1 : CHILDID_SELF;
        }
        const std::vector<Item> items = this->items();
        const auto contains = [&](const TControl *element) {
            return element->Visible() && element->BoundsRect().contains({point.x, point.y});
        };
        // Child windows lie above the elements drawn on the surface.
        for (size_t i = items.size(); i-- > 0;)
            if (items[i].object && contains(items[i].members.front()))
                return long(i) + 1;
        const auto &children = static_cast<TWinControl *>(element_)->Controls();
        // Later children are drawn over earlier ones, so the search runs from the back and stops
        // at the topmost one that contains the point.
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            if (!isWindowless(**child) || !contains(*child))
                continue;
            for (size_t i = 0; i < items.size(); ++i)
                if (std::find(items[i].members.begin(), items[i].members.end(), *child) != items[i].members.end())
                    return long(i) + 1;
            // Unnamed (the panel's background): the element below gets nothing.
            return CHILDID_SELF;
        }
        return CHILDID_SELF;
    }

    void notify(DWORD event, long id) const { NotifyWinEvent(event, window_, OBJID_CLIENT, id); }

    // Compares each child with what was last told and raises one event for each aspect that
    // differs. The new descriptions then become the told ones.
    void raiseContainerEvents()
    {
        const std::vector<Item> items = this->items();
        std::vector<Description> now;
        now.reserve(items.size());
        // A child with its own object reports its own changes, so an empty description holds its
        // place here. Two empty ones compare equal and raise nothing, while the numbering stays in
        // step.
        for (const Item &item : items)
            now.push_back(item.object ? Description{} : describeItem(item));
        // After a change in number, old and new positions no longer match, so a single reorder
        // event replaces the comparison. The first filling is silent, as nothing had been told
        // yet.
        if (now.size() != told_.size()) {
            if (!told_.empty())
                notify(EVENT_OBJECT_REORDER, CHILDID_SELF);
            told_ = std::move(now);
            return;
        }
        for (size_t i = 0; i < now.size(); ++i) {
            const Description &before = told_[i];
            const Description &after = now[i];
            if (before.sameAs(after))
                continue;
            const long id = long(i) + 1;
            if (before.name != after.name)
                notify(EVENT_OBJECT_NAMECHANGE, id);
            if (before.value != after.value)
                notify(EVENT_OBJECT_VALUECHANGE, id);
            // The exclusive or keeps the bit only if visibility flipped; the new state then
            // decides between hide and show.
            if ((before.state ^ after.state) & STATE_SYSTEM_INVISIBLE)
                notify(after.state & STATE_SYSTEM_INVISIBLE ? EVENT_OBJECT_HIDE : EVENT_OBJECT_SHOW, id);
            if (before.state != after.state)
                notify(EVENT_OBJECT_STATECHANGE, id);
            if (!EqualRect(&before.place, &after.place))
                notify(EVENT_OBJECT_LOCATIONCHANGE, id);
        }
        told_ = std::move(now);
    }

    // Tells a list's changes from three remembered values instead of describing all its entries
    // again.
    void raiseListEvents(const TListBox &list)
    {
        const int count = list.Count();
        const int selected = list.ItemIndex();
        const bool focused = list.Focused();
        if (count != toldCount_) {
            notify(EVENT_OBJECT_REORDER, CHILDID_SELF);
            toldCount_ = count;
            // An entry that no longer exists must not get a state event below.
            if (toldSelected_ >= count)
                toldSelected_ = -1;
        }
        if (selected != toldSelected_) {
            // The entry losing the selection is told first, then the one gaining it. Moving from
            // index 1 to 4 names children 2 and 5.
            if (toldSelected_ >= 0)
                notify(EVENT_OBJECT_STATECHANGE, toldSelected_ + 1);
            if (selected >= 0) {
                notify(EVENT_OBJECT_SELECTION, selected + 1);
                notify(EVENT_OBJECT_STATECHANGE, selected + 1);
            }
        }
        // -1 stands for no focus, 0 for the list itself and higher numbers for an entry. Losing
        // the focus is remembered but raises no event, so gaining it again is told anew.
        const long focusedChild = !focused ? -1 : selected >= 0 ? selected + 1 : CHILDID_SELF;
        if (focusedChild != toldFocus_ && focusedChild >= 0)
            notify(EVENT_OBJECT_FOCUS, focusedChild);
        toldSelected_ = selected;
        toldFocus_ = focusedChild;
    }

    // Begins at one: the reference held by the server that makes the object.
    ULONG references_ = 1;
    TControl *element_;
    HWND window_;
    // What the readers were last told.
    std::vector<Description> told_;
    int toldCount_ = 0;
    int toldSelected_ = -1;
    long toldFocus_ = -1;
};

// Owns the first reference to its object. From here on the server hears the element's changes and
// is among those told when a box opens.
AccessibleServer::AccessibleServer(TControl &element, HWND window)
    : element_(element), object_(new ElementAccessible(element, window))
{
    servers().push_back(this);
    element_.addObserver(this);
}

AccessibleServer::~AccessibleServer()
{
    // Observation ends before the object is cut off, so no change can reach a half-destroyed
    // server. The server's reference goes last; the object lives on if a reader still holds one.
    element_.removeObserver(this);
    std::erase(servers(), this);
    object_->disconnect();
    object_->Release();
}

void AccessibleServer::controlChanged(TControl &, TChange change)
{
    // A box open makes every button of the program unavailable.
    if (change == TChange::Blocked) {
        for (AccessibleServer *server : servers())
            server->changed();
        return;
    }
    // An element being destroyed has nothing left to describe, so no message is posted for it.
    if (change != TChange::Destroyed)
        changed();
}

// Gathers changes: however many a handler makes, one message waits, and its arrival reports them
// together.
void AccessibleServer::changed()
{
    if (eventsPosted_)
        return;
    // If posting fails the flag stays false, so the next change tries again.
    eventsPosted_ = PostMessageW(object_->window(), serverMessage(), RaiseEvents, 0);
}

// Returns true when the message was dealt with and the result is to be used, false when the window
// should treat it as usual.
bool AccessibleServer::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    result = 0;
    if (message == WM_GETOBJECT) {
        // Only the client area is ours; the frame is the system's.
        if (DWORD(lParam) != DWORD(OBJID_CLIENT))
            return false;
        // Makes the answer the system passes to the reader, taking references of its own, so the
        // server's one stays untouched.
        result = LresultFromObject(IID_IAccessible, wParam, object_);
        return true;
    }
    if (message != serverMessage())
        return false;
    if (wParam == RaiseEvents) {
        // Cleared first, so a change made while the events are raised posts a new message instead
        // of being lost.
        eventsPosted_ = false;
        object_->raiseEvents();
    } else if (wParam == RunDefaultAction) {
        object_->runDefaultAction(long(lParam));
    }
    return true;
}
