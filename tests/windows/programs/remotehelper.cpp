// A small Windows program of the tests' own that does to Lumetra.exe what
// the desktop does (tst_wine.cpp runs it under Wine, in the same prefix):
//   hold-keys MS       holds the four media keys as hot keys for MS ms, so
//                      that a player started meanwhile is refused them;
//                      prints "held" once it holds them, and exits 0 when
//                      it got all four
//   front MS           shows a window of its own in front for MS ms
//   taskbar-created    sends the player's main window "TaskbarButtonCreated"
//                      as Explorer does once the taskbar button is there
//   thumb ID           a click on thumbnail button ID (WM_COMMAND,
//                      THBN_CLICKED), sent as Explorer sends it
//   appcommand N       sends WM_APPCOMMAND N as the system does for a key;
//                      exits 0 when the player answered TRUE
// It exits 3 when the player's main window is not there.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr UINT thbnClicked = 0x1800; // THBN_CLICKED

// The main window: the program's form that has no owner.
HWND playerWindow()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND window, LPARAM result) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (std::wcscmp(name, L"LumetraForm") != 0 || GetWindow(window, GW_OWNER))
                return TRUE;
            *reinterpret_cast<HWND *>(result) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

void pumpFor(DWORD milliseconds)
{
    const DWORD until = GetTickCount() + milliseconds;
    for (DWORD now = GetTickCount(); int(until - now) > 0; now = GetTickCount()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, until - now, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

int holdKeys(DWORD milliseconds)
{
    const UINT keys[] = {VK_MEDIA_PLAY_PAUSE, VK_MEDIA_STOP, VK_MEDIA_NEXT_TRACK, VK_MEDIA_PREV_TRACK};
    int held = 0;
    for (UINT key : keys)
        held += RegisterHotKey(nullptr, held + 1, 0, key) ? 1 : 0;
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    pumpFor(milliseconds);
    return held == 4 ? 0 : 1;
}

int front(DWORD milliseconds)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"LumetraTestFront";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"In front", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 700,
                                  100, 300, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    SetForegroundWindow(window);
    pumpFor(milliseconds);
    DestroyWindow(window);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2)
        return 2;
    const std::wstring verb = argv[1];
    const unsigned long number = argc > 2 ? std::wcstoul(argv[2], nullptr, 10) : 0;
    if (verb == L"hold-keys")
        return holdKeys(number);
    if (verb == L"front")
        return front(number);
    const HWND player = playerWindow();
    if (!player)
        return 3;
    if (verb == L"taskbar-created") {
        SendMessageW(player, RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0);
        return 0;
    }
    if (verb == L"thumb") {
        SendMessageW(player, WM_COMMAND, MAKEWPARAM(number, thbnClicked), 0);
        return 0;
    }
    if (verb == L"appcommand")
        return SendMessageW(player, WM_APPCOMMAND, WPARAM(player), MAKELPARAM(0, FAPPCOMMAND_KEY | number)) == TRUE
                   ? 0
                   : 1;
    return 2;
}
