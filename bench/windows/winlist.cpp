// How soon the Windows program's track list is filled and the window
// answers, run under Wine beside the program (bench/winlist_bench.sh):
// starts Lumetra.exe, notes when its main window is shown, then asks its
// list box for its count until every track of the folder is there, each
// question bounded, and prints the two times. Then the window is closed.
//
//   winlist.exe PROGRAM FOLDER TRACKS
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

HWND findChildOfClass(HWND parent, const wchar_t *className)
{
    struct Search {
        const wchar_t *className;
        HWND found;
    } search{className, nullptr};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto &search = *reinterpret_cast<Search *>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            if (_wcsicmp(name, search.className) != 0)
                return TRUE;
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The program's main window once it is shown: its one form that no other
// form owns (the info window is made hidden at start).
HWND shownMainWindow(DWORD processId)
{
    struct Search {
        DWORD processId;
        HWND found;
    } search{processId, nullptr};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto &search = *reinterpret_cast<Search *>(data);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != search.processId || wcscmp(name, L"LumetraForm") != 0 || GetWindow(window, GW_OWNER)
                || !IsWindowVisible(window))
                return TRUE;
            search.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: winlist.exe PROGRAM FOLDER TRACKS\n");
        return 2;
    }
    const long tracks = std::wcstol(argv[3], nullptr, 10);
    std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    const Clock::time_point started = Clock::now();
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, argv[2], &startup, &process)) {
        std::fprintf(stderr, "cannot start the program (error %lu)\n", GetLastError());
        return 1;
    }
    HWND form = nullptr;
    while (!form && secondsSince(started) < 60) {
        form = shownMainWindow(process.dwProcessId);
        if (!form)
            Sleep(1);
    }
    if (!form) {
        std::fprintf(stderr, "no window within 60 s\n");
        TerminateProcess(process.hProcess, 1);
        return 1;
    }
    const Clock::time_point shown = Clock::now();
    const HWND list = findChildOfClass(form, L"ListBox");
    DWORD_PTR count = 0;
    double longestWait = 0;
    while (list && long(count) < tracks && secondsSince(shown) < 120) {
        const Clock::time_point asked = Clock::now();
        if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_NORMAL, 100, &count))
            count = 0;
        longestWait = std::max(longestWait, secondsSince(asked));
    }
    const double listed = secondsSince(shown);
    // Listed, the window goes on answering at once.
    const Clock::time_point asked = Clock::now();
    DWORD_PTR ignored = 0;
    const bool answered = SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored) != 0;
    const double answer = secondsSince(asked);
    std::printf("%ld tracks: window shown %.3f s after the start; %lu listed and answering %.3f s after it "
                "(the longest unanswered question %.3f s); then an answer in %.4f s%s\n",
                tracks, std::chrono::duration<double>(shown - started).count(), static_cast<unsigned long>(count),
                listed, longestWait, answer, answered ? "" : " (none)");
    std::fflush(stdout);
    PostMessageW(form, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return long(count) == tracks && answered ? 0 : 1;
}
