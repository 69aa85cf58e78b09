// The start-up sound: the system's own where it has one, otherwise the
// one beside the program.
#include "playback/startupsound.h"

#include "modulepath.h"
#include "text.h"

#include <windows.h>

namespace {
std::wstring withSeparator(std::wstring folder)
{
    if (!folder.empty() && folder.back() != L'\\')
        folder += L'\\';
    return folder;
}

std::wstring windowsFolder()
{
    // Asked without a buffer, Windows returns the size including the terminating null; the second
    // call returns the length without it, so resize drops the spare character.
    const UINT length = GetWindowsDirectoryW(nullptr, 0);
    if (length == 0)
        return {};
    std::wstring folder(length, L'\0');
    folder.resize(GetWindowsDirectoryW(folder.data(), length));
    return withSeparator(folder);
}

std::wstring programFolder()
{
    const std::wstring path = modulePath(nullptr);
    // The last backslash is kept: "C:\A\b.exe" gives "C:\A\". Where there is none, npos + 1 wraps
    // to 0 and the folder is empty.
    return path.substr(0, path.find_last_of(L'\\') + 1);
}
} // namespace

std::string platformStartupSoundPath()
{
    const std::wstring systems = windowsFolder() + L"Media\\Windows Vista Start.wav";
    if (GetFileAttributesW(systems.c_str()) != INVALID_FILE_ATTRIBUTES)
        return narrow(systems);
    return narrow(programFolder() + L"startup.wav");
}
