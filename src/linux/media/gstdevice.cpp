#include "gstdevice.h"

#include "linux/system/filenames.h"

#include "deviceopening.h"
#include "pipeline.h"
#include "preopening.h"

#include <algorithm>
#include <limits>

void PipelineDevice::setAudioSink(const QString &description)
{
    OpeningSettings::current().audioSink = description;
}

void PipelineDevice::setOpenTimeout(std::chrono::milliseconds timeout)
{
    OpeningSettings::current().openTimeout = timeout;
}

void PipelineDevice::setSlowMediumTimeout(std::chrono::milliseconds timeout)
{
    OpeningSettings::current().slowMediumTimeout = timeout;
}

std::shared_ptr<PreOpening> PipelineDevice::openAhead(const QString &path)
{
    return std::make_shared<PreOpening>(path, OpeningSettings::current().audioSink);
}

PipelineDevice::PipelineDevice() = default;
PipelineDevice::~PipelineDevice() = default;

bool PipelineDevice::open(const std::string &path, const std::function<void()> &waitingLong)
{
    pipeline_.reset();
    path_ = qtText(path);
    error_ = {};
    failure_.reset();
    endOfStream_ = false;
    state_ = MediaState::Stopped;
    lastPositionMs_ = durationMs_ = 0;
    videoStreams_ = 0;
    tags_ = {};
    return load(waitingLong);
}

// Opens path_ anew; on failure nothing is held. A restart keeps the length
// found before when the new pipeline tells none.
bool PipelineDevice::load(const std::function<void()> &waitingLong)
{
    std::optional<OpenedFile> opened = openFile(path_, volume_, waitingLong, error_);
    if (!opened)
        return false;
    pipeline_ = std::make_unique<Pipeline>(std::move(opened->pipeline));
    if (opened->durationMs)
        durationMs_ = *opened->durationMs;
    if (durationMs_ == 0)
        durationMs_ = clampToFile(opened->estimatedDurationMs.value_or(0));
    videoStreams_ = opened->videoStreams;
    tags_ = std::move(opened->tags);
    audioOutputStale_ = true;
    return true;
}

// A device halted by a playback error answers every command with that
// error until it plays again.
void PipelineDevice::beginCommand()
{
    error_ = failure_.value_or(MediaError{});
    drainBus();
}

void PipelineDevice::setVolume(double volume)
{
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (pipeline_)
        pipeline_->setVolume(volume_);
}

void PipelineDevice::drainBus()
{
    // A handler may take the pipeline down, and its bus with it.
    while (pipeline_) {
        const MessagePtr message(gst_bus_pop(pipeline_->bus()));
        if (!message)
            break;
        handleMessage(message.get());
    }
}

void PipelineDevice::handleMessage(GstMessage *message)
{
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        onEndOfStream();
        break;
    case GST_MESSAGE_ERROR:
        onError(errorOf(message));
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        queryDuration();
        break;
    default:
        break;
    }
}

// The file stays stopped at its end until something moves it; from now on
// the position is the length exactly, whatever the sinks would report.
void PipelineDevice::onEndOfStream()
{
    endOfStream_ = true;
    state_ = MediaState::Stopped;
    pipeline_->setState(GST_STATE_PAUSED);
}

// Nothing flows after an error, and the messages that follow it only
// repeat it: drop the pipeline at once (silence), keep the position, and
// let the next play build a new pipeline there.
void PipelineDevice::onError(const MediaError &error)
{
    lastPositionMs_ = currentPositionMs();
    failure_ = error_ = error;
    endOfStream_ = false;
    state_ = MediaState::Stopped;
    pipeline_.reset();
}

void PipelineDevice::queryDuration()
{
    if (const std::optional<int32_t> duration = pipeline_->durationMs())
        durationMs_ = *duration;
}

void PipelineDevice::play()
{
    beginCommand();
    if (failure_ && !restartAfterFailure())
        return;
    if (!pipeline_)
        return;
    if (audioOutputStale_ && !renewAudioOutput())
        return;
    if (pipeline_->setState(GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return;
    }
    audioOutputStale_ = false;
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
bool PipelineDevice::renewAudioOutput()
{
    const int32_t position = currentPositionMs();
    if (!pipeline_->reopenAudioSink()) {
        failFromBus();
        return false;
    }
    return flushingSeek(position) && waitForState();
}

// After a playback error: a new pipeline, moved to where the old one failed.
bool PipelineDevice::restartAfterFailure()
{
    error_ = {};
    // The hook of the open was the caller's for that open only: what it
    // refers to may be gone by now.
    if (!load(nullptr)) {
        failure_ = error_;
        return false;
    }
    failure_.reset();
    if (lastPositionMs_ > 0)
        moveTo(lastPositionMs_);
    return error_.code == MediaErrorCode::None;
}

void PipelineDevice::stop()
{
    beginCommand();
    halt();
    state_ = MediaState::Stopped;
}

void PipelineDevice::pause()
{
    beginCommand();
    halt();
    state_ = MediaState::Paused;
}

// PAUSED keeps the position: a later PLAYING goes on from the same buffer.
// Setting PAUSED again on a halted pipeline is not quite a no-op: it can
// nudge the reported position by a millisecond.
void PipelineDevice::halt()
{
    if (!pipeline_ || pipeline_->isHalted())
        return;
    if (pipeline_->setState(GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return;
    }
    waitForState();
}

bool PipelineDevice::waitForState()
{
    const std::chrono::milliseconds timeout = OpeningSettings::current().openTimeout;
    const GstStateChangeReturn result = pipeline_->waitForState(timeout);
    if (result == GST_STATE_CHANGE_FAILURE) {
        failFromBus();
        return false;
    }
    if (result == GST_STATE_CHANGE_ASYNC) {
        fail(MediaErrorCode::StateChangeTimedOut,
             QStringLiteral("Пристрій відтворення не відповів протягом %1 мс.").arg(timeout.count()));
        return false;
    }
    return true;
}

void PipelineDevice::seekTo(int32_t positionMs)
{
    beginCommand();
    moveTo(positionMs);
}

void PipelineDevice::stepBy(int32_t deltaMs)
{
    beginCommand();
    moveTo(clampToFile(int64_t(currentPositionMs()) + deltaMs));
}

int32_t PipelineDevice::clampToFile(int64_t positionMs) const
{
    return ::clampToFile(positionMs, durationMs_);
}

// Halts, then stands at the position. A failed device has no pipeline:
// its next play starts there.
void PipelineDevice::moveTo(int32_t positionMs)
{
    const int32_t target = clampToFile(positionMs);
    state_ = MediaState::Stopped;
    endOfStream_ = false;
    lastPositionMs_ = target;
    if (failure_ || !pipeline_)
        return;
    halt();
    // Messages of the playing before the halt (a late end of stream) must
    // not be taken for results of the seek.
    drainBus();
    if (failure_ || !pipeline_) {
        lastPositionMs_ = target;
        return;
    }
    endOfStream_ = false;
    if (flushingSeek(target))
        waitForState();
}

bool PipelineDevice::flushingSeek(int32_t positionMs)
{
    if (pipeline_->seekTo(positionMs))
        return true;
    fail(MediaErrorCode::SeekFailed, QStringLiteral("Не вдалося перейти до позиції %1 мс.").arg(positionMs));
    return false;
}

int32_t PipelineDevice::positionMs()
{
    beginCommand();
    return currentPositionMs();
}

int32_t PipelineDevice::currentPositionMs()
{
    if (endOfStream_)
        return durationMs_;
    if (failure_ || !pipeline_)
        return lastPositionMs_;
    int64_t nanoseconds = 0;
    if (!pipeline_->queryPosition(nanoseconds, videoStreams_ == 0) || nanoseconds < 0) {
        fail(MediaErrorCode::QueryFailed, QStringLiteral("Не вдалося визначити позицію відтворення."));
        return lastPositionMs_;
    }
    lastPositionMs_ = clampToFile(toMs(nanoseconds));
    return lastPositionMs_;
}

int32_t PipelineDevice::durationMs()
{
    beginCommand();
    return durationMs_;
}

MediaState PipelineDevice::state()
{
    beginCommand();
    return knownState();
}

// A device halted by an error is not settled: its next answer carries the
// error.
bool PipelineDevice::isSettled() const
{
    // Set going: moving until a command finds its end or an error on the
    // bus (both leave Playing). Spares the progress tick two locked lookups.
    if (state_ == MediaState::Playing)
        return false;
    if (failure_ || !pipeline_ || gst_bus_have_pending(pipeline_->bus()))
        return false;
    return endOfStream_ || pipeline_->isHalted();
}

// The reason of a failed state change is an error message on the bus. It
// is handled as any error of the stream (the device fails, and reports it
// until it plays again), and what was queued before it is handled too.
void PipelineDevice::failFromBus()
{
    drainBus();
    if (!failure_)
        error_ = errorOf(static_cast<const GError *>(nullptr));
}

void PipelineDevice::fail(int code, const QString &text)
{
    error_ = {code, stdText(text)};
}

std::unique_ptr<MediaDevice> makeMediaDevice()
{
    return std::make_unique<PipelineDevice>();
}
