#pragma once
// One media file behind one GStreamer playbin: the only code that talks to
// GStreamer. Everything is synchronous and on the caller's thread: the bus
// is read whenever the device is asked something, so an error or the end
// of the stream is noticed by the next command and never thrown from GLib.

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

// Codes of our own failures; GStreamer's own codes stay below 1000.
namespace MediaErrorCode {
constexpr int None = 0;
constexpr int NotRegularFile = 1001;
constexpr int OpenTimedOut = 1002;
constexpr int Unknown = 1003;
constexpr int QueryFailed = 1004;
constexpr int SeekFailed = 1005;
constexpr int StateChangeTimedOut = 1006;
constexpr int MissingElement = 1007;
constexpr int NoDevice = 1008;
}

struct MediaError {
    int code = MediaErrorCode::None;
    QString text;
};

enum class MediaState { Stopped, Playing, Paused };

struct ReadProgress;

class MediaDevice {
public:
    // Audio sink of the pipelines made from now on, as a gst-launch description.
    static void setAudioSink(const QString &description);
    // Longest wait for a file to become ready to play once all of its data
    // has been read (also bounds the wait after a stop or a seek).
    static void setOpenTimeout(std::chrono::milliseconds timeout);
    // Longest wait for a file whose medium is still answering its reads:
    // a disc spinning up, a network share waking.
    static void setSlowMediumTimeout(std::chrono::milliseconds timeout);

    class Opening;
    // Begins opening the file on a thread of its own: GStreamer's start, the
    // pipeline and its preroll, while the caller goes on with other work.
    // The next open() of the same name with the same sink takes that
    // pipeline over and waits for the preroll itself, so that every outcome
    // (the errors, the time-out, the length) is the one it would have had
    // alone; an open() of anything else drops it. Whatever was begun and
    // not taken over is gone with the returned handle.
    static std::unique_ptr<Opening> beginOpening(const QString &path);

    MediaDevice();
    ~MediaDevice();
    MediaDevice(const MediaDevice &) = delete;
    MediaDevice &operator=(const MediaDevice &) = delete;

    // Opens the file and waits until it stands prerolled at its start.
    // On failure the reason is in lastError() and nothing is held. An
    // error of the file's own preroll fails its open, also one that comes
    // along with the preroll's end. `waitingLong` is called once when the
    // wait has lasted longer than a moment.
    bool open(const QString &path, const std::function<void()> &waitingLong = {});

    // Plays on from where the file stands and returns at once.
    void play();
    // Halts where it is; stop() and pause() differ only in the state they report.
    void stop();
    void pause();
    // Halts, then moves to the position (clamped to the file) and waits there.
    void seekTo(int32_t position_ms);
    void stepBy(int32_t delta_ms);

    int32_t positionMs();
    int32_t durationMs();
    MediaState state();
    int videoStreams() const { return videoStreams_; }
    // True while nothing can change the position or the length until the
    // next command: the file stands halted or at its end, and no message
    // waits on the bus. Asks the media layer nothing.
    bool isSettled() const;

    // Outcome of the most recent command. After an error during playback
    // every command reports that error, until play starts again.
    const MediaError &lastError() const { return error_; }

private:
    struct PipelineDeleter {
        void operator()(GstElement *pipeline) const;
    };
    struct BusDeleter {
        void operator()(GstBus *bus) const;
    };

    void beginCommand();
    void drainBus();
    void handleMessage(GstMessage *message);
    void onEndOfStream();
    void onError(GstMessage *message);
    void onDurationChanged();

    bool load();
    bool buildPipeline();
    void watchReads();
    bool takeOverBegun(int &stateChange);
    bool waitUntilPrerolled(int stateChange);
    bool waitForPreroll();
    bool takeQueuedError();
    bool restart();
    bool renewAudioOutput();
    void halt();
    bool waitForState();
    void seekInternal(int32_t position_ms);
    int32_t clampToFile(int64_t position_ms) const;
    int32_t currentPositionMs();
    bool queryPosition(int64_t &nanoseconds) const;
    void queryDuration();
    void estimateDuration();
    void failFromBus();
    void fail(int code, const QString &text);
    void teardown();
    void teardownInBackground();

    QString path_;
    std::unique_ptr<GstElement, PipelineDeleter> pipeline_;
    std::unique_ptr<GstBus, BusDeleter> bus_;
    MediaError error_;
    MediaError failure_;
    MediaState state_ = MediaState::Stopped;
    bool endOfStream_ = false;
    // Set by an error during playback: the pipeline is gone, the position
    // frozen, and the next play builds a new one there.
    bool failed_ = false;
    // Prerolled and not played since: the sound server's stream is stale.
    bool unplayed_ = false;
    int32_t durationMs_ = 0;
    int32_t lastPositionMs_ = 0;
    int videoStreams_ = 0;
    // What the file source has read so far, told by its streaming threads.
    std::shared_ptr<ReadProgress> reads_;
    std::function<void()> waitingLong_;
    // The audio sink inside pipeline_, which holds it; gone with it.
    GstElement *audioSink_ = nullptr;
};

// What beginOpening() started: the thread until it has begun the preroll,
// then the device that holds the prerolling pipeline.
class MediaDevice::Opening {
public:
    Opening(const QString &path, const QString &sink);
    ~Opening();
    Opening(const Opening &) = delete;
    Opening &operator=(const Opening &) = delete;

private:
    friend class MediaDevice;
    // Waits for the thread; then the device is this thread's to take.
    void finish();

    const QString path_;
    const QString sink_;
    MediaDevice device_;
    int stateChange_ = 0;
    bool begun_ = false;
    std::thread worker_;
};
