// The track list: the system's list box. Its selection-change notice and
// its search by typing go to the element as selections made by the user.
#include "accessible.h"
#include "childwindow.h"
#include "fonts.h"
#include "surface.h"
#include "windows/system/text.h"
#include "window.h"
#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"
#include "toolkit/listbox.h"

#include <commctrl.h>

#include <optional>

namespace {

class ListBoxPeerImpl : public ChildWindowPeer<ListBoxPeer>, public CommandTarget, public FocusWindow {
public:
    explicit ListBoxPeerImpl(TListBox &list) : ChildWindowPeer(list), list_(list)
    {
        window_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"LISTBOX", nullptr,
                                  WS_CHILD | WS_VSCROLL | WS_TABSTOP | WS_CLIPSIBLINGS | LBS_NOTIFY
                                      | LBS_NOINTEGRALHEIGHT | (list.Visible() ? WS_VISIBLE : 0),
                                  0, 0, 0, 0, parentWindowOf(list), nullptr, programInstance(), nullptr);
        follow(window_);
        SetWindowSubclass(window_, &ListBoxPeerImpl::subclass, 0, reinterpret_cast<DWORD_PTR>(this));
        CommandTarget::attach(window_, this);
        accessible_.emplace(list_, window_);
        applyLook();
    }

    ~ListBoxPeerImpl() override
    {
        accessible_.reset();
        CommandTarget::attach(window_, nullptr);
        RemoveWindowSubclass(window_, &ListBoxPeerImpl::subclass, 0);
        DestroyWindow(window_);
    }

    HWND focusWindow() const override { return window_; }

    void lookChanged() override { applyLook(); }

    void itemAppended() override
    {
        const std::wstring text = widen(list_.itemText(list_.Count() - 1));
        const LRESULT added = SendMessageW(window_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
        if (added == LB_ERR || added == LB_ERRSPACE)
            throw EOutOfResources("Unable to insert a line");
    }

    void itemsCleared() override { SendMessageW(window_, LB_RESETCONTENT, 0, 0); }

    // A list box that redraws for each entry takes milliseconds an entry
    // (seconds for a large folder, the window answering nothing meanwhile);
    // without redrawing, a whole folder goes in at once. LB_INITSTORAGE is
    // not sent: under Wine 8, 10,000 entries took 1.5 s after it and 0.2 s
    // without it.
    void fillBegun() override
    {
        if (fillDepth_++ == 0)
            SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    }

    void fillEnded() override
    {
        if (--fillDepth_ > 0)
            return;
        SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
        RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    }

    void itemIndexChanged() override { SendMessageW(window_, LB_SETCURSEL, WPARAM(list_.ItemIndex()), 0); }
    void setFocus() override { SetFocus(window_); }
    bool focused() const override { return GetFocus() == window_; }

    void command(WORD code) override
    {
        if (code != LBN_SELCHANGE)
            return;
        const int index = int(SendMessageW(window_, LB_GETCURSEL, 0, 0));
        dispatchEvent([&] { list_.selectedByUser(index); });
    }

private:
    void applyLook()
    {
        // The font first: setting it resets the item height.
        const Scale scale = scaleOf(window_);
        SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(fontHandle(fontOf(list_, TFont{}), scale.dpi)),
                     FALSE);
        SendMessageW(window_, LB_SETITEMHEIGHT, 0, MAKELPARAM(scale.toDevice(list_.ItemHeight()), 0));
        InvalidateRect(window_, nullptr, TRUE);
    }

    // The list box searches itself; a character beyond the first plane
    // comes as two messages, its surrogates.
    void typed(wchar_t character)
    {
        const auto atMs = int64_t(DWORD(GetMessageTime()));
        if (character == VK_BACK) {
            highSurrogate_ = 0;
            dispatchEvent([&] { list_.searchBackspace(atMs); });
            return;
        }
        if (IS_HIGH_SURROGATE(character)) {
            highSurrogate_ = character;
            return;
        }
        std::wstring text;
        if (IS_LOW_SURROGATE(character) && highSurrogate_)
            text += highSurrogate_;
        text += character;
        highSurrogate_ = 0;
        dispatchEvent([&] { list_.searchTyped(narrow(text), atMs); });
    }

    static LRESULT CALLBACK subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                     DWORD_PTR data)
    {
        auto *self = reinterpret_cast<ListBoxPeerImpl *>(data);
        if (LRESULT result = 0; self->accessible_ && self->accessible_->handle(message, wParam, lParam, result))
            return result;
        // The focus is the list's own; the element tells no change of it.
        if (self->accessible_ && (message == WM_SETFOCUS || message == WM_KILLFOCUS))
            self->accessible_->changed();
        const auto character = wchar_t(wParam);
        if (message != WM_CHAR || (character != VK_BACK && (character < L' ' || character == 0x7F)))
            return DefSubclassProc(window, message, wParam, lParam);
        // Nothing of ours may cross into the system's list box.
        try {
            self->typed(character);
        } catch (const std::exception &e) {
            handleEventException(e);
        }
        return 0;
    }

    TListBox &list_;
    HWND window_ = nullptr;
    wchar_t highSurrogate_ = 0;
    std::optional<AccessibleServer> accessible_;
    int fillDepth_ = 0;
};

} // namespace

std::unique_ptr<ListBoxPeer> makePeer(TListBox &list)
{
    return std::make_unique<ListBoxPeerImpl>(list);
}
