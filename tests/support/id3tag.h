#pragma once
// An ID3v2.4 tag as taggers write it in front of an MP3: text frames and
// an attached picture. Shared by the fixture maker and the tests that make
// tracks with pictures of their own.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

namespace id3 {

inline QByteArray syncsafe(quint32 size)
{
    QByteArray bytes(4, '\0');
    for (int i = 3; i >= 0; --i) {
        bytes[i] = char(size & 0x7f);
        size >>= 7;
    }
    return bytes;
}

inline QByteArray frame(const char *id, const QByteArray &body)
{
    return QByteArray(id, 4) + syncsafe(quint32(body.size())) + QByteArray(2, '\0') + body;
}

// Text in UTF-8; several values are separated by a zero byte.
inline QByteArray textFrame(const char *id, const QStringList &values)
{
    return frame(id, QByteArray(1, '\3') + values.join(QChar(u'\0')).toUtf8());
}

// The front cover: Latin-1 description, the MIME type, 3 = front cover,
// an empty description.
inline QByteArray pictureFrame(const QByteArray &mimeType, const QByteArray &picture)
{
    return frame("APIC", QByteArray(1, '\0') + mimeType + QByteArray(1, '\0') + QByteArray(1, '\3')
                             + QByteArray(1, '\0') + picture);
}

inline QByteArray tag(const QByteArray &frames)
{
    return QByteArray("ID3\4\0\0", 6) + syncsafe(quint32(frames.size())) + frames;
}

// A small PNG picture, its colours from `seed`, padded after its end to
// `size` bytes (readers stop at the end): GStreamer takes it for a picture
// of that size.
inline QByteArray paddedPicture(qsizetype size, int seed)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 16, y * 16, (seed * 37) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    png += QByteArray::number(seed);
    if (png.size() < size)
        png += QByteArray(size - png.size(), char(seed));
    return png;
}

} // namespace id3
