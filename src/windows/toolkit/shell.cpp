// The application shell: the message loop, the boxes, the busy pointer.
// The program's one taskbar entry is its main window's (see formpeer.cpp),
// so the title needs no window of its own.
#include "formpeer.h"
#include "surface.h"
#include "windows/system/text.h"
#include "window.h"
#include "toolkit/form.h"
#include "toolkit/shell.h"

#include <new>
#include <vector>

namespace {
bool busy = false;

// The windows a box disables besides its owner, enabled again after it.
std::vector<HWND> disableOtherWindows(HWND owner)
{
    std::vector<HWND> disabled;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM list) -> BOOL {
            try {
                if (IsWindowVisible(window) && IsWindowEnabled(window))
                    reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
                return TRUE;
            } catch (const std::bad_alloc &) {
                return FALSE;
            }
        },
        reinterpret_cast<LPARAM>(&disabled));
    std::erase(disabled, owner);
    for (HWND window : disabled)
        EnableWindow(window, FALSE);
    return disabled;
}

void refreshCursor()
{
    POINT point;
    GetCursorPos(&point);
    const HWND under = WindowFromPoint(point);
    if (!isProgramWindow(under))
        return;
    if (busy) {
        // The thread may be held up for a while: set it now, not at the
        // next movement.
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return;
    }
    const auto hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under), MAKELPARAM(hit, WM_MOUSEMOVE));
}
} // namespace

bool busyPointerShown()
{
    return busy;
}

namespace shell {

void runLoop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (handleTabKey(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void quit()
{
    PostQuitMessage(0);
}

void setTitle(const std::string &)
{
    // The taskbar entry reads the main window's caption, which the program
    // copies into the title; the error box gets its caption from the caller.
}

void showErrorBox(const std::string &text, const std::string &caption)
{
    if (GetCapture())
        ReleaseCapture();
    const HWND active = GetActiveWindow();
    const HWND focus = GetFocus();
    HWND owner = isProgramWindow(active) && IsWindowVisible(active) ? active : formWindow(TForm::MainForm());
    if (owner && !IsWindowVisible(owner))
        owner = nullptr;
    // Without an owner the box disables every window of the program itself.
    const std::vector<HWND> disabled = owner ? disableOtherWindows(owner) : std::vector<HWND>{};
    MessageBoxW(owner, widen(text).c_str(), widen(caption).c_str(),
                MB_ICONSTOP | MB_OK | (owner ? MB_APPLMODAL : MB_TASKMODAL));
    for (HWND window : disabled)
        if (IsWindow(window))
            EnableWindow(window, TRUE);
    if (active && IsWindow(active) && IsWindowVisible(active))
        SetActiveWindow(active);
    if (focus && IsWindow(focus) && IsWindowVisible(focus))
        SetFocus(focus);
}

void showFatalBox(const std::string &text)
{
    MessageBoxW(nullptr, widen(text).c_str(), L"Application Error", MB_ICONSTOP | MB_OK | MB_TASKMODAL);
}

void setBusyPointer(bool on)
{
    busy = on;
    refreshCursor();
}

} // namespace shell
