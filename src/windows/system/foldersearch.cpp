// The track folder's entries over the system's file search. The pattern
// *.mp3 also matches the short 8.3 name of a longer one ("x.mp3x" may be
// "X~1.MP3"): the long names it gives are checked again by the search.
#include "playback/foldersearch.h"
#include "playback/trackfolder.h"

#include "text.h"

#include <windows.h>

char pathSeparator()
{
    return '\\';
}

std::vector<std::string> folderEntries(const std::string &folder)
{
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW((widen(folder) + L"\\*.mp3").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return {};
    std::vector<std::string> names;
    do {
        names.push_back(narrow(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}
