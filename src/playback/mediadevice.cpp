#include "mediadevice.h"

#include "toolkit/filenames.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <unistd.h>

#include <gst/gst.h>

namespace {

struct ObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct MessageUnref {
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};
struct ErrorFree {
    void operator()(GError *error) const { g_error_free(error); }
};
struct TagListUnref {
    void operator()(GstTagList *tags) const { gst_tag_list_unref(tags); }
};
struct CharFree {
    void operator()(gchar *text) const { g_free(text); }
};
using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using MessagePtr = std::unique_ptr<GstMessage, MessageUnref>;
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using CharPtr = std::unique_ptr<gchar, CharFree>;

QString &audioSinkDescription()
{
    static QString description = QStringLiteral("autoaudiosink");
    return description;
}

std::chrono::milliseconds &openTimeout()
{
    static std::chrono::milliseconds timeout{1500};
    return timeout;
}

std::chrono::milliseconds &slowMediumTimeout()
{
    static std::chrono::milliseconds timeout{20000};
    return timeout;
}

// How long an open waits before it tells that it is waiting long.
constexpr std::chrono::milliseconds aMoment{250};

GstClockTime openTimeoutClock()
{
    return GstClockTime(openTimeout().count()) * GST_MSECOND;
}

void initOnce()
{
    static const bool initialized = [] {
        gst_init(nullptr, nullptr);
        return true;
    }();
    (void)initialized;
}

// An element we own outright: factories hand out floating references,
// which a bin would otherwise take over behind our back.
ElementPtr owned(GstElement *element)
{
    return ElementPtr(element ? GST_ELEMENT(gst_object_ref_sink(element)) : nullptr);
}

int32_t toMs(gint64 nanoseconds)
{
    return int32_t(std::clamp<gint64>(nanoseconds / GST_MSECOND, 0, std::numeric_limits<int32_t>::max()));
}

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

MediaError errorFrom(const GError *error)
{
    if (!error || !error->message || !*error->message)
        return {MediaErrorCode::Unknown, QStringLiteral("Unknown error code")};
    return {errorCode(error), QString::fromUtf8(error->message)};
}

MediaError errorFrom(GstMessage *message)
{
    GError *raw = nullptr;
    gst_message_parse_error(message, &raw, nullptr);
    ErrorPtr error(raw);
    return errorFrom(error.get());
}

// A FIFO blocks the file source for good inside the state change, and a
// device is no media file: refuse them before GStreamer sees them. A
// missing path or a folder goes on, and GStreamer names the problem.
bool isRefusedKind(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return false;
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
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
// of a track and each transport command. The program never sets a volume,
// and at its default the element passes the sound through unchanged: ask
// for none. A sink with a volume of its own is used as before.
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

} // namespace

// The byte ranges that the file source has delivered, told by its
// streaming threads, and the moment it had read the whole file. A file
// whose data has all been read and that is still not ready will not get
// ready by waiting; one whose medium is still answering may.
struct ReadProgress {
    using Clock = std::chrono::steady_clock;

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
            allReadAt = Clock::now();
    }

    std::optional<Clock::time_point> whenAllRead()
    {
        const std::lock_guard lock(mutex);
        return allReadAt;
    }

    const guint64 size;
    std::mutex mutex;
    std::map<guint64, guint64> ranges;
    std::optional<Clock::time_point> allReadAt;
};

namespace {

GstPadProbeReturn countRead(GstPad *, GstPadProbeInfo *info, gpointer data)
{
    if (GstBuffer *buffer = GST_PAD_PROBE_INFO_BUFFER(info); buffer && GST_BUFFER_OFFSET_IS_VALID(buffer))
        static_cast<std::shared_ptr<ReadProgress> *>(data)->get()->add(GST_BUFFER_OFFSET(buffer),
                                                                       gst_buffer_get_size(buffer));
    return GST_PAD_PROBE_OK;
}

void releaseProgress(gpointer data)
{
    delete static_cast<std::shared_ptr<ReadProgress> *>(data);
}

// playbin makes its file source while it goes to PAUSED; every buffer that
// the source hands on, pushed or pulled, is a read that has answered.
void watchSource(GstElement *, GstElement *source, gpointer data)
{
    GstPad *pad = gst_element_get_static_pad(source, "src");
    if (!pad)
        return;
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, countRead,
                      new std::shared_ptr<ReadProgress>(*static_cast<std::shared_ptr<ReadProgress> *>(data)),
                      releaseProgress);
    gst_object_unref(pad);
}

void releaseWatch(gpointer data, GClosure *)
{
    releaseProgress(data);
}

} // namespace

void MediaDevice::setAudioSink(const QString &description)
{
    audioSinkDescription() = description;
}

void MediaDevice::setOpenTimeout(std::chrono::milliseconds timeout)
{
    openTimeout() = timeout;
}

void MediaDevice::setSlowMediumTimeout(std::chrono::milliseconds timeout)
{
    slowMediumTimeout() = timeout;
}

// Going down to NULL passes through PAUSED, and a decoder that has just
// failed in the middle of a stream can refuse that step: the bin then
// stops half way and reports a failure, its streaming threads still
// running. Dropping it so would leave them running on a disposed pipeline
// (a later teardown could hang on them). The second try starts from where
// the first one stopped and goes through.
void MediaDevice::PipelineDeleter::operator()(GstElement *pipeline) const
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (gst_element_set_state(pipeline, GST_STATE_NULL) != GST_STATE_CHANGE_FAILURE)
            break;
    }
    gst_object_unref(pipeline);
}

void MediaDevice::BusDeleter::operator()(GstBus *bus) const
{
    gst_object_unref(bus);
}

MediaDevice::MediaDevice() = default;

MediaDevice::~MediaDevice()
{
    teardown();
}

void MediaDevice::teardown()
{
    bus_.reset();
    audioSink_ = nullptr;
    pipeline_.reset();
    reads_.reset();
}

// A file that was not ready in time may still wait in a read of its
// medium, and taking its pipeline down waits for that read to answer:
// a thread of its own waits, so that the caller is not held by a disc
// that does not answer.
void MediaDevice::teardownInBackground()
{
    bus_.reset();
    audioSink_ = nullptr;
    reads_.reset();
    std::thread([pipeline = pipeline_.release()] {
        if (pipeline)
            PipelineDeleter()(pipeline);
    }).detach();
}

bool MediaDevice::open(const QString &path, const std::function<void()> &waitingLong)
{
    teardown();
    waitingLong_ = waitingLong;
    path_ = path;
    error_ = {};
    endOfStream_ = failed_ = false;
    failure_ = {};
    state_ = MediaState::Stopped;
    lastPositionMs_ = durationMs_ = 0;
    videoStreams_ = 0;
    return load();
}

// Builds the pipeline for path_ and waits until it stands prerolled at the
// start; on failure nothing is held.
bool MediaDevice::load()
{
    if (isRefusedKind(encodeFileName(path_))) {
        fail(MediaErrorCode::NotRegularFile, QStringLiteral("«%1» не є звичайним файлом.").arg(path_));
        return false;
    }
    initOnce();
    int change = GST_STATE_CHANGE_FAILURE;
    if (!takeOverBegun(change)) {
        if (!buildPipeline()) {
            teardown();
            return false;
        }
        change = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
    }
    if (!waitUntilPrerolled(change)) {
        if (error_.code == MediaErrorCode::OpenTimedOut)
            teardownInBackground();
        else
            teardown();
        return false;
    }
    queryDuration();
    if (durationMs_ == 0)
        estimateDuration();
    g_object_get(pipeline_.get(), "n-video", &videoStreams_, nullptr);
    unplayed_ = true;
    return true;
}

bool MediaDevice::buildPipeline()
{
    GError *rawError = nullptr;
    CharPtr uri(fileUri(encodeFileName(path_), &rawError));
    if (!uri) {
        error_ = errorFrom(ErrorPtr(rawError).get());
        return false;
    }
    ElementPtr audioSink = owned(gst_parse_bin_from_description(
        audioSinkDescription().toUtf8().constData(), TRUE, &rawError));
    ErrorPtr sinkError(rawError);
    // The video sink is a fakesink so that a file with pictures never opens
    // a window; playbin still counts its video streams.
    ElementPtr videoSink = owned(gst_element_factory_make("fakesink", nullptr));
    ElementPtr playbin = owned(gst_element_factory_make("playbin", nullptr));
    if (!audioSink) {
        fail(MediaErrorCode::MissingElement, errorFrom(sinkError.get()).text);
        return false;
    }
    if (!videoSink || !playbin) {
        fail(MediaErrorCode::MissingElement, QStringLiteral("Потрібні елементи GStreamer playbin і fakesink."));
        return false;
    }
    g_object_set(videoSink.get(), "sync", TRUE, nullptr);
    g_object_set(playbin.get(), "uri", uri.get(), "audio-sink", audioSink.get(),
                 "video-sink", videoSink.get(), nullptr);
    dropSoftwareVolume(playbin.get());
    audioSink_ = audioSink.get();
    pipeline_.reset(playbin.release());
    bus_.reset(gst_element_get_bus(pipeline_.get()));
    watchReads();
    return true;
}

void MediaDevice::watchReads()
{
    struct stat info {};
    if (::stat(encodeFileName(path_).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    reads_ = std::make_shared<ReadProgress>(guint64(info.st_size));
    g_signal_connect_data(pipeline_.get(), "source-setup", G_CALLBACK(watchSource),
                          new std::shared_ptr<ReadProgress>(reads_), releaseWatch, GConnectFlags(0));
}

// The opening begun by beginOpening(), while the handle lives.
static MediaDevice::Opening *&begunOpening()
{
    static MediaDevice::Opening *opening = nullptr;
    return opening;
}

std::unique_ptr<MediaDevice::Opening> MediaDevice::beginOpening(const QString &path)
{
    auto opening = std::make_unique<Opening>(path, audioSinkDescription());
    begunOpening() = opening.get();
    return opening;
}

MediaDevice::Opening::Opening(const QString &path, const QString &sink)
    : path_(path), sink_(sink)
{
    worker_ = std::thread([this] {
        initOnce();
        // What open() refuses is never begun: a FIFO would block here for good.
        if (isRefusedKind(encodeFileName(path_)))
            return;
        device_.path_ = path_;
        if (!device_.buildPipeline()) {
            device_.teardown();
            return;
        }
        stateChange_ = gst_element_set_state(device_.pipeline_.get(), GST_STATE_PAUSED);
        begun_ = true;
    });
}

MediaDevice::Opening::~Opening()
{
    finish();
    if (begunOpening() == this)
        begunOpening() = nullptr;
}

void MediaDevice::Opening::finish()
{
    if (worker_.joinable())
        worker_.join();
}

// Takes over the pipeline begun for this very file and sink, if any; a
// begun opening of anything else is dropped, since nothing will take it.
bool MediaDevice::takeOverBegun(int &stateChange)
{
    Opening *opening = begunOpening();
    if (!opening)
        return false;
    begunOpening() = nullptr;
    opening->finish();
    const bool same = opening->begun_ && opening->path_ == path_ && opening->sink_ == audioSinkDescription();
    if (!same) {
        opening->device_.teardown();
        return false;
    }
    pipeline_ = std::move(opening->device_.pipeline_);
    bus_ = std::move(opening->device_.bus_);
    audioSink_ = std::exchange(opening->device_.audioSink_, nullptr);
    reads_ = std::move(opening->device_.reads_);
    stateChange = opening->stateChange_;
    return true;
}

bool MediaDevice::waitUntilPrerolled(int stateChange)
{
    const auto change = GstStateChangeReturn(stateChange);
    if (change == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return false;
    }
    if (change == GST_STATE_CHANGE_ASYNC && !waitForPreroll())
        return false;
    return !takeQueuedError();
}

// Waits for the end of the preroll or an error. A file whose data has all
// been read gets the open time-out from that moment; while the medium is
// still answering reads (a disc spinning up) the wait goes on, up to the
// slow medium's time-out.
bool MediaDevice::waitForPreroll()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    bool toldWaiting = false;
    for (;;) {
        MessagePtr message(gst_bus_timed_pop_filtered(
            bus_.get(), 20 * GST_MSECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            error_ = errorFrom(message.get());
            return false;
        }
        if (message)
            return true;
        const auto now = Clock::now();
        if (!toldWaiting && now - start >= aMoment) {
            toldWaiting = true;
            if (waitingLong_)
                waitingLong_();
        }
        const std::optional<Clock::time_point> allRead = reads_ ? reads_->whenAllRead() : start;
        std::optional<std::chrono::milliseconds> expired;
        if (allRead && now - std::max(*allRead, start) >= openTimeout())
            expired = openTimeout();
        else if (now - start >= slowMediumTimeout())
            expired = slowMediumTimeout();
        if (expired) {
            fail(MediaErrorCode::OpenTimedOut,
                 QStringLiteral("Файл «%1» не був готовий до відтворення протягом %2 мс.")
                     .arg(path_)
                     .arg(expired->count()));
            return false;
        }
    }
}

// An error posted along with the end of the preroll is this file's own:
// it fails this open rather than the commands that follow. Nothing else
// queued by then matters: the length is asked afresh.
bool MediaDevice::takeQueuedError()
{
    while (MessagePtr message{gst_bus_pop(bus_.get())}) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            error_ = errorFrom(message.get());
            return true;
        }
    }
    return false;
}

// A device halted by a playback error answers every command with that
// error until it plays again.
void MediaDevice::beginCommand()
{
    error_ = failed_ ? failure_ : MediaError{};
    drainBus();
}

void MediaDevice::drainBus()
{
    // A handler may tear the pipeline down, and its bus with it.
    while (bus_) {
        MessagePtr message(gst_bus_pop(bus_.get()));
        if (!message)
            break;
        handleMessage(message.get());
    }
}

void MediaDevice::handleMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        onEndOfStream();
        break;
    case GST_MESSAGE_ERROR:
        onError(message);
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        onDurationChanged();
        break;
    default:
        break;
    }
}

// The file stays stopped at its end until something moves it; from now on
// the position is the length exactly, whatever the sinks would report.
void MediaDevice::onEndOfStream()
{
    endOfStream_ = true;
    state_ = MediaState::Stopped;
    gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
}

// Nothing flows after an error, and the messages that follow it only
// repeat it: drop the pipeline at once (silence), keep the position, and
// let the next play build a new pipeline there.
void MediaDevice::onError(GstMessage *message)
{
    lastPositionMs_ = currentPositionMs();
    failure_ = error_ = errorFrom(message);
    failed_ = true;
    endOfStream_ = false;
    state_ = MediaState::Stopped;
    teardown();
}

void MediaDevice::onDurationChanged()
{
    queryDuration();
}

void MediaDevice::queryDuration()
{
    gint64 nanoseconds = 0;
    if (gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &nanoseconds) && nanoseconds >= 0)
        durationMs_ = toMs(nanoseconds);
}

// An MP3 without a Xing or Info header tells its length only after some
// seconds of playing, when the parser has counted enough frames and
// estimates it from the size and the bit rate. Make that same estimate
// now, so that the length (and the step size made from it) is there
// right after the open. The size is that of the stream, as the parser
// sees it: without the tags before it, where a cover picture alone can be
// a megabyte.
void MediaDevice::estimateDuration()
{
    GstTagList *rawTags = nullptr;
    g_signal_emit_by_name(pipeline_.get(), "get-audio-tags", 0, &rawTags);
    std::unique_ptr<GstTagList, TagListUnref> tags(rawTags);
    guint bitsPerSecond = 0;
    if (!tags || (!gst_tag_list_get_uint(tags.get(), GST_TAG_NOMINAL_BITRATE, &bitsPerSecond)
                  && !gst_tag_list_get_uint(tags.get(), GST_TAG_BITRATE, &bitsPerSecond)))
        return;
    gint64 bytes = 0;
    if (bitsPerSecond == 0 || !gst_element_query_duration(pipeline_.get(), GST_FORMAT_BYTES, &bytes) || bytes <= 0)
        return;
    durationMs_ = clampToFile(bytes * 8 * 1000 / bitsPerSecond);
}

void MediaDevice::play()
{
    beginCommand();
    if (failed_ && !restart())
        return;
    if (!pipeline_)
        return;
    if (unplayed_ && !renewAudioOutput())
        return;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return;
    }
    unplayed_ = false;
    state_ = MediaState::Playing;
}

// The sound server's stream (pulsesink) is opened by the preroll and stays
// corked while the file waits: played then, its first sound is heard as
// many seconds late as it waited, and the position stands still meanwhile
// (another clock or a flushing seek does not help; a pipeline that has
// played resumes at once). So the first play takes the audio sink alone
// down to READY, which closes the stale stream, and back; a flushing seek
// to where the file stood makes it preroll afresh, within milliseconds.
// The rest of the pipeline stays as it was: the file stays open, so the
// length, the position and the data are those the open found.
bool MediaDevice::renewAudioOutput()
{
    const int32_t position = currentPositionMs();
    GstElement *rawSink = nullptr;
    g_object_get(pipeline_.get(), "audio-sink", &rawSink, nullptr);
    const ElementPtr audioSink(rawSink);
    if (!audioSink)
        return true;
    if (gst_element_set_state(audioSink.get(), GST_STATE_READY) == GST_STATE_CHANGE_FAILURE
        || !gst_element_sync_state_with_parent(audioSink.get())) {
        failFromBus();
        return false;
    }
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME, flags, gint64(position) * GST_MSECOND)) {
        fail(MediaErrorCode::SeekFailed, QStringLiteral("Не вдалося перейти до позиції %1 мс.").arg(position));
        return false;
    }
    return waitForState();
}

// After a playback error: a new pipeline, moved to where the old one failed.
bool MediaDevice::restart()
{
    error_ = {};
    if (!load()) {
        failure_ = error_;
        return false;
    }
    failed_ = false;
    if (lastPositionMs_ > 0)
        seekInternal(lastPositionMs_);
    return error_.code == MediaErrorCode::None;
}

void MediaDevice::stop()
{
    beginCommand();
    halt();
    state_ = MediaState::Stopped;
}

void MediaDevice::pause()
{
    beginCommand();
    halt();
    state_ = MediaState::Paused;
}

// PAUSED keeps the position: a later PLAYING goes on from the same buffer.
void MediaDevice::halt()
{
    if (!pipeline_)
        return;
    // Setting PAUSED again on a halted pipeline is not quite a no-op: it
    // can nudge the reported position by a millisecond.
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_.get(), &current, &pending, 0);
    if (current == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING)
        return;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return;
    }
    waitForState();
}

bool MediaDevice::waitForState()
{
    const GstStateChangeReturn result =
        gst_element_get_state(pipeline_.get(), nullptr, nullptr, openTimeoutClock());
    if (result == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return false;
    }
    if (result == GST_STATE_CHANGE_ASYNC) {
        fail(MediaErrorCode::StateChangeTimedOut,
             QStringLiteral("Пристрій відтворення не відповів протягом %1 мс.").arg(openTimeout().count()));
        return false;
    }
    return true;
}

void MediaDevice::seekTo(int32_t position_ms)
{
    beginCommand();
    seekInternal(position_ms);
}

void MediaDevice::stepBy(int32_t delta_ms)
{
    beginCommand();
    seekInternal(clampToFile(gint64(currentPositionMs()) + delta_ms));
}

int32_t MediaDevice::clampToFile(int64_t position_ms) const
{
    const int64_t end = durationMs_ > 0 ? durationMs_ : std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp<int64_t>(position_ms, 0, end));
}

void MediaDevice::seekInternal(int32_t position_ms)
{
    const int32_t target = clampToFile(position_ms);
    state_ = MediaState::Stopped;
    endOfStream_ = false;
    lastPositionMs_ = target;
    // A failed device has no pipeline: the next play starts at the target.
    if (failed_ || !pipeline_)
        return;
    halt();
    // Messages of the playing before the halt (a late end of stream) must
    // not be taken for results of the seek.
    drainBus();
    if (failed_) {
        lastPositionMs_ = target;
        return;
    }
    endOfStream_ = false;
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek_simple(pipeline_.get(), GST_FORMAT_TIME, flags, gint64(target) * GST_MSECOND)) {
        fail(MediaErrorCode::SeekFailed, QStringLiteral("Не вдалося перейти до позиції %1 мс.").arg(target));
        return;
    }
    waitForState();
}

int32_t MediaDevice::positionMs()
{
    beginCommand();
    return currentPositionMs();
}

int32_t MediaDevice::currentPositionMs()
{
    if (endOfStream_)
        return durationMs_;
    if (failed_ || !pipeline_)
        return lastPositionMs_;
    int64_t nanoseconds = 0;
    if (!queryPosition(nanoseconds) || nanoseconds < 0) {
        fail(MediaErrorCode::QueryFailed, QStringLiteral("Не вдалося визначити позицію відтворення."));
        return lastPositionMs_;
    }
    lastPositionMs_ = clampToFile(toMs(nanoseconds));
    return lastPositionMs_;
}

int32_t MediaDevice::durationMs()
{
    beginCommand();
    return durationMs_;
}

MediaState MediaDevice::state()
{
    beginCommand();
    return endOfStream_ || failed_ ? MediaState::Stopped : state_;
}

// A device halted by an error is not settled: its next answer carries the
// error. PAUSED is looked up without waiting, and only a finished change
// counts: one under way may still move the position.
bool MediaDevice::isSettled() const
{
    // Set going: moving until a command finds its end or an error on the
    // bus (both leave Playing). Spares the progress tick two locked lookups.
    if (state_ == MediaState::Playing)
        return false;
    if (failed_ || !pipeline_ || !bus_ || gst_bus_have_pending(bus_.get()))
        return false;
    if (endOfStream_)
        return true;
    GstState current = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(pipeline_.get(), &current, &pending, 0) != GST_STATE_CHANGE_SUCCESS)
        return false;
    return current == GST_STATE_PAUSED && pending == GST_STATE_VOID_PENDING;
}

// The pipeline answers with the furthest position of its sinks, and with
// sound alone there is one: ask it directly, without the walk through the
// bins around it, which costs the progress tick most of its time. Pictures
// bring a second sink, and a sink that cannot answer leaves it to the
// pipeline.
bool MediaDevice::queryPosition(int64_t &nanoseconds) const
{
    gint64 answer = 0;
    const bool answered = (videoStreams_ == 0 && audioSink_
                           && gst_element_query_position(audioSink_, GST_FORMAT_TIME, &answer))
                          || gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &answer);
    nanoseconds = answer;
    return answered;
}

// The reason of a failed state change is an error message on the bus.
void MediaDevice::failFromBus()
{
    MessagePtr message;
    if (bus_)
        message.reset(gst_bus_pop_filtered(bus_.get(), GST_MESSAGE_ERROR));
    error_ = message ? errorFrom(message.get()) : errorFrom(static_cast<const GError *>(nullptr));
}

void MediaDevice::fail(int code, const QString &text)
{
    error_ = {code, text};
}
