// The track folder's entries on a POSIX file system. Names are handed on
// as the very bytes the file system holds, so that a name that is not
// valid UTF-8 still opens the same file again.
#include "playback/foldersearch.h"
#include "playback/trackfolder.h"

#include <dirent.h>

#include <memory>

char pathSeparator()
{
    return '/';
}

namespace {
struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};
}

std::vector<std::string> folderEntries(const std::string &folder)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return {};
    std::vector<std::string> names;
    while (const dirent *entry = readdir(dir.get()))
        names.emplace_back(entry->d_name);
    return names;
}
