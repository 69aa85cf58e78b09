/*
 * Reads the folder in one pass, keeping each match as decoded name and raw bytes, sorts on both,
 * and returns the decoded names alone.
 */
#include "foldersearch.h"

#include "platform/filenames.h"

#include <dirent.h>
#include <strings.h>

#include <cstring>

#include <algorithm>
#include <memory>

namespace {
struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

bool isTrackName(const char *name)
{
    const size_t length = std::strlen(name);
    // The length test keeps the pointer from starting before the name; ".mp3" itself, 4 long,
    // passes.
    return length >= 4 && strcasecmp(name + length - 4, ".mp3") == 0;
}
}

QStringList findTracks(const QString &folder)
{
    std::unique_ptr<DIR, DirCloser> dir(opendir(encodeFileName(folder).constData()));
    if (!dir)
        return {};
    std::vector<std::pair<QString, QByteArray>> found;
    while (const dirent *entry = readdir(dir.get())) {
        if (isTrackName(entry->d_name)) {
            // Copied, since the next readdir may overwrite the entry.
            QByteArray raw(entry->d_name);
            found.emplace_back(decodeFileName(raw), raw);
        }
    }
    std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) {
        const int byName = QString::compare(a.first, b.first, Qt::CaseInsensitive);
        // "A.mp3" and "a.mp3" tie by name; their bytes (0x41 before 0x61) decide, so readdir's
        // order never shows.
        return byName != 0 ? byName < 0 : a.second < b.second;
    });
    QStringList names;
    names.reserve(int(found.size()));
    for (auto &[name, raw] : found)
        names.append(std::move(name));
    return names;
}
