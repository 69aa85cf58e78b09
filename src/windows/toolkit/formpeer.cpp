// A form: a top-level tool window (caption and close box, fixed size)
// whose client area is the form's bounds, placed by its outer corner.
// Its bounds, frame and places on the screen are told in pixels at 96 DPI
// (dpi.h) and drawn at its monitor's DPI; it follows a move to a monitor
// of another DPI (WM_DPICHANGED).
// The first form made, the main window, carries the program's one taskbar
// entry; the others are owned by their owner form and have none.
#include "childwindow.h"
#include "dpi.h"
#include "formpeer.h"
#include "surface.h"
#include "windows/system/text.h"
#include "window.h"
#include "toolkit/dispatch.h"
#include "toolkit/form.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr DWORD formStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;

class FormPeerImpl;

std::vector<FormPeerImpl *> &forms()
{
    static std::vector<FormPeerImpl *> made;
    return made;
}

MainWindowHandler &mainWindowHandler()
{
    static MainWindowHandler handler;
    return handler;
}

void tabStopsOf(const TWinControl &container, std::vector<TControl *> &stops)
{
    for (TControl *child : container.Controls()) {
        if (child->TabStop && dynamic_cast<FocusWindow *>(child->controlPeer()))
            stops.push_back(child);
        if (auto *inner = dynamic_cast<TWinControl *>(child))
            tabStopsOf(*inner, stops);
    }
}

FormPeerImpl *formOf(HWND window);

class FormPeerImpl : public FormPeer, public SurfaceHolder, public Window {
public:
    explicit FormPeerImpl(TForm &form) : form_(form)
    {
        const bool main = !form.Owner();
        // The main window stands in the taskbar although it is a tool window.
        exStyle_ = WS_EX_TOOLWINDOW | (main ? WS_EX_APPWINDOW : 0);
        create(exStyle_, formClassName, widen(form.Caption()).c_str(), formStyle, outerPlace(),
               formWindow(form.Owner()));
        surface_.emplace(form, hwnd(), COLOR_BTNFACE);
        // Made where the system chose, at that monitor's DPI.
        boundsChanged();
        if (main)
            setProgramIcon();
        forms().push_back(this);
    }

    ~FormPeerImpl() override { std::erase(forms(), this); }

    TForm &form() const { return form_; }
    HWND window() const override { return hwnd(); }
    Surface &surface() override { return *surface_; }

    // Which form has the focus after this one hides is the program's to
    // say (the info window gives it back to the main window).
    void visibleChanged() override { ShowWindow(hwnd(), form_.Visible() ? SW_SHOW : SW_HIDE); }

    void boundsChanged() override
    {
        if (followingUser_)
            return;
        const RECT place = outerPlace();
        placing_ = true;
        SetWindowPos(hwnd(), nullptr, place.left, place.top, place.right - place.left, place.bottom - place.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        fitClientArea();
        placing_ = false;
    }

    void hintChanged() override {}
    void lookChanged() override { InvalidateRect(hwnd(), nullptr, FALSE); }

    int frameHeight() const override
    {
        RECT outer, client;
        GetWindowRect(hwnd(), &outer);
        GetClientRect(hwnd(), &client);
        return scaleOf(hwnd()).toPixels((outer.bottom - outer.top) - client.bottom);
    }

    void captionChanged() override { SetWindowTextW(hwnd(), widen(form_.Caption()).c_str()); }

    void setTabOrder(const std::vector<TControl *> &stops) override
    {
        tabOrder_ = stops;
        hasTabOrder_ = true;
    }

    void activate() override
    {
        if (!IsWindowVisible(hwnd()))
            return;
        SetForegroundWindow(hwnd());
        SetActiveWindow(hwnd());
        BringWindowToTop(hwnd());
    }

    bool active() const override { return GetActiveWindow() == hwnd(); }

    TRect frameRect() const override
    {
        RECT outer;
        GetWindowRect(hwnd(), &outer);
        const Scale scale = scaleOf(hwnd());
        return {scale.toPixels(outer.left), scale.toPixels(outer.top), scale.toPixels(outer.right - outer.left),
                scale.toPixels(outer.bottom - outer.top)};
    }

    void moveFrameTo(TPoint topLeft) override
    {
        const Scale scale = scaleOf(hwnd());
        SetWindowPos(hwnd(), nullptr, scale.toDevice(topLeft.x), scale.toDevice(topLeft.y), 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    bool tab(HWND from, bool backwards)
    {
        const std::vector<HWND> stops = focusStops();
        if (stops.empty())
            return false;
        const auto at = std::find_if(stops.begin(), stops.end(),
                                     [from](HWND stop) { return stop == from || IsChild(stop, from); });
        size_t next;
        if (at == stops.end())
            next = backwards ? stops.size() - 1 : 0;
        else if (backwards)
            next = (size_t(at - stops.begin()) + stops.size() - 1) % stops.size();
        else
            next = (size_t(at - stops.begin()) + 1) % stops.size();
        SetFocus(stops[next]);
        return true;
    }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (!form_.Owner() && mainWindowHandler() && mainWindowHandler()(message, wParam, lParam, result))
            return result;
        if (surface_ && surface_->handle(message, wParam, lParam, result))
            return result;
        switch (message) {
        case WM_CLOSE:
            dispatchEvent([this] { form_.Close(); });
            return 0;
        case WM_ACTIVATE:
            activationChanged(wParam, lParam);
            return 0;
        case WM_SETFOCUS:
            // The form itself holds no focus; it passes it on when it can.
            if (HWND stop = focusToRestore())
                SetFocus(stop);
            return 0;
        case WM_WINDOWPOSCHANGED:
            followMove();
            break;
        case WM_DPICHANGED:
            dpiChanged(*reinterpret_cast<const RECT *>(lParam));
            return 0;
        default:
            break;
        }
        return Window::handle(message, wParam, lParam);
    }

private:
    RECT outerPlace() const
    {
        const TRect &bounds = form_.BoundsRect();
        const Scale scale = scaleOf(hwnd());
        const RECT outer = outerRectFor({0, 0, scale.toDevice(bounds.width), scale.toDevice(bounds.height)},
                                        formStyle, exStyle_, scale);
        const int left = scale.toDevice(bounds.left);
        const int top = scale.toDevice(bounds.top);
        return {left, top, left + outer.right - outer.left, top + outer.bottom - outer.top};
    }

    // Where the system's frame differs from what it was asked for, the
    // client area still gets the size the form wants.
    void fitClientArea()
    {
        RECT client;
        GetClientRect(hwnd(), &client);
        const Scale scale = scaleOf(hwnd());
        const TSize wanted{scale.toDevice(form_.ClientSize().width), scale.toDevice(form_.ClientSize().height)};
        if (client.right == wanted.width && client.bottom == wanted.height)
            return;
        RECT outer;
        GetWindowRect(hwnd(), &outer);
        SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left + wanted.width - client.right,
                     outer.bottom - outer.top + wanted.height - client.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
    }

    // Moved to a monitor of another DPI: where the system proposes, at the
    // size the form has there, every element placed and drawn anew.
    void dpiChanged(const RECT &proposed)
    {
        placing_ = true;
        const RECT outer = outerPlace();
        SetWindowPos(hwnd(), nullptr, proposed.left, proposed.top, outer.right - outer.left, outer.bottom - outer.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        fitClientArea();
        placing_ = false;
        followMove();
        replace(form_);
        InvalidateRect(hwnd(), nullptr, FALSE);
    }

    static void replace(const TWinControl &container)
    {
        for (TControl *child : container.Controls()) {
            if (ControlPeer *peer = child->controlPeer()) {
                peer->boundsChanged();
                peer->lookChanged();
            }
            if (auto *inner = dynamic_cast<const TWinControl *>(child))
                replace(*inner);
        }
    }

    void setProgramIcon()
    {
        const HINSTANCE instance = programInstance();
        if (HICON large = LoadIconW(instance, L"MAINICON"))
            SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
        if (auto small = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                                       GetSystemMetrics(SM_CXSMICON),
                                                       GetSystemMetrics(SM_CYSMICON), 0)))
            SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
    }

    // The user dragged the window: the form's place follows, so that what
    // keeps the place (a change of height) keeps this one.
    void followMove()
    {
        if (placing_)
            return;
        RECT outer;
        GetWindowRect(hwnd(), &outer);
        const TRect &bounds = form_.BoundsRect();
        const Scale scale = scaleOf(hwnd());
        const TPoint corner{scale.toPixels(outer.left), scale.toPixels(outer.top)};
        if (corner.x == bounds.left && corner.y == bounds.top)
            return;
        followingUser_ = true;
        dispatchEvent([&] { form_.setBounds({corner.x, corner.y, bounds.width, bounds.height}); });
        followingUser_ = false;
    }

    void activationChanged(WPARAM wParam, LPARAM lParam)
    {
        if (LOWORD(wParam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(hwnd(), focus))
                lastFocus_ = focus;
            // Focus going to a box of the program is told; to one of the
            // forms, that form tells it; to another program, nobody does.
            const auto next = reinterpret_cast<HWND>(lParam);
            if (isProgramWindow(next) && !isFormWindow(next))
                dispatchEvent([] { TForm::focusMovedTo(nullptr); });
            return;
        }
        // A form without focus stops holds the focus itself, so that no
        // key goes to the window that was left.
        if (!HIWORD(wParam)) {
            const HWND stop = focusToRestore();
            SetFocus(stop ? stop : hwnd());
        }
        dispatchEvent([this] { TForm::focusMovedTo(&form_); });
    }

    // The element that had the focus when the form was last left, or the
    // first focus stop.
    HWND focusToRestore() const
    {
        if (lastFocus_ && IsWindow(lastFocus_) && IsChild(hwnd(), lastFocus_) && IsWindowVisible(lastFocus_)
            && IsWindowEnabled(lastFocus_))
            return lastFocus_;
        const std::vector<HWND> stops = focusStops();
        return stops.empty() ? nullptr : stops.front();
    }

    std::vector<HWND> focusStops() const
    {
        std::vector<TControl *> stops = tabOrder_;
        if (!hasTabOrder_)
            tabStopsOf(form_, stops);
        std::vector<HWND> windows;
        for (TControl *stop : stops) {
            auto *focusable = dynamic_cast<FocusWindow *>(stop->controlPeer());
            const HWND window = focusable ? focusable->focusWindow() : nullptr;
            if (window && IsWindowVisible(window) && IsWindowEnabled(window))
                windows.push_back(window);
        }
        return windows;
    }

    TForm &form_;
    DWORD exStyle_ = 0;
    std::optional<Surface> surface_;
    std::vector<TControl *> tabOrder_;
    bool hasTabOrder_ = false;
    HWND lastFocus_ = nullptr;
    bool placing_ = false;
    bool followingUser_ = false;
};

FormPeerImpl *formOf(HWND window)
{
    for (FormPeerImpl *form : forms())
        if (form->hwnd() == window)
            return form;
    return nullptr;
}

} // namespace

bool isFormWindow(HWND window)
{
    return window && formOf(window);
}

HWND formWindow(const TForm *form)
{
    auto *holder = form ? dynamic_cast<SurfaceHolder *>(form->controlPeer()) : nullptr;
    return holder ? holder->window() : nullptr;
}

bool handleTabKey(const MSG &message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_TAB || GetKeyState(VK_CONTROL) < 0
        || GetKeyState(VK_MENU) < 0)
        return false;
    FormPeerImpl *form = formOf(GetAncestor(message.hwnd, GA_ROOT));
    return form && form->tab(message.hwnd, GetKeyState(VK_SHIFT) < 0);
}

void setMainWindowHandler(MainWindowHandler handler)
{
    mainWindowHandler() = std::move(handler);
}

std::unique_ptr<FormPeer> makePeer(TForm &form)
{
    return std::make_unique<FormPeerImpl>(form);
}
