// The program's entry: the common controls (version 6, which the
// manifest asks for), the window classes, then the main block with the
// desktop's services.
#include "desktop.h"
#include "window.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    registerWindowClasses();
    WindowsDesktop desktop;
    return Project1(&desktop);
}
