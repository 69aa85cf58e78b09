#pragma once
// Owning handles for the GStreamer and GLib objects the player holds, so
// that no early return can skip an unref.

#include <gst/gst.h>

#include <memory>

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstMessageUnref {
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
struct GErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
struct GstTagListUnref {
    void operator()(GstTagList *tags) const { gst_tag_list_unref(tags); }
};
struct GstSampleUnref {
    void operator()(GstSample *sample) const { gst_sample_unref(sample); }
};
struct GCharFree {
    void operator()(gchar *text) const { g_free(text); }
};

// Going down to NULL passes through PAUSED, and a decoder that has just
// failed in the middle of a stream can refuse that step: the bin then
// stops half way and reports a failure, its streaming threads still
// running. Dropping it so would leave them running on a disposed pipeline
// (a later teardown could hang on them). A further try starts from where
// the one before stopped; three have always been enough.
struct GstPipelineRelease {
    void operator()(GstElement *pipeline) const
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (gst_element_set_state(pipeline, GST_STATE_NULL) != GST_STATE_CHANGE_FAILURE)
                break;
        }
        gst_object_unref(pipeline);
    }
};

using ElementPtr = std::unique_ptr<GstElement, GstObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, GstObjectUnref>;
using PadPtr = std::unique_ptr<GstPad, GstObjectUnref>;
using PipelinePtr = std::unique_ptr<GstElement, GstPipelineRelease>;
using MessagePtr = std::unique_ptr<GstMessage, GstMessageUnref>;
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;
using TagListPtr = std::unique_ptr<GstTagList, GstTagListUnref>;
using SamplePtr = std::unique_ptr<GstSample, GstSampleUnref>;
using CharPtr = std::unique_ptr<gchar, GCharFree>;

// An element we own outright: factories hand out floating references,
// which a bin would otherwise take over behind our back.
inline ElementPtr owned(GstElement *element)
{
    return ElementPtr(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}
