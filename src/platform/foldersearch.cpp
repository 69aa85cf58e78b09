// The track folder search on a POSIX file system. Names are handed on as
// the very bytes the file system holds, so that a name that is not valid
// UTF-8 still opens the same file again.
#include "playback/foldersearch.h"

#include "filenames.h"

#include <dirent.h>
#include <strings.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

bool isTrackName(const char *name)
{
    const size_t length = std::strlen(name);
    return length >= 4 && strcasecmp(name + length - 4, ".mp3") == 0;
}
}

std::vector<std::string> findTracks(const std::string &folder)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir)
        return {};
    std::vector<std::pair<QString, std::string>> found;
    while (const dirent *entry = readdir(dir.get())) {
        if (isTrackName(entry->d_name)) {
            std::string raw(entry->d_name);
            found.emplace_back(decodeFileName(QByteArray::fromStdString(raw)), std::move(raw));
        }
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        const int byName = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.second < b.second;
    });
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto &[name, raw] : found)
        names.push_back(std::move(raw));
    return names;
}
