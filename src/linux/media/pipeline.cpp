#include "pipeline.h"

#include "audiooutput.h"
#include "streamtags.h"
#include "linux/system/filenames.h"
#include "tagreading.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

void initMedia()
{
    static const bool initialized = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)initialized;
}

int32_t toMs(gint64 nanoseconds)
{
    return int32_t(std::clamp<gint64>(nanoseconds / GST_MSECOND, 0, std::numeric_limits<int32_t>::max()));
}

namespace {

// GStreamer's codes start at 1 in each domain; keep the domains apart.
int errorCode(const GError *error)
{
    if (error->domain == GST_CORE_ERROR)
        return 100 + error->code;
    if (error->domain == GST_LIBRARY_ERROR)
        return 200 + error->code;
    if (error->domain == GST_RESOURCE_ERROR)
        return 300 + error->code;
    if (error->domain == GST_STREAM_ERROR)
        return 400 + error->code;
    return error->code > 0 && error->code < 100 ? error->code : MediaErrorCode::Unknown;
}

} // namespace

MediaError errorOf(const GError *error)
{
    if (!error || !error->message || !*error->message)
        return {MediaErrorCode::Unknown, "Unknown error code"};
    return {errorCode(error), error->message};
}

MediaError errorOf(GstMessage *message)
{
    GError *raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    const ErrorPtr error(raw);
    return errorOf(error.get());
}

// The byte ranges that the file source has delivered, told by its
// streaming threads, and the moment it had read the whole file. A file
// whose data has all been read and that is still not ready will not get
// ready by waiting; one whose medium is still answering may.
struct ReadProgress {
    explicit ReadProgress(guint64 fileSize) : size(fileSize) {}

    void add(guint64 offset, guint64 length)
    {
        const std::lock_guard lock(mutex);
        guint64 begin = offset;
        guint64 end = offset + length;
        auto next = ranges.upper_bound(begin);
        if (next != ranges.begin() && std::prev(next)->second >= begin)
            --next;
        while (next != ranges.end() && next->first <= end) {
            begin = std::min(begin, next->first);
            end = std::max(end, next->second);
            next = ranges.erase(next);
        }
        ranges.emplace(begin, end);
        if (!allReadAt && ranges.begin()->first == 0 && ranges.begin()->second >= size)
            allReadAt = Pipeline::Clock::now();
    }

    std::optional<Pipeline::Clock::time_point> whenAllRead()
    {
        const std::lock_guard lock(mutex);
        return allReadAt;
    }

    const guint64 size;
    std::mutex mutex;
    std::map<guint64, guint64> ranges;
    std::optional<Pipeline::Clock::time_point> allReadAt;
};

namespace {

using ProgressHandle = std::shared_ptr<ReadProgress>;

GstPadProbeReturn countRead(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    if (GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && GST_BUFFER_OFFSET_IS_VALID(buffer))
        static_cast<ProgressHandle *>(data)->get()->add(GST_BUFFER_OFFSET(buffer), gst_buffer_get_size(buffer));
    return GST_PAD_PROBE_OK;
}

void releaseProgress(gpointer data)
{
    delete static_cast<ProgressHandle *>(data);
}

void releaseWatch(gpointer data, GClosure *)
{
    releaseProgress(data);
}

// playbin makes its file source while it goes to PAUSED; every buffer that
// the source hands on, pushed or pulled, is a read that has answered.
void watchSource(GstElement *, GstElement *source, gpointer data)
{
    const PadPtr pad(gst_element_get_static_pad(source, "src"));
    if (pad)
        gst_pad_add_probe(pad.get(), GST_PAD_PROBE_TYPE_BUFFER, countRead,
                          new ProgressHandle(*static_cast<ProgressHandle *>(data)), releaseProgress);
}

// The URI of a file name as the kernel resolves it now. GLib and GStreamer
// make a relative name absolute from $PWD when it names the current
// directory, and then drop ".." as text: with $PWD through a symbolic link,
// "../Lumetra/x.mp3" would become the link's sibling, another folder than
// the one the folder search read. A removed current directory has no name
// at all, and GLib takes "/" instead. So the directory is taken from the
// kernel (getcwd, or /proc/self/cwd, which is the directory itself, removed
// or not), and ".." is left for the kernel to follow.
gchar *fileUri(const QByteArray &path, GError **error)
{
    if (g_path_is_absolute(path.constData()))
        return g_filename_to_uri(path.constData(), nullptr, error);
    char current[PATH_MAX];
    QByteArray absolute = ::getcwd(current, sizeof current) ? QByteArray(current) : QByteArray("/proc/self/cwd");
    if (!absolute.endsWith('/'))
        absolute += '/';
    return g_filename_to_uri(QByteArray(absolute + path).constData(), nullptr, error);
}

// playsink (GStreamer 1.22) never frees the software volume element it
// puts before a sink without a volume of its own: one element and its two
// pads stay behind for every file opened, so memory grew with each choice
// of a track and each transport command. Ask for none: the playback volume
// is a volume element of the program's own in the audio sink's bin (see
// Pipeline::build), which goes with the pipeline.
void dropSoftwareVolume(GstElement *playbin)
{
    GParamSpec *spec = g_object_class_find_property(G_OBJECT_GET_CLASS(playbin), "flags");
    if (!spec || !G_IS_PARAM_SPEC_FLAGS(spec))
        return;
    const GFlagsValue *soft = g_flags_get_value_by_nick(G_PARAM_SPEC_FLAGS(spec)->flags_class, "soft-volume");
    if (!soft)
        return;
    guint flags = 0;
    g_object_get(playbin, "flags", &flags, nullptr);
    g_object_set(playbin, "flags", flags & ~soft->value, nullptr);
}

GstClockTime clockTime(std::chrono::milliseconds span)
{
    return GstClockTime(span.count()) * GST_MSECOND;
}

} // namespace

Pipeline::~Pipeline() = default;

bool Pipeline::isRefusedKind(const QString &path)
{
    struct stat info {};
    if (::stat(encodeFileName(path).constData(), &info) != 0)
        return false;
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

std::optional<Pipeline> Pipeline::build(const QString &path, const QString &audioSink, MediaError &error)
{
    GError *rawError = nullptr;
    const CharPtr uri(fileUri(encodeFileName(path), &rawError));
    if (!uri) {
        error = errorOf(ErrorPtr(rawError).get());
        return std::nullopt;
    }
    // The volume goes before the sink, whichever sink it is, so that a
    // volume set by the desktop sounds alike everywhere; at 1 it passes
    // the sound through untouched.
    const QByteArray output = audioSink.isEmpty() ? desktopAudioOutput() : audioSink.toUtf8();
    const QByteArray sinkDescription = "volume name=playback-volume ! " + output;
    ElementPtr sink = owned(gst_parse_bin_from_description(sinkDescription.constData(), TRUE, &rawError));
    const ErrorPtr sinkError(rawError);
    // The video sink is a fakesink so that a file with pictures never opens
    // a window; playbin still counts its video streams.
    const ElementPtr videoSink = owned(gst_element_factory_make("fakesink", nullptr));
    ElementPtr playbin = owned(gst_element_factory_make("playbin", nullptr));
    if (!sink) {
        error = {MediaErrorCode::MissingElement, errorOf(sinkError.get()).text};
        return std::nullopt;
    }
    if (!videoSink || !playbin) {
        error = {MediaErrorCode::MissingElement, "Потрібні елементи GStreamer playbin і fakesink."};
        return std::nullopt;
    }
    g_object_set(videoSink.get(), "sync", TRUE, nullptr);
    g_object_set(playbin.get(), "uri", uri.get(), "audio-sink", sink.get(), "video-sink", videoSink.get(), nullptr);
    dropSoftwareVolume(playbin.get());
    tellOnlyShortTags(sink.get());
    Pipeline pipeline;
    pipeline.audioSink_ = sink.get();
    const ElementPtr volume(gst_bin_get_by_name(GST_BIN(sink.get()), "playback-volume"));
    pipeline.volume_ = volume.get();
    pipeline.playbin_.reset(playbin.release());
    pipeline.bus_.reset(gst_element_get_bus(pipeline.playbin_.get()));
    pipeline.watchReads(path);
    return pipeline;
}

void Pipeline::watchReads(const QString &path)
{
    struct stat info {};
    if (::stat(encodeFileName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    reads_ = std::make_shared<ReadProgress>(guint64(info.st_size));
    g_signal_connect_data(playbin_.get(), "source-setup", G_CALLBACK(watchSource), new ProgressHandle(reads_),
                          releaseWatch, GConnectFlags(0));
}

std::optional<Pipeline::Clock::time_point> Pipeline::whenAllRead(Clock::time_point start) const
{
    return reads_ ? reads_->whenAllRead() : start;
}

GstStateChangeReturn Pipeline::setState(GstState state) const
{
    return gst_element_set_state(playbin_.get(), state);
}

GstStateChangeReturn Pipeline::waitForState(std::chrono::milliseconds timeout) const
{
    return gst_element_get_state(playbin_.get(), nullptr, nullptr, clockTime(timeout));
}

// Looked up without waiting: only a finished change counts, since one
// under way may still move the position.
bool Pipeline::isHalted() const
{
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(playbin_.get(), &current, &pending, 0) != GST_STATE_CHANGE_SUCCESS)
        return false;
    return current == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING;
}

bool Pipeline::seekTo(int32_t positionMs) const
{
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    return gst_element_seek_simple(playbin_.get(), GST_FORMAT_TIME, flags, gint64(positionMs) * GST_MSECOND);
}

bool Pipeline::reopenAudioSink() const
{
    GstElement *rawSink = nullptr;
    g_object_get(playbin_.get(), "audio-sink", &rawSink, nullptr);
    const ElementPtr sink(rawSink);
    if (!sink)
        return true;
    return gst_element_set_state(sink.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE
           && gst_element_sync_state_with_parent(sink.get());
}

// The pipeline answers with the furthest position of its sinks, and with
// sound alone there is one: ask it directly, without the walk through the
// bins around it, which costs the progress tick most of its time. Pictures
// bring a second sink, and a sink that cannot answer leaves it to the
// pipeline.
bool Pipeline::queryPosition(int64_t &nanoseconds, bool soundOnly) const
{
    gint64 answer = 0;
    const bool answered = (soundOnly && audioSink_ && gst_element_query_position(audioSink_, GST_FORMAT_TIME, &answer))
                          || gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &answer);
    nanoseconds = answer;
    return answered;
}

std::optional<int32_t> Pipeline::durationMs() const
{
    gint64 nanoseconds = 0;
    if (gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &nanoseconds) && nanoseconds >= 0)
        return toMs(nanoseconds);
    return std::nullopt;
}

// An MP3 without a Xing or Info header tells its length only after some
// seconds of playing, when the parser has counted enough frames and
// estimates it from the size and the bit rate. The size is that of the
// stream, as the parser sees it: without the tags before it, where a
// cover picture alone can be a megabyte.
std::optional<int32_t> Pipeline::estimatedDurationMs() const
{
    GstTagList *rawTags = nullptr;
    g_signal_emit_by_name(playbin_.get(), "get-audio-tags", 0, &rawTags);
    const TagListPtr tags(rawTags);
    guint bitsPerSecond = 0;
    if (!tags || (!gst_tag_list_get_uint(tags.get(), GST_TAG_NOMINAL_BITRATE, &bitsPerSecond)
                  && !gst_tag_list_get_uint(tags.get(), GST_TAG_BITRATE, &bitsPerSecond)))
        return std::nullopt;
    gint64 bytes = 0;
    if (bitsPerSecond == 0 || !gst_element_query_duration(playbin_.get(), GST_FORMAT_BYTES, &bytes) || bytes <= 0)
        return std::nullopt;
    return int32_t(std::min<gint64>(bytes * 8 * 1000 / bitsPerSecond, std::numeric_limits<int32_t>::max()));
}

int Pipeline::videoStreams() const
{
    int streams = 0;
    g_object_get(playbin_.get(), "n-video", &streams, nullptr);
    return streams;
}

TrackTags Pipeline::tags() const
{
    GstTagList *rawTags = nullptr;
    g_signal_emit_by_name(playbin_.get(), "get-audio-tags", 0, &rawTags);
    const TagListPtr tags(rawTags);
    return tags ? trackTagsOf(tags.get()) : TrackTags();
}

void Pipeline::setVolume(double volume) const
{
    if (volume_)
        g_object_set(volume_, "volume", std::clamp(volume, 0.0, 1.0), nullptr);
}
