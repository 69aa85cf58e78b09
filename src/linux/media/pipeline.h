#pragma once
// One playbin for one file, with its bus and its audio sink: built from a
// path and an audio sink description, and offering what the device asks
// of GStreamer (states, seeks, queries, the audio output's renewal, the
// reads of the file). It keeps no device state of its own.

#include "gsthandles.h"
#include "playback/mediaerror.h"
#include "playback/tracktags.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

struct ReadProgress;

// GStreamer's start; safe to call from any thread, any number of times.
void initMedia();
// The error that a message or a GError carries, with its code.
MediaError errorOf(GstMessage *message);
MediaError errorOf(const GError *error);

class Pipeline {
public:
    using Clock = std::chrono::steady_clock;

    // A FIFO blocks the file source for good inside the state change, and
    // a device is no media file: the player refuses them before GStreamer
    // sees them. A missing path or a folder goes on, and GStreamer names
    // the problem.
    static bool isRefusedKind(const QString &path);
    // The pipeline for the file, not yet started; nothing when it cannot
    // be built, with the reason in `error`.
    static std::optional<Pipeline> build(const QString &path, const QString &audioSink, MediaError &error);

    Pipeline(Pipeline &&) noexcept = default;
    Pipeline &operator=(Pipeline &&) noexcept = default;
    ~Pipeline();

    GstElement *element() const { return playbin_.get(); }
    GstBus *bus() const { return bus_.get(); }
    GstStateChangeReturn setState(GstState state) const;
    // Waits up to `timeout` for a change under way to finish.
    GstStateChangeReturn waitForState(std::chrono::milliseconds timeout) const;
    // PAUSED, with no change under way.
    bool isHalted() const;
    // A flushing, accurate seek: the pipeline prerolls afresh there.
    bool seekTo(int32_t positionMs) const;
    // Takes the audio sink alone down to READY and back to the pipeline's
    // state, which closes its stream on the sound server.
    bool reopenAudioSink() const;

    bool queryPosition(int64_t &nanoseconds, bool soundOnly) const;
    std::optional<int32_t> durationMs() const;
    // The length of a stream that does not tell it, from its size and its
    // bit rate, as the MP3 parser would estimate it after some seconds.
    std::optional<int32_t> estimatedDurationMs() const;
    int videoStreams() const;
    // The tags met on the way to the sound, read once the file stands
    // prerolled.
    TrackTags tags() const;
    // The playback volume, 0 (silence) to 1 (the sound as the file has it).
    void setVolume(double volume) const;

    // When the file source had read every byte of the file, if it has; a
    // pipeline whose reads are not watched reads as read from the start.
    std::optional<Clock::time_point> whenAllRead(Clock::time_point start) const;

private:
    Pipeline() = default;
    void watchReads(const QString &path);

    PipelinePtr playbin_;
    BusPtr bus_;
    // The audio sink inside playbin_, which holds it; gone with it.
    GstElement *audioSink_ = nullptr;
    // The volume before the sound leaves for the sink, inside audioSink_.
    GstElement *volume_ = nullptr;
    // What the file source has read, told by its streaming threads.
    std::shared_ptr<ReadProgress> reads_;
};

int32_t toMs(gint64 nanoseconds);
