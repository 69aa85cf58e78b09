#pragma once
// One media file behind one device of the Windows media control interface
// (MCI), driven through mciSendCommandW and its parameter blocks, where a
// file name is data and never read as command words. MCI chooses the
// device from the file's extension: waveaudio for WAV, mpegvideo (a
// digital-video device) for MP3.
//
// The caller waits for every command, which MCI runs on a thread of the
// program's MCI commands (mcithread.h), so that an open that lasts is told
// to the caller while it lasts. A play asks for the completion
// notice, MM_MCINOTIFY, which MCI posts to a message-only window of the
// device's own; the program's message loop delivers it, and every command
// and query of the device first takes what is waiting for it.
//
// The device keeps where the file stands while it does not play, and each
// play starts from there (MCI_FROM): no command leans on what a driver
// makes of its position after a halt, a move or the end. Wine's mpegvideo,
// for one, cannot seek to a position, reads the play's starting point
// after the end, and loses count of its position once a paused play has
// been resumed (MCI_RESUME).

#include "playback/mediadevice.h"

#include <cstdint>
#include <memory>

class MciDevice final : public MediaDevice {
public:
    MciDevice();
    ~MciDevice() override;
    MciDevice(const MciDevice &) = delete;
    MciDevice &operator=(const MciDevice &) = delete;

    bool open(const std::string &path, const std::function<void()> &waitingLong) override;
    void play() override;
    void stop() override;
    void pause() override;
    void seekTo(int32_t positionMs) override;
    void stepBy(int32_t deltaMs) override;

    int32_t positionMs() override;
    int32_t durationMs() override;
    MediaState state() override;
    MediaState knownState() const override { return state_; }
    int32_t knownDurationMs() const override { return lengthMs_; }
    int videoStreams() const override { return videoStreams_; }
    // MCI reads no tags: every field stays empty.
    const TrackTags &tags() const override { return tags_; }
    void setVolume(double volume) override;
    bool isSettled() const override { return deviceId_ != 0 && state_ != MediaState::Playing; }

    const MediaError &lastError() const override { return error_; }

private:
    class NoticeWindow;

    bool beginCommand();
    void takeNotices();
    void onNotice(unsigned flags);
    bool send(unsigned message, unsigned long flags, void *parameters);
    bool halt();
    void standStill(MediaState state);
    void moveTo(int64_t positionMs);
    int32_t livePositionMs();
    int32_t clampToFile(int64_t positionMs) const;
    bool readLength();
    void applyVolume();
    void close();

    std::unique_ptr<NoticeWindow> notices_;
    unsigned deviceId_ = 0;
    MediaError error_;
    MediaState state_ = MediaState::Stopped;
    // Played to the end: the position is the length until the file moves.
    bool atEnd_ = false;
    // Where the file stands while it does not play; the next play starts here.
    int32_t standingMs_ = 0;
    // The furthest position read during the current play.
    int32_t playedMs_ = 0;
    int32_t lengthMs_ = 0;
    int videoStreams_ = 0;
    double volume_ = 1.0;
    TrackTags tags_;
};
