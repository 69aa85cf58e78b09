/*
 * Answers assistive technology over COM for one window's element and reports its changes as
 * WinEvents. A reader's WM_GETOBJECT reaches AccessibleServer::handle, which hands out the
 * server's ElementAccessible; its methods check the child number and build a fresh description for
 * the answer. In the other direction a control's change notice posts a message to the window,
 * whose handling compares the present descriptions with those last told. Two shared lists, of
 * servers and of connected objects, let one window's code find another's. A server must disconnect
 * its object before releasing it, as readers may hold it longer than the element lives.
 */
#include "accessible.h"

#include "dpi.h"
#include "windows/system/text.h"
#include "toolkit/dispatch.h"
#include "toolkit/listbox.h"

#include <oleacc.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

// What the server posts to its own window: the events of the changes made
// by a handler, or a default action, both run once the current handler
// and the reader's call have returned.
UINT serverMessage()
{
    // Registered once, on first use; the number lies outside the ranges of the system's and the
    // window class's own messages, so it cannot be mistaken for one of them.
    static const UINT message = RegisterWindowMessageW(L"LumetraAccessible");
    return message;
}
enum Posted : WPARAM { RaiseEvents = 1, RunDefaultAction = 2 };

// Every server alive, entered by its constructor and removed by its destructor, so that a notice
// concerning the whole program can reach all windows.
std::vector<AccessibleServer *> &servers()
{
    static std::vector<AccessibleServer *> made;
    return made;
}

BSTR bstr(const std::string &text)
{
    const std::wstring wide = widen(text);
    // The length is passed on, so an empty text becomes an allocated empty BSTR rather than null.
    // The caller owns the result; here it goes to the reader, who frees it.
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

} // namespace

// The COM object of one element. Its children have no objects unless they have windows of their
// own: they are numbers from 1, counted in the order of items() or of the list's entries. It is
// reference counted and can outlive its element, after which element_ is null and calls that need
// the element return RPC_E_DISCONNECTED.
class ElementAccessible final : public IAccessible {
public:
    ElementAccessible(TControl &element, HWND window) : element_(&element), window_(window)
    {
        // From here on of() finds this object, and the parent's items() counts the element as a
        // child with its own object.
        connected().push_back(this);
    }

    // The element goes: every call from now on is refused, and the readers
    // that hold the object are let go.
    void disconnect()
    {
        // Taken off the list before element_ is cleared, so no object on the list has a null
        // element. The caller must still hold its own reference here, since letting the readers go
        // may drop all the others.
        std::erase(connected(), this);
        element_ = nullptr;
        CoDisconnectObject(this, 0);
    }

    // Looks an element up by address. A null element finds nothing, as the connected objects all
    // have one; get_accParent relies on this for an element without a parent.
    static ElementAccessible *of(const TControl *element)
    {
        for (ElementAccessible *object : connected())
            if (object->element_ == element)
                return object;
        return nullptr;
    }

    // A child's description, by its number; CHILDID_SELF for the object.
    AccessibleDescription describe(long id) const
    {
        // The id must have passed valid() and the element must still be there: neither is checked
        // here. Number 3 is entry 2 of a list, or items()[2] of a container.
        if (id == CHILDID_SELF)
            return describeElement(*element_, window_);
        if (TListBox *list = this->list())
            return describeEntry(*list, int(id) - 1, window_);
        const AccessibleItem item = items()[size_t(id) - 1];
        // A child with its own object describes itself with its own window, as its place and focus
        // depend on that window and not on this one.
        if (item.ownObject)
            return of(item.members.front())->describe(CHILDID_SELF);
        return describeItem(item, window_);
    }

    std::vector<AccessibleItem> items() const
    {
        // Built anew at each call, so the numbers follow the container's present children. An
        // element that can hold no children gives an empty list.
        auto *container = dynamic_cast<TWinControl *>(element_);
        if (!container)
            return {};
        return accessibleItems(*container, [](const TControl &child) { return of(&child) != nullptr; });
    }

    bool valid(long id) const { return id == CHILDID_SELF || (id >= 1 && id <= childCount()); }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        // The three interfaces form one line of inheritance, so a single pointer serves for all of
        // them.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch) || IsEqualIID(iid, IID_IAccessible)) {
            *out = static_cast<IAccessible *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --references_;
        // The destructor is private, so the last Release is the only way the object goes. The
        // count is copied first because references_ is gone after the delete.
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
        // The reference is added for the reader, who releases what it is given.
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
        // A missing name is answered with S_FALSE and a null text, while a missing value or action
        // is DISP_E_MEMBERNOTFOUND.
        return text(child, name, S_FALSE, [](const AccessibleDescription &d) -> std::optional<std::string> {
            if (d.name.empty())
                return {};
            return d.name;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR *value) override
    {
        return text(child, value, DISP_E_MEMBERNOTFOUND,
                    [](const AccessibleDescription &d) -> std::optional<std::string> {
                        if (!d.hasValue)
                            return {};
                        return d.value;
                    });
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
        return number(child, role, [](const AccessibleDescription &d) { return d.role; });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT *state) override
    {
        return number(child, state, [](const AccessibleDescription &d) { return long(d.state); });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR *action) override
    {
        return text(child, action, DISP_E_MEMBERNOTFOUND,
                    [](const AccessibleDescription &d) -> std::optional<std::string> {
                        if (!d.action)
                            return {};
                        return std::string(d.action);
                    });
    }

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT *focus) override
    {
        // The answer is VT_EMPTY from here on, which is what the reader finds beside S_FALSE when
        // nothing here has the focus.
        if (const HRESULT ready = prepare(focus); ready != S_OK)
            return ready;
        if (TListBox *list = this->list()) {
            if (!list->Focused())
                return S_FALSE;
            // With the focus in the list, the selected entry has it: ItemIndex 2 answers 3. With
            // nothing selected the list itself does.
            return setChild(focus, list->ItemIndex() >= 0 ? list->ItemIndex() + 1 : CHILDID_SELF);
        }
        const HWND focused = GetFocus();
        if (focused && focused == window_)
            return setChild(focus, CHILDID_SELF);
        // The window itself has not got the focus, so it can only be in a child's window or in one
        // below that; children drawn on the surface have no window and are passed over.
        const std::vector<AccessibleItem> items = this->items();
        for (size_t i = 0; i < items.size(); ++i) {
            const HWND inside = items[i].ownObject ? of(items[i].members.front())->window_ : nullptr;
            if (focused && inside && (focused == inside || IsChild(inside, focused)))
                return setChild(focus, long(i) + 1);
        }
        return S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT *selection) override
    {
        if (const HRESULT ready = prepare(selection); ready != S_OK)
            return ready;
        TListBox *list = this->list();
        // Only a list has a selection, and at most one entry of it.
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
        // Only taking the focus and taking the selection are supported. A request with any other
        // flag, such as adding to the selection, is refused whole before anything is done.
        if (flags & ~(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION))
            return E_INVALIDARG;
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
        // Places are in screen pixels with right and bottom exclusive, so the differences are the
        // size: left 100 and right 340 give a width of 240.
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
        // Emptied before the checks, so a refused call or a step past the ends leaves VT_EMPTY
        // behind.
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
            // With no children these give 1 and 0, and both fail the range check below.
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
        // Of 4 children, next from 4 gives 5 and previous from 1 gives 0: both are outside, and
        // S_FALSE says there is nothing that way.
        if (to < 1 || to > count)
            return S_FALSE;
        return setChild(end, to);
    }

    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT *found) override
    {
        if (const HRESULT ready = prepare(found); ready != S_OK)
            return ready;
        // Readers give screen coordinates. A point outside the client area belongs to none of the
        // children here.
        POINT point{x, y};
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (!PtInRect(&client, point))
            return S_FALSE;
        // The list box is asked in the device's pixels, so its point must not be scaled as the one
        // for drawn elements is below.
        if (TListBox *list = this->list())
            return setChild(found, entryAt(*list, window_, point));
        // The elements' places are at 96 DPI.
        const TPoint at = scaleOf(window_).toPixels(point);
        return setChild(found, childAt(*static_cast<TWinControl *>(element_), items(), {at.x, at.y}));
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        // A child with its own window is asked about itself, so that its own description decides
        // and its own window would get the message.
        if (ElementAccessible *object = windowChild(id))
            return object->accDoDefaultAction(self());
        const AccessibleDescription d = describe(id);
        if (!d.action)
            return DISP_E_MEMBERNOTFOUND;
        // Refused now so that the reader learns of it; runDefaultAction tests the same states
        // again, as they may change before the message arrives.
        if (d.state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE))
            return E_FAIL;
        // Run on the window's thread once the reader's call has returned:
        // a handler may open a box, whose loop would hold the reader.
        PostMessageW(window_, serverMessage(), RunDefaultAction, LPARAM(id));
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    ~ElementAccessible() = default;

    // Built on first use. It holds plain pointers without references: disconnect() takes an object
    // off before its server gives it up.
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

    long childCount() const
    {
        // The same source as describe() numbers by: entries for a list, items() for the rest. Both
        // must agree, or valid() would let through a number that describe() cannot index.
        if (TListBox *list = this->list())
            return list->Count();
        return long(items().size());
    }

    HRESULT idOf(const VARIANT &child, long &id) const
    {
        // The gate for calls that name a child. The element is tested first, since describe() uses
        // it unchecked; then only a VT_I4 number from 0 to childCount() passes.
        if (!element_)
            return RPC_E_DISCONNECTED;
        if (child.vt != VT_I4 || !valid(child.lVal))
            return E_INVALIDARG;
        id = child.lVal;
        return S_OK;
    }

    ElementAccessible *windowChild(long id) const
    {
        // The object itself and a list's entries never count as children with windows. Any other
        // id must be valid, as it indexes items() directly.
        if (id == CHILDID_SELF || list())
            return nullptr;
        const AccessibleItem item = items()[size_t(id) - 1];
        return item.ownObject ? of(item.members.front()) : nullptr;
    }

    // A child as a reader takes it: the object of a child with a window of
    // its own, the number of any other.
    HRESULT setChild(VARIANT *out, long id) const
    {
        if (ElementAccessible *object = windowChild(id)) {
            // Clearing a VT_DISPATCH variant releases its pointer, so the reader must be given a
            // reference of its own.
            object->AddRef();
            out->vt = VT_DISPATCH;
            out->pdispVal = object;
            return S_OK;
        }
        out->vt = VT_I4;
        out->lVal = id;
        return S_OK;
    }

    // A text of the child; `missing` where it has none.
    template <class Pick>
    HRESULT text(const VARIANT &child, BSTR *out, HRESULT missing, Pick pick) const
    {
        // Cleared before any check, so a failed call leaves no stray pointer for the reader to
        // free.
        if (out)
            *out = nullptr;
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        if (!out)
            return E_POINTER;
        const std::optional<std::string> picked = pick(describe(id));
        if (!picked)
            return missing;
        *out = bstr(*picked);
        return S_OK;
    }

    // A number of the child, such as its role or state. The answer is emptied first and set only
    // once the child has been checked.
    template <class Pick>
    HRESULT number(const VARIANT &child, VARIANT *out, Pick pick) const
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        long id = 0;
        if (const HRESULT checked = idOf(child, id); checked != S_OK)
            return checked;
        out->vt = VT_I4;
        out->lVal = pick(describe(id));
        return S_OK;
    }

    // An answer to come in `out`, emptied first.
    HRESULT prepare(VARIANT *out) const
    {
        if (!out)
            return E_POINTER;
        VariantInit(out);
        return element_ ? S_OK : RPC_E_DISCONNECTED;
    }

    // For texts that no element has: the reader gets null, and still learns when the element is
    // gone.
    HRESULT none(BSTR *text) const
    {
        if (text)
            *text = nullptr;
        return element_ ? DISP_E_MEMBERNOTFOUND : RPC_E_DISCONNECTED;
    }

    // The first reference belongs to the server that made the object and is given back in its
    // destructor.
    ULONG references_ = 1;
    TControl *element_;
    HWND window_;
};

AccessibleServer::AccessibleServer(TControl &element, HWND window)
    : element_(element), window_(window), object_(new ElementAccessible(element, window))
{
    // Listed and observing only once the object exists, since a notice leads to events that are
    // read through it.
    servers().push_back(this);
    element_.addObserver(this);
}

AccessibleServer::~AccessibleServer()
{
    // The notices stop first, then the object is cut off from the element, and only then is the
    // server's reference dropped. If a reader still holds the object it stays, refusing calls,
    // until that reader releases it.
    element_.removeObserver(this);
    std::erase(servers(), this);
    object_->disconnect();
    object_->Release();
}

void AccessibleServer::controlChanged(TControl &, TChange change)
{
    // A box open makes every button of the program unavailable.
    if (change == TChange::Blocked) {
        // The notice comes from one element but alters the state of buttons in other windows, so
        // each server compares its own. Servers with nothing changed raise no events.
        for (AccessibleServer *server : servers())
            server->changed();
        return;
    }
    if (change != TChange::Destroyed)
        changed();
}

void AccessibleServer::changed()
{
    // One message is enough for any number of changes before it is handled, as the comparison
    // looks at the final state.
    if (eventsPosted_)
        return;
    // If posting fails the flag stays false, so the next change tries again.
    eventsPosted_ = PostMessageW(window_, serverMessage(), RaiseEvents, 0);
}

bool AccessibleServer::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    result = 0;
    // OBJID_CLIENT is negative, and its upper half may or may not be filled in a 64-bit lParam, so
    // only the low 32 bits are compared.
    if (message == WM_GETOBJECT) {
        // Only the client area is ours; the frame is the system's.
        if (DWORD(lParam) != DWORD(OBJID_CLIENT))
            return false;
        // The reader's reference is separate from the server's, which stays held until the
        // destructor.
        result = LresultFromObject(IID_IAccessible, wParam, object_);
        return true;
    }
    if (message != serverMessage())
        return false;
    if (wParam == RaiseEvents) {
        // Cleared before the events are raised, so a change that arrives meanwhile posts a new
        // message instead of being lost.
        eventsPosted_ = false;
        raiseEvents();
    } else if (wParam == RunDefaultAction) {
        runDefaultAction(long(lParam));
    }
    return true;
}

// The posted default action, if the element still offers it.
void AccessibleServer::runDefaultAction(long id)
{
    // Time has passed since the post: the children may have become fewer, so the number is checked
    // again before it is used as an index.
    if (id == CHILDID_SELF || !object_->valid(id))
        return;
    const AccessibleDescription d = object_->describe(id);
    if (!d.action || (d.state & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE)))
        return;
    if (auto *list = dynamic_cast<TListBox *>(&element_)) {
        // Entry numbers start at 1 and list indices at 0: id 4 chooses index 3.
        dispatchEvent([&] { list->choose(int(id) - 1); });
        return;
    }
    // The member is picked now and not when the action was posted, so the click goes to the glyph
    // that shows at this moment.
    if (TControl *clicked = clickedMember(object_->items()[size_t(id) - 1]))
        clicked->click();
}

void AccessibleServer::notify(DWORD event, long id) const
{
    NotifyWinEvent(event, window_, OBJID_CLIENT, id);
}

void AccessibleServer::raiseEvents()
{
    if (auto *list = dynamic_cast<TListBox *>(&element_))
        raiseListEvents(*list);
    else
        raiseContainerEvents();
}

// Each child's name, value, state and place against what was told.
void AccessibleServer::raiseContainerEvents()
{
    const std::vector<AccessibleItem> items = object_->items();
    std::vector<AccessibleDescription> now;
    now.reserve(items.size());
    // A child with its own object gets a blank description. It keeps the numbers in step with
    // items(), and being blank both times it raises nothing here; the child's own server tells its
    // changes.
    for (const AccessibleItem &item : items)
        now.push_back(item.ownObject ? AccessibleDescription{} : describeItem(item, window_));
    // With another number of children the old and new numbers no longer match, so a single reorder
    // stands for all changes. The first time there is nothing to compare with, and the state is
    // only remembered.
    if (now.size() != told_.size()) {
        if (!told_.empty())
            notify(EVENT_OBJECT_REORDER, CHILDID_SELF);
        told_ = std::move(now);
        return;
    }
    for (size_t i = 0; i < now.size(); ++i) {
        const AccessibleDescription &before = told_[i];
        const AccessibleDescription &after = now[i];
        if (before.sameAs(after))
            continue;
        const long id = long(i) + 1;
        if (before.name != after.name)
            notify(EVENT_OBJECT_NAMECHANGE, id);
        if (before.value != after.value)
            notify(EVENT_OBJECT_VALUECHANGE, id);
        // The exclusive or leaves the bit set only where visibility itself changed. The general
        // state event below is raised as well.
        if ((before.state ^ after.state) & STATE_SYSTEM_INVISIBLE)
            notify(after.state & STATE_SYSTEM_INVISIBLE ? EVENT_OBJECT_HIDE : EVENT_OBJECT_SHOW, id);
        if (before.state != after.state)
            notify(EVENT_OBJECT_STATECHANGE, id);
        if (!EqualRect(&before.place, &after.place))
            notify(EVENT_OBJECT_LOCATIONCHANGE, id);
    }
    told_ = std::move(now);
}

// The entries, the selection and the focus against what was told.
void AccessibleServer::raiseListEvents(const TListBox &list)
{
    const int count = list.Count();
    const int selected = list.ItemIndex();
    if (count != toldCount_) {
        notify(EVENT_OBJECT_REORDER, CHILDID_SELF);
        toldCount_ = count;
        // A selection beyond the new end has no entry left to report. With entry 7 selected and
        // the count falling from 10 to 5, no event is raised for number 8.
        if (toldSelected_ >= count)
            toldSelected_ = -1;
    }
    if (selected != toldSelected_) {
        // The entry losing the selection is told apart from the one gaining it, as both change
        // state.
        if (toldSelected_ >= 0)
            notify(EVENT_OBJECT_STATECHANGE, toldSelected_ + 1);
        if (selected >= 0) {
            notify(EVENT_OBJECT_SELECTION, selected + 1);
            notify(EVENT_OBJECT_STATECHANGE, selected + 1);
        }
    }
    // -1 means the focus is elsewhere, 0 the list itself, and anything above an entry's number.
    // Moving the selection in a focused list from index 2 to 3 thus changes this from 3 to 4 and
    // raises a focus event.
    const long focus = !list.Focused() ? -1 : selected >= 0 ? selected + 1 : CHILDID_SELF;
    if (focus != toldFocus_ && focus >= 0)
        notify(EVENT_OBJECT_FOCUS, focus);
    toldSelected_ = selected;
    toldFocus_ = focus;
}
