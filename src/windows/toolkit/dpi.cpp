/*
 * Finds the DPI a window is drawn at and the outer rectangle for a client area. Both ask user32's
 * per-window functions where the system has them and otherwise the older system-wide calls. Each
 * lookup runs once, and its result, null included, stays in a static.
 */
#include "dpi.h"

namespace {

// Functions of Windows 10 (1607 and later), looked up so that the program
// still starts on Windows 7 and 8.1.
template <class Function>
Function user32Function(const char *name)
{
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void *>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI *)(HWND);
using AdjustWindowRectExForDpiFunction = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);

int systemDpi()
{
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : USER_DEFAULT_SCREEN_DPI;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

} // namespace

Scale scaleOf(HWND window)
{
    static const auto dpiForWindow = user32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    // GetDpiForWindow gives 0 for an invalid window, which then takes the system's DPI.
    if (window && dpiForWindow)
        if (const UINT dpi = dpiForWindow(GetAncestor(window, GA_ROOT)))
            return {int(dpi)};
    return {systemDpi()};
}

RECT outerRectFor(RECT client, DWORD style, DWORD exStyle, const Scale &scale)
{
    static const auto adjustForDpi = user32Function<AdjustWindowRectExForDpiFunction>("AdjustWindowRectExForDpi");
    // The older call runs also when the newer one fails.
    if (!adjustForDpi || !adjustForDpi(&client, style, FALSE, exStyle, UINT(scale.dpi)))
        AdjustWindowRectEx(&client, style, FALSE, exStyle);
    return client;
}
