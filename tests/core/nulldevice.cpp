// The null platform's media device, track folder and start-up sound
// (nullplatform.h).
#include "nullplatform.h"

#include "playback/foldersearch.h"
#include "playback/mediadevice.h"
#include "playback/startupsound.h"
#include "playback/trackfolder.h"

#include <algorithm>

namespace {

// Replaces sound, folder listing and the start-up sound's path with plain memory, so the playback
// code runs without a disk or a sound card. The path given to open decides, by its ending alone,
// whether the device counts as open, and each later command checks that. The folder names are one
// shared list: setFolderNames fills it, folderEntries copies it out whatever folder is asked for,
// and reset empties it.
std::vector<std::string> &folderNames()
{
    static std::vector<std::string> names;
    return names;
}

bool endsWith(const std::string &text, const std::string &end)
{
    // The size test must come first: for a text shorter than the ending, the unsigned subtraction
    // would wrap and compare would throw std::out_of_range.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Plays nothing and lets no time pass: the position moves only when the
// device is told to move it.
class NullDevice : public MediaDevice {
public:
    bool open(const std::string &path, const std::function<void()> &) override
    {
        // A failed open still resets state and position, so nothing of the previous file remains;
        // the duration is then 0.
        open_ = !endsWith(path, nullplatform::unreadableSuffix);
        error_ = open_ ? MediaError{} : MediaError{277, "The file cannot be read."};
        state_ = MediaState::Stopped;
        position_ = 0;
        return open_;
    }
    void play() override { command(MediaState::Playing); }
    void stop() override { command(MediaState::Stopped); }
    void pause() override { command(MediaState::Paused); }
    void seekTo(int32_t positionMs) override
    {
        // Seeking while playing leaves the device paused, and so does stepBy, which comes through
        // here; stopped stays stopped.
        command(state_ == MediaState::Playing ? MediaState::Paused : state_);
        position_ = clampToFile(positionMs, durationMs());
    }
    void stepBy(int32_t deltaMs) override { seekTo(position_ + deltaMs); }
    int32_t positionMs() override { return position_; }
    int32_t durationMs() override { return open_ ? nullplatform::trackLengthMs : 0; }
    MediaState state() override { return state_; }
    MediaState knownState() const override { return state_; }
    int32_t knownDurationMs() const override { return open_ ? nullplatform::trackLengthMs : 0; }
    int videoStreams() const override { return 0; }
    const TrackTags &tags() const override { return tags_; }
    void setVolume(double) override {}
    bool isSettled() const override { return state_ != MediaState::Playing; }
    const MediaError &lastError() const override { return error_; }

private:
    void command(MediaState state)
    {
        // Each command replaces the last error: after a failed open, play turns 277 into NoDevice
        // and leaves the state alone.
        error_ = open_ ? MediaError{} : MediaError{MediaErrorCode::NoDevice, "No file is open."};
        if (open_)
            state_ = state;
    }

    bool open_ = false;
    MediaState state_ = MediaState::Stopped;
    int32_t position_ = 0;
    MediaError error_;
    TrackTags tags_;
};

} // namespace

std::unique_ptr<MediaDevice> makeMediaDevice()
{
    return std::make_unique<NullDevice>();
}

char pathSeparator()
{
    return '/';
}

std::vector<std::string> folderEntries(const std::string &)
{
    return folderNames();
}

std::string platformStartupSoundPath()
{
    return "startup.wav";
}

namespace nullplatform {

void setFolderNames(std::vector<std::string> names)
{
    folderNames() = std::move(names);
}

void reset()
{
    folderNames().clear();
    setStartupSoundPath({});
    setWhileBoxOpen({});
}

} // namespace nullplatform
