#pragma once
// What a file's own tags say of it, as the media layer found them while the
// file opened. Every field may be empty: most files carry only some of them.

#include <cstddef>
#include <string>
#include <vector>

struct TrackTags {
    static constexpr std::size_t largestPicture = 16 * 1024 * 1024;

    std::string title;
    std::vector<std::string> artists;
    std::string album;
    int trackNumber = 0;       // 0 when the tags give none
    // The cover picture's bytes as stored in the file, and their type
    // ("image/jpeg", "image/png"...); empty when it carries none, or only
    // one larger than largestPicture, which no real cover reaches.
    std::string picture;
    std::string pictureType;

    bool operator==(const TrackTags &) const = default;
};
