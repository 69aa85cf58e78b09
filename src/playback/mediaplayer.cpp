#include "mediaplayer.h"

#include "mediadevice.h"
#include "toolkit/busypointer.h"
#include "toolkit/exceptions.h"

#include <algorithm>
#include <cmath>

namespace {

const std::string noDeviceMessage = "No MCI device open";


} // namespace

TMediaPlayer::TMediaPlayer(TWinControl *parent) : TControl(parent)
{
    TabStop = true;
    setBounds({0, 0, 85, 20});
    peer_ = makePeer(*this);
}

// Closing silences whatever still plays.
TMediaPlayer::~TMediaPlayer()
{
    Close();
}

bool TMediaPlayer::deviceOpen() const
{
    return device_ != nullptr;
}

bool TMediaPlayer::isSettled()
{
    return !device_ || keepStillAnswers();
}

void TMediaPlayer::checkOpen() const
{
    if (!device_)
        throw EMCIDeviceError(noDeviceMessage);
}

void TMediaPlayer::setError(int code, const std::string &text)
{
    error_ = code;
    errorMessage_ = text;
    told_ = outcome();
    outcomeStored();
}

// Every command of the device leaves its outcome as the last error.
void TMediaPlayer::storeDeviceError()
{
    setError(device_->lastError().code, device_->lastError().text);
}

TMediaPlayer::Told TMediaPlayer::outcome() const
{
    return {error_, errorMessage_, device_ != nullptr, device_ ? int(device_->knownState()) : -1,
            device_ ? device_->knownDurationMs() : 0};
}

// The progress tick queries ten times a second: observers hear of it only
// when a query finds something new.
void TMediaPlayer::storeQueryOutcome(int code, const std::string &text)
{
    error_ = code;
    errorMessage_ = text;
    const Told now = outcome();
    if (told_ == now)
        return;
    told_ = now;
    outcomeStored();
}

void TMediaPlayer::storeQueryDeviceError()
{
    storeQueryOutcome(device_->lastError().code, device_->lastError().text);
}

namespace {

TMPModes modeOf(MediaState state)
{
    switch (state) {
    case MediaState::Playing:
        return TMPModes::mpPlaying;
    case MediaState::Paused:
        return TMPModes::mpPaused;
    case MediaState::Stopped:
        break;
    }
    return TMPModes::mpStopped;
}

} // namespace

void TMediaPlayer::Loaded()
{
    if (AutoOpen)
        Open();
}

void TMediaPlayer::Open()
{
    still_.reset();
    Close();
    std::unique_ptr<MediaDevice> device = makeMediaDevice();
    device->setVolume(volume_);
    // A disc spinning up keeps the open waiting for seconds.
    BusyPointer busy;
    const bool opened = device->open(FileName, [&busy] { busy.show(); });
    setError(device->lastError().code, device->lastError().text);
    if (!opened)
        throw EMCIDeviceError(errorMessage_);
    device_ = std::move(device);
    stepSize_ = device_->durationMs() / 10;
    hasVideo_ = device_->videoStreams() > 0;
}

const TrackTags &TMediaPlayer::tags() const
{
    static const TrackTags none;
    return device_ ? device_->tags() : none;
}

void TMediaPlayer::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (device_)
        device_->setVolume(volume_);
}

// Tearing a pipeline down does not fail, so the device is always gone after.
void TMediaPlayer::Close()
{
    still_.reset();
    if (!device_)
        return;
    device_.reset();
    setError(0, std::string());
}

void TMediaPlayer::Play()
{
    checkOpen();
    if (AutoRewind && Position() == Length())
        Rewind();
    still_.reset();
    device_->play();
    storeDeviceError();
}

void TMediaPlayer::Stop()
{
    checkOpen();
    still_.reset();
    device_->stop();
    storeDeviceError();
}

// Pauses only what plays and resumes only what it paused: a file halted
// by Stop stays halted.
void TMediaPlayer::Pause()
{
    checkOpen();
    const TMPModes mode = Mode();
    if (mode == TMPModes::mpPlaying) {
        still_.reset();
        device_->pause();
        storeDeviceError();
    } else if (mode == TMPModes::mpPaused) {
        // A resume that fails is followed by Play, as the media system's
        // resume command is: Play rewinds a file that stood at its end
        // before it plays.
        still_.reset();
        device_->play();
        storeDeviceError();
        if (error_ != 0)
            Play();
    }
}

// Stepping moves by whole steps through pictures: a file without them
// stays as it is.
void TMediaPlayer::Step()
{
    checkOpen();
    if (!hasVideo_)
        return;
    if (AutoRewind && Position() == Length())
        Rewind();
    still_.reset();
    device_->stepBy(stepSize_);
    storeDeviceError();
}

void TMediaPlayer::Back()
{
    checkOpen();
    if (!hasVideo_)
        return;
    still_.reset();
    device_->stepBy(-stepSize_);
    storeDeviceError();
}

// Leaves the last error as it was, whatever the seek answers.
void TMediaPlayer::Rewind()
{
    checkOpen();
    still_.reset();
    device_->seekTo(0);
}

void TMediaPlayer::seek(int32_t positionMs)
{
    checkOpen();
    const bool playing = Mode() == TMPModes::mpPlaying;
    still_.reset();
    device_->seekTo(positionMs);
    if (playing && device_->lastError().code == MediaErrorCode::None)
        device_->play();
    storeDeviceError();
}

// The progress tick asks ten times a second; a file that stands still
// answers as it did last time without a query through the pipeline. The
// answers are taken while the device is settled and kept only while it
// stays so and nothing else is asked of it.
bool TMediaPlayer::keepStillAnswers()
{
    if (!device_->isSettled()) {
        still_.reset();
        return false;
    }
    if (still_)
        return true;
    const int32_t position = device_->positionMs();
    const bool positionKnown = device_->lastError().code == MediaErrorCode::None;
    const int32_t length = device_->durationMs();
    if (positionKnown && device_->lastError().code == MediaErrorCode::None && device_->isSettled())
        still_ = StillAnswers{position, length, modeOf(device_->knownState())};
    return bool(still_);
}

int32_t TMediaPlayer::Position()
{
    if (!device_) {
        storeQueryOutcome(MediaErrorCode::NoDevice, noDeviceMessage);
        return 0;
    }
    if (keepStillAnswers()) {
        storeQueryOutcome(MediaErrorCode::None, std::string());
        return still_->position;
    }
    const int32_t position = device_->positionMs();
    storeQueryDeviceError();
    return position;
}

int32_t TMediaPlayer::Length()
{
    checkOpen();
    if (keepStillAnswers()) {
        storeQueryOutcome(MediaErrorCode::None, std::string());
        return still_->length;
    }
    const int32_t length = device_->durationMs();
    storeQueryDeviceError();
    return length;
}

TMPModes TMediaPlayer::Mode()
{
    if (!device_) {
        storeQueryOutcome(MediaErrorCode::NoDevice, noDeviceMessage);
        return TMPModes::mpNotReady;
    }
    if (keepStillAnswers()) {
        storeQueryOutcome(MediaErrorCode::None, std::string());
        return still_->mode;
    }
    const MediaState state = device_->state();
    storeQueryDeviceError();
    return modeOf(state);
}

int TMediaPlayer::observeOutcomes(std::function<void()> observer)
{
    observers_.emplace_back(nextObserver_, std::move(observer));
    return nextObserver_++;
}

void TMediaPlayer::forgetObserver(int id)
{
    std::erase_if(observers_, [id](const auto &entry) { return entry.first == id; });
}

void TMediaPlayer::outcomeStored()
{
    // An observer may forget itself or another while it is told.
    const auto observers = observers_;
    for (const auto &entry : observers) {
        const int id = entry.first;
        if (std::any_of(observers_.begin(), observers_.end(), [id](const auto &e) { return e.first == id; }))
            entry.second();
    }
}
