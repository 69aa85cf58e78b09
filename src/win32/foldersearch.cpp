// The track folder search over the system's file search. The pattern
// *.mp3 also matches the short 8.3 name of a longer one ("x.mp3x" may be
// "X~1.MP3"), so each long name is checked again.
#include "playback/foldersearch.h"
#include "playback/trackfolder.h"

#include "text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace {
bool isTrackName(const std::wstring &name)
{
    if (name.size() < 4)
        return false;
    const wchar_t *extension = name.c_str() + name.size() - 4;
    return extension[0] == L'.' && std::towlower(extension[1]) == L'm' && std::towlower(extension[2]) == L'p'
           && extension[3] == L'3';
}

std::wstring lowered(std::wstring text)
{
    if (!text.empty())
        CharLowerBuffW(text.data(), DWORD(text.size()));
    return text;
}

struct Found {
    std::wstring key;
    std::string name;
};
} // namespace

char pathSeparator()
{
    return '\\';
}

std::vector<std::string> findTracks(const std::string &folder)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((widen(folder) + L"\\*.mp3").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    std::vector<Found> found;
    do {
        const std::wstring name = entry.cFileName;
        if (isTrackName(name))
            found.push_back({lowered(name), narrow(name)});
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    // Letter case folded to small letters, as the other platforms order
    // them; names equal but for case in the order of their bytes.
    std::sort(found.begin(), found.end(), [](const Found &a, const Found &b) {
        return a.key != b.key ? a.key < b.key : a.name < b.name;
    });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (Found &track : found)
        names.push_back(std::move(track.name));
    return names;
}
