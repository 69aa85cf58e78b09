#include "surface.h"

#include "windows/system/text.h"
#include "window.h"
#include "toolkit/dispatch.h"

#include <commctrl.h>
#include <windowsx.h>

#include <utility>

namespace {
bool isWindowless(const TControl &element)
{
    return dynamic_cast<WindowlessPeer *>(element.controlPeer()) != nullptr;
}


const wchar_t commandTargetProperty[] = L"LumetraCommandTarget";
} // namespace

Surface *surfaceOf(const TControl &element)
{
    auto *holder = element.Parent() ? dynamic_cast<SurfaceHolder *>(element.Parent()->controlPeer()) : nullptr;
    return holder ? &holder->surface() : nullptr;
}

TShiftState shiftStateOf(WPARAM wParam)
{
    TShiftState shift = 0;
    if (wParam & MK_SHIFT)
        shift |= ssShift;
    if (wParam & MK_CONTROL)
        shift |= ssCtrl;
    if (wParam & MK_LBUTTON)
        shift |= ssLeft;
    if (wParam & MK_RBUTTON)
        shift |= ssRight;
    if (wParam & MK_MBUTTON)
        shift |= ssMiddle;
    if (GetKeyState(VK_MENU) < 0)
        shift |= ssAlt;
    return shift;
}

HWND parentWindowOf(const TControl &element)
{
    auto *holder = element.Parent() ? dynamic_cast<SurfaceHolder *>(element.Parent()->controlPeer()) : nullptr;
    return holder ? holder->window() : nullptr;
}

void CommandTarget::attach(HWND window, CommandTarget *target)
{
    if (target)
        SetPropW(window, commandTargetProperty, target);
    else
        RemovePropW(window, commandTargetProperty);
}

CommandTarget *CommandTarget::of(HWND window)
{
    return static_cast<CommandTarget *>(GetPropW(window, commandTargetProperty));
}

WindowlessPeer::WindowlessPeer(TControl &element) : element_(element) {}

WindowlessPeer::~WindowlessPeer()
{
    if (Surface *surface = surfaceOf(element_)) {
        surface->forget(element_);
        surface->invalidate(painted_);
    }
}

void WindowlessPeer::repaint()
{
    Surface *surface = surfaceOf(element_);
    if (!surface)
        return;
    surface->invalidate(painted_);
    painted_ = element_.BoundsRect();
    surface->invalidate(painted_);
}

void WindowlessPeer::pointerTargetsChanged()
{
    if (Surface *surface = surfaceOf(element_))
        surface->targetsChanged();
}

Surface::Surface(TWinControl &owner, HWND window, int backgroundColorIndex)
    : owner_(owner), window_(window), backgroundColorIndex_(backgroundColorIndex), accessible_(owner, window)
{
    tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                           programInstance(), nullptr);
    // One tool whose rectangle follows the element under the pointer, so
    // that the tooltip starts afresh on each element and tells only the
    // topmost one's hint. The older structure size suits every version of
    // the common controls.
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window_;
    tool.uId = 1;
    tool.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

Surface::~Surface()
{
    if (tip_)
        DestroyWindow(tip_);
}

COLORREF Surface::background() const
{
    return GetSysColor(backgroundColorIndex_);
}

void Surface::invalidate(const TRect &rect)
{
    if (rect.width <= 0 || rect.height <= 0)
        return;
    const RECT area = scale().toDevice(rect);
    InvalidateRect(window_, &area, FALSE);
}

void Surface::forget(const TControl &element)
{
    if (pressed_ == &element)
        pressed_ = nullptr;
    if (hinted_ == &element) {
        hinted_ = nullptr;
        followPointerForTip(nullptr);
    }
}

// Hit by the places the elements are drawn at.
TControl *Surface::elementAt(POINT point) const
{
    const Scale scale = this->scale();
    const auto &children = owner_.Controls();
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const RECT place = scale.toDevice((*child)->BoundsRect());
        if ((*child)->Visible() && isWindowless(**child) && PtInRect(&place, point))
            return *child;
    }
    return nullptr;
}

bool Surface::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    if (accessible_.handle(message, wParam, lParam, result))
        return true;
    result = 0;
    switch (message) {
    case WM_ERASEBKGND:
        result = 1;
        return true;
    case WM_PAINT:
        paint();
        return true;
    case WM_MOUSEMOVE:
        pointerMoved(message, wParam, lParam);
        return true;
    case WM_LBUTTONDOWN:
        relayToTip(message, wParam, lParam);
        pressed(lParam);
        return true;
    case WM_LBUTTONUP:
        relayToTip(message, wParam, lParam);
        released(lParam);
        return true;
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        // Another button's release ends a press of the left one too.
        if (pressed_)
            dispatchEvent([&] { std::exchange(pressed_, nullptr)->buttonReleased(false); });
        relayToTip(message, wParam, lParam);
        return false;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        relayToTip(message, wParam, lParam);
        return false;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lParam) != window_ && pressed_) {
            pressed_->pressCancelled();
            pressed_ = nullptr;
        }
        return true;
    case WM_SETCURSOR:
        if (!setCursor(wParam, lParam))
            return false;
        result = TRUE;
        return true;
    case WM_NOTIFY: {
        auto *header = reinterpret_cast<NMHDR *>(lParam);
        if (header->hwndFrom != tip_ || header->code != TTN_GETDISPINFOW)
            return false;
        tipText(*reinterpret_cast<NMTTDISPINFOW *>(lParam));
        return true;
    }
    case WM_COMMAND:
        if (CommandTarget *target = lParam ? CommandTarget::of(reinterpret_cast<HWND>(lParam)) : nullptr) {
            target->command(HIWORD(wParam));
            return true;
        }
        return false;
    default:
        return false;
    }
}

void Surface::paint()
{
    PAINTSTRUCT paint;
    HDC screen = BeginPaint(window_, &paint);
    RECT client;
    GetClientRect(window_, &client);
    const RECT &dirty = paint.rcPaint;
    if (client.right > 0 && client.bottom > 0 && !IsRectEmpty(&dirty)) {
        // Drawn whole off screen first, so that nothing flickers.
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
        HGDIOBJ before = SelectObject(memory, canvas);
        IntersectClipRect(memory, dirty.left, dirty.top, dirty.right, dirty.bottom);
        FillRect(memory, &dirty, GetSysColorBrush(backgroundColorIndex_));
        const Scale scale = this->scale();
        for (TControl *child : owner_.Controls()) {
            auto *drawn = child->Visible() ? dynamic_cast<WindowlessPeer *>(child->controlPeer()) : nullptr;
            if (!drawn)
                continue;
            const int saved = SaveDC(memory);
            // A picture is decoded again when it is needed after a hiding.
            dispatchEvent([&] { drawn->draw(memory, scale); });
            RestoreDC(memory, saved);
        }
        BitBlt(screen, dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top, memory,
               dirty.left, dirty.top, SRCCOPY);
        SelectObject(memory, before);
        DeleteObject(canvas);
        DeleteDC(memory);
    }
    EndPaint(window_, &paint);
}

void Surface::pointerMoved(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The system repeats the last position when windows change under a
    // resting pointer; only a movement is the elements' business.
    POINT onScreen = point;
    ClientToScreen(window_, &onScreen);
    if (onScreen.x == lastMove_.x && onScreen.y == lastMove_.y)
        return;
    lastMove_ = onScreen;

    RECT client;
    GetClientRect(window_, &client);
    if (!PtInRect(&client, point))
        return;
    TControl *under = elementAt(point);
    followPointerForTip(under);
    relayToTip(message, wParam, lParam);
    TControl &target = under ? *under : owner_;
    const TRect &place = under ? under->BoundsRect() : TRect{};
    const TShiftState shift = shiftStateOf(wParam);
    const TPoint at = scale().toPixels(point);
    dispatchEvent([&] { target.mouseMove(shift, at.x - place.left, at.y - place.top); });
}

void Surface::pressed(LPARAM lParam)
{
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    TControl *under = elementAt(point);
    pressed_ = under ? under : &owner_;
    pressed_->leftPressed();
    SetCapture(window_);
}

void Surface::released(LPARAM lParam)
{
    TControl *target = pressed_;
    pressed_ = nullptr;
    if (GetCapture() == window_)
        ReleaseCapture();
    if (!target)
        return;
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT client;
    GetClientRect(window_, &client);
    const RECT place = target == &owner_ ? client : scale().toDevice(target->BoundsRect());
    const bool inside = PtInRect(&place, point) != FALSE;
    dispatchEvent([&] { target->buttonReleased(inside); });
}

bool Surface::setCursor(WPARAM wParam, LPARAM lParam)
{
    if (busyPointerShown()) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return true;
    }
    if (reinterpret_cast<HWND>(wParam) != window_ || LOWORD(lParam) != HTCLIENT)
        return false;
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(window_, &point);
    TControl *under = elementAt(point);
    LPCWSTR shape = IDC_ARROW;
    switch ((under ? *under : static_cast<TControl &>(owner_)).Cursor()) {
    case TCursor::HandPoint:
        shape = IDC_HAND;
        break;
    case TCursor::Busy:
        shape = IDC_WAIT;
        break;
    case TCursor::Default:
        break;
    }
    SetCursor(LoadCursorW(nullptr, shape));
    return true;
}

void Surface::relayToTip(UINT message, WPARAM wParam, LPARAM lParam)
{
    const DWORD position = GetMessagePos();
    MSG relayed{window_, message, wParam, lParam, DWORD(GetMessageTime()),
                {GET_X_LPARAM(position), GET_Y_LPARAM(position)}};
    SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
}

void Surface::followPointerForTip(TControl *under)
{
    const bool tells = under && under->ShowHint() && !under->Hint().empty();
    TControl *hinted = tells ? under : nullptr;
    if (hinted == hinted_)
        return;
    hinted_ = hinted;
    TOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = window_;
    tool.uId = 1;
    if (hinted_)
        tool.rect = scale().toDevice(hinted_->BoundsRect());
    SendMessageW(tip_, TTM_POP, 0, 0);
    SendMessageW(tip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Surface::targetsChanged()
{
    POINT point;
    GetCursorPos(&point);
    ScreenToClient(window_, &point);
    RECT client;
    GetClientRect(window_, &client);
    TControl *const before = hinted_;
    followPointerForTip(PtInRect(&client, point) ? elementAt(point) : nullptr);
    // The same element with a new hint: the shown tooltip reads it again.
    if (hinted_ && hinted_ == before)
        SendMessageW(tip_, TTM_UPDATE, 0, 0);
}

void Surface::tipText(NMTTDISPINFOW &info)
{
    tipText_ = hinted_ ? widen(hinted_->Hint()) : std::wstring();
    info.lpszText = tipText_.data();
    info.hinst = nullptr;
}
