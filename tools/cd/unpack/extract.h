// Unpacks one stream of the disc (a ustar archive compressed with xz) into
// a folder, and takes nothing from it that could reach outside: only plain
// files and folders, each name a plain relative path, nothing written over
// or through what is there, within fixed bounds of size and count.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Bounds {
    std::uint64_t bytesLeft = std::uint64_t(1) << 30; // all streams together
    int entriesLeft = 20000;
};

struct FolderTime {
    std::string path;
    std::int64_t mtime;
};

// `folder` is a descriptor of the folder unpacked into. Folders' times are
// added to `folderTimes`, to be set once everything is in them.
bool extractStream(const std::string &stream, int folder, Bounds &bounds, std::vector<FolderTime> &folderTimes,
                   std::string &error);

// Sets each folder's time (the files' are set as they are written), so that
// a cache keyed by a folder's time (fontconfig's) holds from start to start.
void setFolderTimes(int folder, const std::vector<FolderTime> &folderTimes);

// The whole of a small xz-compressed file, at most `limit` bytes of it.
bool readXzFile(const std::string &path, std::size_t limit, std::string &text, std::string &error);
