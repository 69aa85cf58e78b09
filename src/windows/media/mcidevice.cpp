#include "mcidevice.h"

#include "mcithread.h"
#include "windows/system/text.h"
#include "windows/toolkit/window.h"
#include "playback/openrefusals.h"

#include <windows.h>
#include <mmsystem.h>
#include <digitalv.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

MediaError mciError(MCIERROR code)
{
    wchar_t text[MAXERRORLENGTH] = {};
    if (!mciGetErrorStringW(code, text, MAXERRORLENGTH) || !text[0])
        return {int(LOWORD(code)), "Unknown error code"};
    return {int(LOWORD(code)), narrow(text)};
}

// MCI is given whole paths: what a relative one means is then ours to say.
std::wstring fullPath(const std::wstring &path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

// A name the system keeps for a device (AUX, CON, NUL, PRN, COM1-9,
// LPT1-9, with any extension, in any folder, on the systems that reserve
// them so) is that device, not a file: the full path of a file's name
// names it \\.\NAME, and a read of it waits on the device, for ever where
// a serial port sends nothing. (A path given in the device namespace
// itself stays what it is.)
bool namesDevice(const std::wstring &given, const std::wstring &full)
{
    const std::wstring devices = L"\\\\.\\";
    return full.rfind(devices, 0) == 0 && given.rfind(devices, 0) != 0;
}

} // namespace

// The message-only window to which MCI posts the notices of a device's
// plays. It is made on the thread that makes the device, the window's,
// whose message loop delivers them.
class MciDevice::NoticeWindow : public Window {
public:
    explicit NoticeWindow(MciDevice &device) : device_(device)
    {
        create(0, messageWindowClassName, L"", 0, {}, HWND_MESSAGE);
    }

protected:
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != MM_MCINOTIFY)
            return Window::handle(message, wParam, lParam);
        device_.onNotice(unsigned(wParam));
        return 0;
    }

private:
    MciDevice &device_;
};

std::unique_ptr<MediaDevice> makeMediaDevice()
{
    return std::make_unique<MciDevice>();
}

MciDevice::MciDevice() : notices_(std::make_unique<NoticeWindow>(*this)) {}

// Closed before the notices' window goes.
MciDevice::~MciDevice()
{
    close();
}

bool MciDevice::open(const std::string &path, const std::function<void()> &waitingLong)
{
    close();
    error_ = {};
    if (!notices_->hwnd()) {
        error_ = mciError(MCIERR_CREATEWINDOW);
        return false;
    }
    const std::wstring given = widen(path);
    const std::wstring fileName = fullPath(given);
    if (namesDevice(given, fileName)) {
        error_ = notRegularFile(path);
        return false;
    }
    const MciOpening opening = openElement(fileName, waitingLong);
    if (opening.notReady) {
        error_ = notReadyInTime(path, mciOpenBound);
        return false;
    }
    if (opening.refusal != 0) {
        error_ = mciError(opening.refusal);
        return false;
    }
    deviceId_ = opening.deviceId;
    MCI_SET_PARMS format{};
    format.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
    if (!send(MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, &format) || !readLength()) {
        const MediaError failure = error_;
        close();
        error_ = failure;
        return false;
    }
    // A device that cannot tell shows no pictures.
    MCI_GETDEVCAPS_PARMS video{};
    video.dwItem = MCI_GETDEVCAPS_HAS_VIDEO;
    if (mciCommand(deviceId_, MCI_GETDEVCAPS, MCI_GETDEVCAPS_ITEM | MCI_WAIT, &video) == 0
        && LOWORD(video.dwReturn) != 0)
        videoStreams_ = 1;
    applyVolume();
    return true;
}

bool MciDevice::readLength()
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_LENGTH;
    if (!send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status))
        return false;
    lengthMs_ = int32_t(std::min<DWORD_PTR>(status.dwReturn, std::numeric_limits<int32_t>::max()));
    return true;
}

// Closing silences whatever plays; the notices of the file closed go with it.
void MciDevice::close()
{
    if (deviceId_ != 0) {
        MCI_GENERIC_PARMS parameters{};
        mciCommand(deviceId_, MCI_CLOSE, MCI_WAIT, &parameters);
    }
    deviceId_ = 0;
    state_ = MediaState::Stopped;
    atEnd_ = false;
    standingMs_ = playedMs_ = lengthMs_ = 0;
    videoStreams_ = 0;
    takeNotices();
}

bool MciDevice::send(unsigned message, unsigned long flags, void *parameters)
{
    const MCIERROR result = mciCommand(deviceId_, message, flags, parameters);
    if (result != 0)
        error_ = mciError(result);
    return result == 0;
}

// Every command and query takes the notices that have come first.
bool MciDevice::beginCommand()
{
    takeNotices();
    if (deviceId_ == 0) {
        error_ = {MediaErrorCode::NoDevice, "No MCI device open"};
        return false;
    }
    error_ = {};
    return true;
}

void MciDevice::takeNotices()
{
    MSG message;
    const HWND window = notices_->hwnd();
    while (window && PeekMessageW(&message, window, MM_MCINOTIFY, MM_MCINOTIFY, PM_REMOVE))
        onNotice(unsigned(message.wParam));
}

// Every play runs to the end of the file, so a notice of success is the
// end, whichever play it answers; it counts while the file plays, and a
// halt takes one that came before it. Aborted and superseded answer
// commands of ours, which set the state themselves. Wine gives the
// device's id as 0 here: the window, the device's own, tells whose notice
// it is.
void MciDevice::onNotice(unsigned flags)
{
    if (state_ != MediaState::Playing)
        return;
    if (flags == MCI_NOTIFY_SUCCESSFUL) {
        // Whatever the driver reads as its position now (Wine's mpegvideo:
        // the play's starting point), the file stands at its end.
        atEnd_ = true;
        state_ = MediaState::Stopped;
    } else if (flags == MCI_NOTIFY_FAILURE) {
        standingMs_ = playedMs_;
        state_ = MediaState::Stopped;
    }
}

// The play starts where the file stands, also after a halt, which leaves
// the play paused in MCI: a new play replacing it has its notice come as
// aborted or superseded.
void MciDevice::play()
{
    if (!beginCommand() || state_ == MediaState::Playing)
        return;
    if (atEnd_ || (lengthMs_ > 0 && standingMs_ >= lengthMs_)) {
        // Nothing is left to play.
        atEnd_ = true;
        state_ = MediaState::Stopped;
        return;
    }
    MCI_PLAY_PARMS parameters{};
    parameters.dwCallback = reinterpret_cast<DWORD_PTR>(notices_->hwnd());
    parameters.dwFrom = DWORD(standingMs_);
    if (!send(MCI_PLAY, MCI_NOTIFY | MCI_FROM, &parameters))
        return;
    playedMs_ = standingMs_;
    state_ = MediaState::Playing;
}

void MciDevice::stop()
{
    if (beginCommand() && halt())
        standStill(MediaState::Stopped);
}

void MciDevice::pause()
{
    if (beginCommand() && halt())
        standStill(MediaState::Paused);
}

// Halts a play where it is. MCI's pause keeps the position on every
// device, and a device that cannot pause is stopped. (Wine's mpegvideo,
// played after a stop, first lets through a moment of the sound it had
// before the stop; after a pause it does not.) A notice of the end that
// came meanwhile is taken while the file still counts as playing.
bool MciDevice::halt()
{
    if (state_ != MediaState::Playing)
        return true;
    MCI_GENERIC_PARMS parameters{};
    const bool paused = mciCommand(deviceId_, MCI_PAUSE, MCI_WAIT, &parameters) == 0;
    standingMs_ = livePositionMs();
    if (!paused && !send(MCI_STOP, MCI_WAIT, &parameters))
        return false;
    takeNotices();
    return true;
}

void MciDevice::standStill(MediaState state)
{
    state_ = atEnd_ ? MediaState::Stopped : state;
}

void MciDevice::seekTo(int32_t positionMs)
{
    if (beginCommand() && halt())
        moveTo(positionMs);
}

void MciDevice::stepBy(int32_t deltaMs)
{
    if (beginCommand() && halt())
        moveTo(int64_t(atEnd_ ? lengthMs_ : standingMs_) + deltaMs);
}

// MCI is not asked to seek (Wine's mpegvideo seeks only to the start): the
// next play starts from here.
void MciDevice::moveTo(int64_t positionMs)
{
    standingMs_ = clampToFile(positionMs);
    atEnd_ = false;
    state_ = MediaState::Stopped;
}

int32_t MciDevice::clampToFile(int64_t positionMs) const
{
    return ::clampToFile(positionMs, lengthMs_);
}

int32_t MciDevice::positionMs()
{
    if (!beginCommand())
        return 0;
    if (atEnd_)
        return lengthMs_;
    return state_ == MediaState::Playing ? livePositionMs() : standingMs_;
}

// While a play goes on the position only moves forward: a smaller reading
// is the driver's, not the file's. (Wine's mpegvideo reads the play's
// starting point from the moment it has stopped at the end, which can fall
// between the notices taken and the position read.)
int32_t MciDevice::livePositionMs()
{
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_POSITION;
    if (send(MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status))
        playedMs_ = std::max(playedMs_, clampToFile(int64_t(status.dwReturn)));
    return playedMs_;
}

int32_t MciDevice::durationMs()
{
    beginCommand();
    return lengthMs_;
}

MediaState MciDevice::state()
{
    beginCommand();
    return state_;
}

void MciDevice::setVolume(double volume)
{
    if (std::isnan(volume))
        return;
    volume_ = std::clamp(volume, 0.0, 1.0);
    if (deviceId_ != 0)
        applyVolume();
}

// A setting rather than a command: the last outcome stays as it was. The
// digital-video device (MP3) takes a level from 0 to 1000; the
// waveform-audio device has none and plays its files at their own level.
void MciDevice::applyVolume()
{
    MCI_DGV_SETAUDIO_PARMSW parameters{};
    parameters.dwItem = MCI_DGV_SETAUDIO_VOLUME;
    parameters.dwValue = DWORD(std::lround(volume_ * 1000));
    mciCommand(deviceId_, MCI_SETAUDIO, MCI_DGV_SETAUDIO_ITEM | MCI_DGV_SETAUDIO_VALUE | MCI_WAIT, &parameters);
}
