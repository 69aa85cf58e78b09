/*
 * Turns the manifest's text into the Manifest that main.cpp and hostlibs.h work from.
 * readManifest() reads the whole text, then takes each line as a kind and up to three fields, and
 * checks stream and link paths with plainRelativePath() and sonames with plainName(). A library's
 * own line has to come before the lines that add to it. The first line that does not fit ends the
 * reading, and what was entered before it stays in the caller's Manifest.
 */
#include "manifest.h"

#include "extract.h"

#include <algorithm>

bool plainRelativePath(const std::string &path)
{
    if (path.empty() || path.size() > 1024 || path.front() == '/')
        return false;
    std::size_t begin = 0;
    // The <= gives a trailing slash its last, empty part: "a/" comes round again with begin at 2,
    // its size, and is refused, while "a/b" leaves begin at 4, past its size of 3.
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string part = path.substr(begin, end - begin);
        if (part.empty() || part == "." || part == "..")
            return false;
        begin = end + 1;
    }
    return path.find('\0') == std::string::npos;
}

namespace {

bool plainName(const std::string &name)
{
    return !name.empty() && name.size() < 256 && name.find('/') == std::string::npos && name != "." && name != "..";
}

} // namespace

bool readManifest(const std::string &path, Manifest &manifest, std::string &error)
{
    std::string text;
    if (!readXzFile(path, std::size_t(16) << 20, text, error))
        return false;
    int number = 0;
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        if (number > 200000) {
            error = "the manifest is too long";
            return false;
        }
        std::string fields[4];
        for (std::size_t at = 0, field = 0; at < line.size() && field < 4; ++field) {
            // Where no space is left, find() gives npos and the field runs to the line's end. Two
            // spaces in a row make an empty field, and text after a fourth field is dropped.
            const std::size_t space = std::min(line.find(' ', at), line.size());
            fields[field] = line.substr(at, space - at);
            at = space + 1;
        }
        const std::string &kind = fields[0], &first = fields[1], &second = fields[2], &third = fields[3];
        bool good = true;
        if (kind == "stream") {
            good = plainRelativePath(first);
            manifest.alwaysStreams.push_back(first);
            manifest.streamOrder.push_back(first);
        } else if (kind == "lib") {
            good = plainName(first) && plainRelativePath(second) && (third == "0" || third == "1");
            Library &library = manifest.libraries[first];
            library.stream = second;
            library.hostMayHold = third == "1";
            // Libraries may share a stream; it keeps the place of its first mention, as main.cpp
            // extracts the streams in this order.
            if (std::find(manifest.streamOrder.begin(), manifest.streamOrder.end(), second) == manifest.streamOrder.end())
                manifest.streamOrder.push_back(second);
        } else if (kind == "needs") {
            // "-" stands for the files of the streams that are always read. Another name must
            // already have its "lib" line, or the lookup below would make a library without a
            // stream.
            good = plainName(second) && (first == "-" || manifest.libraries.count(first));
            if (good && first == "-")
                manifest.alwaysNeeds.insert(second);
            else if (good)
                manifest.libraries[first].needs.insert(second);
        } else if (kind == "version" || kind == "symbol" || kind == "provides" || kind == "provides-version") {
            good = manifest.libraries.count(first) && !second.empty();
            Library &library = manifest.libraries[first];
            if (good)
                (kind == "version"    ? library.versions
                 : kind == "symbol"   ? library.symbols
                 : kind == "provides" ? library.provides
                                      : library.providesVersions)
                    .insert(second);
        } else if (kind == "disc") {
            good = plainRelativePath(first);
            manifest.onDisc.push_back(first);
        } else {
            // Blank lines and # lines pass; an unknown kind fails the whole manifest.
            good = kind.empty() || kind[0] == '#';
        }
        if (!good) {
            error = path + ":" + std::to_string(number) + ": not understood";
            return false;
        }
    }
    if (manifest.alwaysStreams.empty()) {
        error = path + " names no stream";
        return false;
    }
    return true;
}
