// The program's entry: the common controls (version 6, which the
// manifest asks for), the window classes, then the main block with the
// desktop's services. The window's thread is a COM apartment, through which
// assistive technology reaches the windows' accessible objects and the
// program reaches the taskbar.
#include "desktop.h"
#include "windows/toolkit/window.h"

#include <commctrl.h>
#include <objbase.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    registerWindowClasses();
    const bool apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    int code = 0;
    {
        WindowsDesktop desktop;
        code = Project1(&desktop);
    }
    if (apartment)
        CoUninitialize();
    return code;
}
