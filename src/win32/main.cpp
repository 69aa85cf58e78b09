// The program's entry: the common controls (version 6, which the
// manifest asks for), the window classes, then the main block.
#include "window.h"
#include "app/project1.h"

#include <commctrl.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    registerWindowClasses();
    return Project1();
}
