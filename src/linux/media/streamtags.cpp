#include "streamtags.h"

#include "gsthandles.h"

namespace {

// Enough for a mixer's line, far below what any sound server accepts.
constexpr glong longestText = 200;

// The tag's text as valid UTF-8, cut after `longestText` characters.
CharPtr shortText(const GstTagList *tags, const char *tag)
{
    gchar *raw = nullptr;
    if (!gst_tag_list_get_string(tags, tag, &raw))
        return {};
    const CharPtr text(raw);
    CharPtr valid(g_utf8_make_valid(text.get(), -1));
    if (g_utf8_strlen(valid.get(), -1) <= longestText)
        return valid;
    return CharPtr(g_utf8_substring(valid.get(), 0, longestText));
}

GstTagList *shortTags(const GstTagList *tags)
{
    GstTagList *kept = gst_tag_list_new_empty();
    gst_tag_list_set_scope(kept, gst_tag_list_get_scope(tags));
    for (const char *tag : {GST_TAG_TITLE, GST_TAG_ARTIST})
        if (const CharPtr text = shortText(tags, tag))
            gst_tag_list_add(kept, GST_TAG_MERGE_REPLACE, tag, text.get(), nullptr);
    return kept;
}

// Runs in the streaming thread; the event taken in is replaced.
GstPadProbeReturn replaceTags(GstPad *, GstPadProbeInfo *info, gpointer)
{
    GstEvent *event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || GST_EVENT_TYPE(event) != GST_EVENT_TAG)
        return GST_PAD_PROBE_OK;
    GstTagList *tags = nullptr;
    gst_event_parse_tag(event, &tags);
    GST_PAD_PROBE_INFO_DATA(info) = gst_event_new_tag(shortTags(tags));
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

} // namespace

void tellOnlyShortTags(GstElement *audioSink)
{
    const PadPtr pad(gst_element_get_static_pad(audioSink, "sink"));
    if (pad)
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, replaceTags, nullptr, nullptr);
}
