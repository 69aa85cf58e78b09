#include "window.h"

#include "toolkit/dispatch.h"

#include <exception>

const wchar_t formClassName[] = L"LumetraForm";
const wchar_t panelClassName[] = L"LumetraPanel";
const wchar_t playerBarClassName[] = L"LumetraPlayerBar";
const wchar_t messageWindowClassName[] = L"LumetraMessages";

HINSTANCE programInstance()
{
    return GetModuleHandleW(nullptr);
}

void registerWindowClasses()
{
    // Once, whichever thread makes the first window (the window's thread or
    // the MCI thread's): a local static's first use is thread-safe.
    static const bool registered = [] {
        const struct {
            const wchar_t *name;
            LPCWSTR cursor;
        } classes[] = {
            // The containers choose the cursor themselves, element by element.
            {formClassName, nullptr},
            {panelClassName, nullptr},
            {playerBarClassName, IDC_ARROW},
            {messageWindowClassName, nullptr},
        };
        for (const auto &kind : classes) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof windowClass;
            windowClass.lpfnWndProc = &Window::procedure;
            windowClass.hInstance = programInstance();
            windowClass.lpszClassName = kind.name;
            windowClass.hCursor = kind.cursor ? LoadCursorW(nullptr, kind.cursor) : nullptr;
            RegisterClassExW(&windowClass);
        }
        return true;
    }();
    (void)registered;
}

bool isProgramWindow(HWND window)
{
    return window && IsWindow(window) && GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId();
}

Window::~Window()
{
    if (!hwnd_)
        return;
    // Messages sent while the window goes find no object behind it.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
}

void Window::create(DWORD exStyle, const wchar_t *className, const wchar_t *title, DWORD style, RECT place,
                    HWND parent)
{
    registerWindowClasses();
    // The window procedure stores the window in hwnd_ at WM_NCCREATE.
    CreateWindowExW(exStyle, className, title, style, place.left, place.top, place.right - place.left,
                    place.bottom - place.top, parent, nullptr, programInstance(), this);
}

LRESULT Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK Window::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto *self = static_cast<Window *>(reinterpret_cast<CREATESTRUCTW *>(lParam)->lpCreateParams);
        self->hwnd_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto *self = reinterpret_cast<Window *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    // The handlers dispatch what they call; this only keeps a failure of
    // our own (memory) from crossing into the system.
    try {
        return self->handle(message, wParam, lParam);
    } catch (const std::exception &e) {
        handleEventException(e);
        return DefWindowProcW(window, message, wParam, lParam);
    }
}
