#pragma once
// The sound device under the player: one media file, opened, played,
// halted and asked where it stands. Each platform brings its own, and the
// program gets the one it is linked with from makeMediaDevice().
//
// Times are whole milliseconds. A device that has played its file to the
// end stands stopped there, with its position equal to its length, until
// it is played again or moved. Nothing is thrown: every command and query
// leaves its outcome in lastError(), code 0 for success.

#include "mediaerror.h"
#include "tracktags.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>

enum class MediaState { Stopped, Playing, Paused };

class MediaDevice {
public:
    virtual ~MediaDevice() = default;

    // How long an open may wait before the caller is told that it waits
    // long (the busy pointer then shows).
    static constexpr std::chrono::milliseconds Moment{250};

    // Opens the file (a UTF-8 path, relative to the current directory or
    // whole) and waits until it stands at its start. On failure it returns
    // false with the reason in lastError(), and holds nothing.
    // `waitingLong` is called once when the wait has lasted longer than a
    // moment (a disc spinning up), and never after open returns.
    virtual bool open(const std::string &path, const std::function<void()> &waitingLong) = 0;

    // Plays on from where the file stands and returns at once.
    virtual void play() = 0;
    // Halt where the file is; they differ only in the state reported.
    virtual void stop() = 0;
    virtual void pause() = 0;
    // Halts, then moves to the position, clamped to the file.
    virtual void seekTo(int32_t positionMs) = 0;
    // Moves by the distance (negative: back), clamped to the file.
    virtual void stepBy(int32_t deltaMs) = 0;

    virtual int32_t positionMs() = 0;
    virtual int32_t durationMs() = 0;
    virtual MediaState state() = 0;
    // What the last command or query found, without asking anything.
    virtual MediaState knownState() const = 0;
    virtual int32_t knownDurationMs() const = 0;
    // How many picture streams the file has.
    virtual int videoStreams() const = 0;
    // The open file's tags, as far as the device reads them.
    virtual const TrackTags &tags() const = 0;
    // 0 (silence) to 1 (the file's own level), kept for every file opened.
    virtual void setVolume(double volume) = 0;
    // True while nothing can change the position or the length until the
    // next command: the file stands halted or at its end, with nothing of
    // the media system on its way.
    virtual bool isSettled() const = 0;

    // Outcome of the most recent command or query.
    virtual const MediaError &lastError() const = 0;
};

// A position within a file of `lengthMs` (unknown while not above 0): from
// its start to its end.
inline int32_t clampToFile(int64_t positionMs, int32_t lengthMs)
{
    const int64_t end = lengthMs > 0 ? lengthMs : std::numeric_limits<int32_t>::max();
    return int32_t(std::clamp<int64_t>(positionMs, 0, end));
}

// The platform's device, defined by the media layer the program links.
std::unique_ptr<MediaDevice> makeMediaDevice();
