/*
 * Turns a GStreamer tag list into a TrackTags by copying, so the result does not depend on the
 * list's lifetime. trackTagsOf reads each field on its own: a tag that is absent or unusable
 * leaves its field as it was, and the others still arrive. A picture is chosen first, and only
 * then checked for size and copied.
 */
#include "tagreading.h"

#include "gsthandles.h"

#include <QStringList>
#include <climits>
#include <string>
#include <vector>

namespace {

std::string tagText(const GstTagList *tags, const char *tag)
{
    gchar *raw = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &raw))
        return {};
    const CharPtr text(raw);
    return QString::fromUtf8(text.get()).trimmed().toStdString();
}

// Read value by value, since gst_tag_list_get_string would merge several artists into one string.
// Names are trimmed, and blanks and repeats dropped in order of first appearance: " A", "B", "A"
// gives A, B.
std::vector<std::string> artistsOf(const GstTagList *tags)
{
    QStringList artists;
    const guint count = gst_tag_list_get_tag_size(tags, GST_TAG_ARTIST);
    for (guint i = 0; i < count; ++i) {
        // Borrowed from the list, so not freed here, unlike the copy in tagText.
        const gchar *artist = nullptr;
        if (gst_tag_list_peek_string_index(tags, GST_TAG_ARTIST, i, &artist) && artist) {
            const QString name = QString::fromUtf8(artist).trimmed();
            if (!name.isEmpty() && !artists.contains(name))
                artists.append(name);
        }
    }
    std::vector<std::string> names;
    for (const QString &name : artists)
        names.push_back(name.toStdString());
    return names;
}

// GstTagImageType's front cover, as the tag readers mark a picture.
constexpr gint frontCover = 1;

bool isFrontCover(GstSample *sample)
{
    const GstStructure *info = gst_sample_get_info(sample);
    const GValue *type = info ? gst_structure_get_value(info, "image-type") : nullptr;
    return type && G_VALUE_HOLDS_ENUM(type) && g_value_get_enum(type) == frontCover;
}

// The front cover when the file names one, else its first picture.
SamplePtr coverOf(const GstTagList *tags)
{
    SamplePtr first;
    for (const char *tag : {GST_TAG_IMAGE, GST_TAG_PREVIEW_IMAGE}) {
        const guint count = gst_tag_list_get_tag_size(tags, tag);
        for (guint i = 0; i < count; ++i) {
            GstSample *raw = nullptr;
            if (!gst_tag_list_get_sample_index(tags, tag, i, &raw))
                continue;
            SamplePtr sample(raw);
            // With image types 3 and 1 in that order, the first is kept as the fallback and the
            // second returned.
            if (isFrontCover(sample.get()))
                return sample;
            if (!first)
                first = std::move(sample);
        }
    }
    return first;
}

void readCover(const GstTagList *tags, TrackTags &into)
{
    const SamplePtr sample = coverOf(tags);
    if (!sample)
        return;
    GstBuffer *buffer = gst_sample_get_buffer(sample.get());
    const GstCaps *caps = gst_sample_get_caps(sample.get());
    const GstStructure *format = caps && gst_caps_get_size(caps) > 0 ? gst_caps_get_structure(caps, 0) : nullptr;
    GstMapInfo map;
    // A picture over the limit is left out whole, type included, since part of an image is of no
    // use.
    const bool cover = buffer && gst_buffer_get_size(buffer) <= size_t(TrackTags::largestPicture);
    if (cover && format && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        // Copied with its size, because image bytes may hold zeros, and before the unmap, after
        // which map.data is no longer valid.
        into.picture.assign(reinterpret_cast<const char *>(map.data), map.size);
        into.pictureType = gst_structure_get_name(format);
        gst_buffer_unmap(buffer, &map);
    }
}

} // namespace

TrackTags trackTagsOf(const GstTagList *tags)
{
    TrackTags result;
    result.title = tagText(tags, GST_TAG_TITLE);
    result.artists = artistsOf(tags);
    result.album = tagText(tags, GST_TAG_ALBUM);
    guint number = 0;
    // A number above INT_MAX would turn negative in the cast, 4294967295 into -1, so the field
    // keeps its default.
    if (gst_tag_list_get_uint(tags, GST_TAG_TRACK_NUMBER, &number) && number <= guint(INT_MAX))
        result.trackNumber = int(number);
    readCover(tags, result);
    return result;
}
