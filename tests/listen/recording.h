#pragma once
// What a listener hears from a PulseAudio sink: its monitor recorded by
// parec and read as it comes, while a silent stream keeps the sink
// rendering (a null sink renders only while something plays into it), so
// that a sample's place in the recording is a time on the steady clock.

#include <QMap>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <sys/types.h>

using SteadyTime = std::chrono::steady_clock::time_point;

// "At once": the longest a sound may take to follow the click, key or
// command that starts it, or to end after the one that stops it, the 20 ms
// blocks in which the sink renders included. 1 s, 1.5 s in the sanitizer build (see
// tests/listen/CMakeLists.txt). It lies between the working case and the
// faults: the working case took up to 0.39 s under CI's load (two tests a
// core, the sanitizer build beside them; bench_sound prints the figures),
// while the faults these checks catch leave a sound 3.5 s late or more (a
// stale stream heard only after as long as the track had stood, Play after
// Stop silent for as long as the track had played) or never let it come
// or end.
constexpr auto atOnce = std::chrono::milliseconds(LUMETRA_AT_ONCE_MS);
// How much longer than `atOnce` an awaited sound is looked for, so that a
// sound that comes late is told from one that never comes.
constexpr auto lateBy = std::chrono::seconds(3);

class SoundRecording {
public:
    static constexpr int rate = 44100;

    SoundRecording() = default;
    ~SoundRecording();
    SoundRecording(const SoundRecording &) = delete;
    SoundRecording &operator=(const SoundRecording &) = delete;

    // Starts recording the default sink of the server the environment
    // names and returns once the recording's first second has passed; false
    // (with the reason in error()) when the tools cannot run.
    bool start();
    void stop();
    QString error() const { return error_; }

    // The first moment at or after `from` where the sound is louder than
    // a whisper, if any before `until` (or the end of what was taken in).
    std::optional<SteadyTime> firstSoundAfter(SteadyTime from, std::optional<SteadyTime> until = {}) const;
    // Whether anything louder than a whisper sounds between the two times.
    bool soundBetween(SteadyTime from, SteadyTime until) const;
    // The frequency of the tone that sounds for `span` from `at`, in Hz,
    // from its zero crossings; 0 for silence.
    double frequencyAt(SteadyTime at, std::chrono::milliseconds span = std::chrono::milliseconds(100)) const;
    // The first moment at or after `from`, before `until`, from which a
    // tone of `hz` (within 30 Hz) sounds for at least 160 ms.
    std::optional<SteadyTime> firstToneAfter(SteadyTime from, double hz, SteadyTime until) const;
    // The sound's root mean square level between the two times (0 to 32767).
    double levelBetween(SteadyTime from, SteadyTime until) const;
    // The time up to which sound has been taken in.
    SteadyTime recordedUntil() const;
    // Waits until sound has been taken in up to `until` (the recording
    // lags the clock by a block or two); a failure after `timeout` is the
    // current test's.
    void waitUntilRecorded(SteadyTime until,
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) const;
    // Waits until a sound starts at or after `from` (the start-up sound of a
    // program started then) and then ends: half a second of silence has
    // been taken in after it. Each within 15 s; a failure is the current
    // test's, and tells what sounded last and how far the recording lags
    // the clock. Each look decides on what it read itself: the recording
    // grows while it is read, and in bursts on a loaded machine.
    void waitForSoundToEnd(SteadyTime from) const;
    // Waits until a tone of `hz` is heard after `from`, and returns when it
    // began; nothing once the recording has passed `until` without it. Each
    // look decides on what it read itself, and the wait ends as soon as the
    // tone is there. A recording that stops growing for 10 s fails the
    // current test.
    std::optional<SteadyTime> waitForTone(SteadyTime from, double hz, SteadyTime until) const;
    // Fails the current test unless a tone of `hz` is heard within `within`
    // of `from` (looked for `lateBy` longer, to tell late from never), with
    // `what` and what sounded instead in the failure; prints the delay.
    // Returns when it began.
    std::optional<SteadyTime> expectTone(SteadyTime from, double hz, const QString &what,
                                         std::chrono::milliseconds within = atOnce) const;
    // Fails the current test unless the tone that sounded last before
    // `silencedAt`, in a track whose second n sounds at firstHz + n * stepHz,
    // goes on within `within` of `from`: or the next second's, where less of
    // that second was left than a tone takes to be recognised. A track that
    // starts again from its beginning fails it too.
    void expectResumed(SteadyTime silencedAt, SteadyTime from, double firstHz, double stepHz,
                       std::chrono::milliseconds within = atOnce) const;
    // Fails the current test when anything sounds from `atOnce` after
    // `from` until `until`, with `what` (what stopped the sound) in the
    // failure; waits until that much has been recorded.
    void expectQuietAfter(SteadyTime from, SteadyTime until, const QString &what) const;

private:
    void readLoop(int fd);
    // Index of the sample heard at `at`, clamped to what was taken in.
    qsizetype indexAt(SteadyTime at) const;
    SteadyTime timeOf(qsizetype index) const;
    bool loud(qsizetype begin, qsizetype end) const;

    pid_t parec_ = -1;
    pid_t keeper_ = -1;
    std::thread reader_;
    mutable std::mutex mutex_;
    std::vector<int16_t> samples_;
    // Earliest possible steady-clock time of sample 0: every read shows
    // that its last sample existed by the time it arrived.
    std::chrono::nanoseconds firstSample_ = std::chrono::nanoseconds::max();
    QString error_;
};

// The properties (media.name, media.title...) that the sound server the
// environment names holds for the playback streams of process `pid`, as
// pactl lists them; empty when it has none.
QMap<QString, QString> streamProperties(qint64 pid);
