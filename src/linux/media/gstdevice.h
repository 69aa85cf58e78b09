#pragma once
// One media file behind one GStreamer pipeline: the player's device on
// Linux. Everything is synchronous and on the caller's thread: the bus is
// read whenever the device is asked something, so an error or the end of
// the stream is noticed by the next command and never thrown from GLib.

#include "playback/mediadevice.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class Pipeline;
class PreOpening;
typedef struct _GstMessage GstMessage;

class PipelineDevice final : public MediaDevice {
public:
    // Audio sink of the pipelines made from now on, as a gst-launch description.
    static void setAudioSink(const QString &description);
    // Longest wait for a file to become ready to play once all of its data
    // has been read (also bounds the wait after a stop or a seek).
    static void setOpenTimeout(std::chrono::milliseconds timeout);
    // Longest wait for a file whose medium is still answering its reads:
    // a disc spinning up, a network share waking.
    static void setSlowMediumTimeout(std::chrono::milliseconds timeout);

    // Begins opening the file on a thread of its own, with the audio sink
    // set now. The next open() of the same name with the same sink takes
    // that pipeline over and waits for the preroll itself, so that every
    // outcome (the errors, the time-out, the length) is the one it would
    // have had alone; an open() of anything else drops it. Whatever was
    // begun and not taken over is gone with the returned handle.
    static std::shared_ptr<PreOpening> openAhead(const QString &path);

    PipelineDevice();
    ~PipelineDevice() override;
    PipelineDevice(const PipelineDevice &) = delete;
    PipelineDevice &operator=(const PipelineDevice &) = delete;

    // What each of these does is said in playback/mediadevice.h; the
    // comments here add what the pipeline makes of it.

    // Stands at its start once prerolled. An error of the file's own
    // preroll fails its open, also one that comes along with the preroll's
    // end.
    bool open(const std::string &path, const std::function<void()> &waitingLong) override;

    void play() override;
    void stop() override;
    void pause() override;
    // Waits until the pipeline stands at the new position.
    void seekTo(int32_t positionMs) override;
    void stepBy(int32_t deltaMs) override;

    int32_t positionMs() override;
    int32_t durationMs() override;
    MediaState state() override;
    MediaState knownState() const override { return endOfStream_ || failure_ ? MediaState::Stopped : state_; }
    int32_t knownDurationMs() const override { return durationMs_; }
    int videoStreams() const override { return videoStreams_; }
    // Found while the file opened.
    const TrackTags &tags() const override { return tags_; }
    // 1 until set.
    void setVolume(double volume) override;
    // Nothing of the media system on its way: no message waits on the bus.
    // Asks the pipeline nothing while it plays.
    bool isSettled() const override;

    // After an error during playback every command reports that error,
    // until play starts again.
    const MediaError &lastError() const override { return error_; }

private:
    void beginCommand();
    void drainBus();
    void handleMessage(GstMessage *message);
    void onEndOfStream();
    void onError(const MediaError &error);

    bool load(const std::function<void()> &waitingLong);
    bool restartAfterFailure();
    bool renewAudioOutput();
    void halt();
    bool waitForState();
    void moveTo(int32_t positionMs);
    bool flushingSeek(int32_t positionMs);
    int32_t clampToFile(int64_t positionMs) const;
    int32_t currentPositionMs();
    void queryDuration();
    void failFromBus();
    void fail(int code, const QString &text);

    QString path_;
    std::unique_ptr<Pipeline> pipeline_;
    MediaError error_;
    // Set by an error during playback: the pipeline is gone, the position
    // frozen, and the next play builds a new one there.
    std::optional<MediaError> failure_;
    MediaState state_ = MediaState::Stopped;
    bool endOfStream_ = false;
    // Prerolled and not played since: the sound server's stream went stale
    // while the file waited.
    bool audioOutputStale_ = false;
    int32_t durationMs_ = 0;
    int32_t lastPositionMs_ = 0;
    int videoStreams_ = 0;
    TrackTags tags_;
    double volume_ = 1.0;
};
