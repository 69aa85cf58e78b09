// Opening a file: the settings that bound it, the pipeline built or taken
// over from the opening ahead, and the wait for its preroll.
#include "mediadevice.h"

#include "pipeline.h"
#include "preopening.h"
#include "teardowns.h"

#include <algorithm>

namespace {

QString &audioSinkDescription()
{
    static QString description; // empty: the desktop's output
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

QString notReadyText(const QString &path, std::chrono::milliseconds limit)
{
    return QStringLiteral("Файл «%1» не був готовий до відтворення протягом %2 мс.").arg(path).arg(limit.count());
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

std::chrono::milliseconds MediaDevice::openTimeoutSetting()
{
    return openTimeout();
}

void MediaDevice::setSlowMediumTimeout(std::chrono::milliseconds timeout)
{
    slowMediumTimeout() = timeout;
}

std::shared_ptr<PreOpening> MediaDevice::openAhead(const QString &path)
{
    return std::make_shared<PreOpening>(path, audioSinkDescription());
}

MediaDevice::MediaDevice() = default;
MediaDevice::~MediaDevice() = default;

bool MediaDevice::open(const QString &path, const std::function<void()> &waitingLong)
{
    pipeline_.reset();
    waitingLong_ = waitingLong;
    path_ = path;
    error_ = {};
    failure_.reset();
    endOfStream_ = false;
    state_ = MediaState::Stopped;
    lastPositionMs_ = durationMs_ = 0;
    videoStreams_ = 0;
    tags_ = {};
    const bool loaded = load();
    // The hook is the caller's for this open only: what it refers to may be
    // gone by the time a later play loads the file again.
    waitingLong_ = nullptr;
    return loaded;
}

// Builds the pipeline for path_, or takes over the one opened ahead for
// it, and waits until it stands prerolled at the start; on failure
// nothing is held.
bool MediaDevice::load()
{
    if (Pipeline::isRefusedKind(path_)) {
        fail(MediaErrorCode::NotRegularFile, QStringLiteral("«%1» не є звичайним файлом.").arg(path_));
        return false;
    }
    initMedia();
    GstStateChangeReturn change = GST_STATE_CHANGE_FAILURE;
    std::optional<PreOpening::Begun> begun;
    if (PreOpening *ahead = PreOpening::current())
        begun = ahead->take(path_, audioSinkDescription());
    if (begun) {
        pipeline_ = std::make_unique<Pipeline>(std::move(begun->pipeline));
        // Its preroll may have passed at the volume it was built with; the
        // first play prerolls afresh (renewAudioOutput).
        pipeline_->setVolume(volume_);
        change = begun->change;
    } else {
        std::optional<Pipeline> built = Pipeline::build(path_, audioSinkDescription(), error_);
        if (!built)
            return false;
        pipeline_ = std::make_unique<Pipeline>(std::move(*built));
        pipeline_->setVolume(volume_);
        change = pipeline_->setState(GST_STATE_PAUSED);
    }
    if (!waitUntilPrerolled(change)) {
        // A read of the medium that has not answered would hold the
        // teardown until it does.
        if (error_.code == MediaErrorCode::OpenTimedOut)
            Teardowns::instance().add(std::move(*pipeline_));
        pipeline_.reset();
        return false;
    }
    queryDuration();
    if (durationMs_ == 0)
        durationMs_ = clampToFile(pipeline_->estimatedDurationMs().value_or(0));
    videoStreams_ = pipeline_->videoStreams();
    tags_ = pipeline_->tags();
    audioOutputStale_ = true;
    return true;
}

bool MediaDevice::waitUntilPrerolled(int change)
{
    if (change == GST_STATE_CHANGE_FAILURE) {
        if (!takeQueuedError())
            error_ = errorOf(static_cast<const GError *>(nullptr));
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
    const auto start = Pipeline::Clock::now();
    bool toldWaiting = false;
    for (;;) {
        const MessagePtr message(gst_bus_timed_pop_filtered(
            pipeline_->bus(), 20 * GST_MSECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR)));
        if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            error_ = errorOf(message.get());
            return false;
        }
        if (message)
            return true;
        const auto now = Pipeline::Clock::now();
        if (!toldWaiting && now - start >= aMoment) {
            toldWaiting = true;
            if (waitingLong_)
                waitingLong_();
        }
        const std::optional<Pipeline::Clock::time_point> allRead = pipeline_->whenAllRead(start);
        std::optional<std::chrono::milliseconds> expired;
        if (allRead && now - std::max(*allRead, start) >= openTimeout())
            expired = openTimeout();
        else if (now - start >= slowMediumTimeout())
            expired = slowMediumTimeout();
        if (expired) {
            fail(MediaErrorCode::OpenTimedOut, notReadyText(path_, *expired));
            return false;
        }
    }
}

// An error posted along with the end of the preroll is this file's own:
// it fails this open rather than the commands that follow. Nothing else
// queued by then matters: the length is asked afresh.
bool MediaDevice::takeQueuedError()
{
    while (const MessagePtr message{gst_bus_pop(pipeline_->bus())}) {
        if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
            error_ = errorOf(message.get());
            return true;
        }
    }
    return false;
}

