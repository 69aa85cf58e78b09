#pragma once
// What a file's own tags say of it, as GStreamer found them while the file
// opened. Every field may be empty: most files carry only some of them.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct TrackTags {
    static constexpr qsizetype largestPicture = 16 * 1024 * 1024;

    QString title;
    QStringList artists;
    QString album;
    int trackNumber = 0;       // 0 when the tags give none
    // The cover picture's bytes as stored in the file, and their type
    // ("image/jpeg", "image/png"...); empty when it carries none, or only
    // one larger than largestPicture, which no real cover reaches.
    QByteArray picture;
    QString pictureType;

    bool operator==(const TrackTags &) const = default;
};
