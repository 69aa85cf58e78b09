#include "deviceopening.h"

#include "linux/system/filenames.h"
#include "playback/openrefusals.h"
#include "playback/mediadevice.h"

#include "preopening.h"
#include "teardowns.h"

#include <algorithm>

namespace {


// The pipeline opened ahead for this file and sink, or a new one, with
// what its change to PAUSED answered.
std::optional<PreOpening::Begun> begin(const QString &path, double volume, MediaError &error)
{
    const QString &audioSink = OpeningSettings::current().audioSink;
    std::optional<PreOpening::Begun> begun;
    if (PreOpening *ahead = PreOpening::current())
        begun = ahead->take(path, audioSink);
    if (begun) {
        // Its preroll may have passed at the volume it was built with; the
        // first play prerolls afresh (the device's renewal of the output).
        begun->pipeline.setVolume(volume);
        return begun;
    }
    std::optional<Pipeline> built = Pipeline::build(path, audioSink, error);
    if (!built)
        return std::nullopt;
    built->setVolume(volume);
    const GstStateChangeReturn change = built->setState(GST_STATE_PAUSED);
    return PreOpening::Begun{std::move(*built), change};
}

// An error posted along with the end of the preroll is this file's own:
// it fails this open rather than the commands that follow. Nothing else
// queued by then matters: the length is asked afresh.
std::optional<MediaError> queuedError(const Pipeline &pipeline)
{
    while (const MessagePtr message{gst_bus_pop(pipeline.bus())}) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            return errorOf(message.get());
    }
    return std::nullopt;
}

// Waits for the end of the preroll or an error. A file whose data has all
// been read gets the open time-out from that moment; while the medium is
// still answering reads (a disc spinning up) the wait goes on, up to the
// slow medium's time-out. Nothing once it stands prerolled.
std::optional<MediaError> waitForPreroll(const Pipeline &pipeline, const QString &path,
                                         const std::function<void()> &waitingLong)
{
    const OpeningSettings &settings = OpeningSettings::current();
    const auto start = Pipeline::Clock::now();
    bool toldWaiting = false;
    for (;;) {
        const MessagePtr message(gst_bus_timed_pop_filtered(
            pipeline.bus(), 20 * GST_MSECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR)
            return errorOf(message.get());
        if (message)
            return std::nullopt;
        const auto now = Pipeline::Clock::now();
        if (!toldWaiting && now - start >= MediaDevice::Moment) {
            toldWaiting = true;
            if (waitingLong)
                waitingLong();
        }
        const std::optional<Pipeline::Clock::time_point> allRead = pipeline.whenAllRead(start);
        std::optional<std::chrono::milliseconds> expired;
        if (allRead && now - std::max(*allRead, start) >= settings.openTimeout)
            expired = settings.openTimeout;
        else if (now - start >= settings.slowMediumTimeout)
            expired = settings.slowMediumTimeout;
        if (expired)
            return notReadyInTime(stdText(path), *expired);
    }
}

// Why the pipeline does not stand prerolled; nothing once it does.
// `change`: what GStreamer answered to the change to PAUSED.
std::optional<MediaError> prerollFailure(const Pipeline &pipeline, GstStateChangeReturn change, const QString &path,
                                         const std::function<void()> &waitingLong)
{
    if (change == GST_STATE_CHANGE_FAILURE) {
        if (std::optional<MediaError> error = queuedError(pipeline))
            return error;
        return errorOf(static_cast<const GError *>(nullptr));
    }
    if (change == GST_STATE_CHANGE_ASYNC) {
        if (std::optional<MediaError> error = waitForPreroll(pipeline, path, waitingLong))
            return error;
    }
    return queuedError(pipeline);
}

OpenedFile opened(Pipeline pipeline)
{
    const std::optional<int32_t> duration = pipeline.durationMs();
    std::optional<int32_t> estimated;
    if (duration.value_or(0) == 0)
        estimated = pipeline.estimatedDurationMs();
    const int videoStreams = pipeline.videoStreams();
    TrackTags tags = pipeline.tags();
    return OpenedFile{std::move(pipeline), duration, estimated, videoStreams, std::move(tags)};
}

} // namespace

OpeningSettings &OpeningSettings::current()
{
    static OpeningSettings settings;
    return settings;
}

std::optional<OpenedFile> openFile(const QString &path, double volume, const std::function<void()> &waitingLong,
                                   MediaError &error)
{
    if (Pipeline::isRefusedKind(path)) {
        error = notRegularFile(stdText(path));
        return std::nullopt;
    }
    initMedia();
    std::optional<PreOpening::Begun> begun = begin(path, volume, error);
    if (!begun)
        return std::nullopt;
    if (std::optional<MediaError> failure = prerollFailure(begun->pipeline, begun->change, path, waitingLong)) {
        error = std::move(*failure);
        // A read of the medium that has not answered would hold the
        // teardown until it does.
        if (error.code == MediaErrorCode::OpenTimedOut)
            Teardowns::instance().add(std::move(begun->pipeline));
        return std::nullopt;
    }
    return opened(std::move(begun->pipeline));
}
