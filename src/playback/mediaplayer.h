#pragma once
// MediaPlayer1: the program's one sound device, a small element whose
// button bar (Play, Pause, Stop) is never seen but takes keyboard focus.
// The platform's media device stays behind this class: callers know
// Open, Play, Position..., never the media system.

#include "tracktags.h"
#include "toolkit/control.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class TMPBtnType { btPlay, btPause, btStop, btNext, btPrev, btStep, btBack, btRecord, btEject };
// Numbered as the device answers the mode query. The player never
// records, seeks or stands open without a stream, so those answers (3, 4
// and 6) never come.
enum class TMPModes { mpNotReady = 0, mpStopped = 1, mpPlaying = 2, mpPaused = 5 };

using TMPBtnClickEvent = std::function<void(TObject *Sender, TMPBtnType Button, bool &DoDefault)>;
using TMPPostClickEvent = std::function<void(TObject *Sender, TMPBtnType Button)>;

class MediaDevice;

class TMediaPlayer : public TControl {
public:
    explicit TMediaPlayer(TWinControl *parent);
    ~TMediaPlayer() override;

    // The file the next Open opens (UTF-8); written directly by the program.
    std::string FileName;
    bool AutoOpen = false;
    bool AutoRewind = true;
    TMPBtnClickEvent OnClick;
    TMPPostClickEvent OnPostClick;

    // Called once the owning window has loaded: opens FileName when AutoOpen is set.
    void Loaded();

    void Open();
    void Close();
    void Play();
    void Stop();
    void Pause();
    void Step();
    void Back();
    void Rewind();
    // Moves the open file to the position (clamped to the file): a file
    // that played plays on from there, a halted one stands there.
    void seek(int32_t positionMs);
    // Milliseconds. Position and Mode never raise.
    int32_t Position();
    int32_t Length();
    TMPModes Mode();

    bool deviceOpen() const;
    // True while no query can answer differently until the next command:
    // nothing is open, or the file stands halted or at its end with no
    // message of the media system on its way.
    bool isSettled();
    // What the last Open found, for tests to check.
    int32_t stepSizeForTests() const { return stepSize_; }
    bool hasVideoForTests() const { return hasVideo_; }
    // The open file's tags; empty when nothing is open.
    const TrackTags &tags() const;
    // The playback volume, 0 (silence) to 1 (the file's own level): clamped
    // to that range, kept for every file opened from now on and applied at
    // once to the open one. A value that is no number changes nothing.
    double volume() const { return volume_; }
    void setVolume(double volume);
    // Code of the most recent media command, 0 for success, and its text.
    int Error() const { return error_; }
    const std::string &ErrorMessage() const { return errorMessage_; }

    // Button bar: the button under the focus mark, and a press on it.
    TMPBtnType focusedButton() const { return focused_; }
    void press(TMPBtnType button);
    // The buttons the bar shows, in order, side by side in equal widths;
    // btEject lies after them, unseen.
    static constexpr std::array<TMPBtnType, 3> ShownButtons{TMPBtnType::btPlay, TMPBtnType::btPause,
                                                            TMPBtnType::btStop};
    // Where the shown button at `index` lies in a bar of `size`.
    static TRect buttonFace(size_t index, TSize size);

    // Every command ends by storing its outcome, and so does every query
    // that found something changed since the last outcome told: the error,
    // what is heard (the end of the track, an error while playing), the
    // length. Observers read again through the queries, never from within
    // the call. Returns a number that forgets the observer.
    int observeOutcomes(std::function<void()> observer);
    void forgetObserver(int id);

    // From the peer: a key pressed while the bar has the focus; false when
    // the bar does not use that key.
    bool keyDown(TKey key);
    bool Focused() const { return focusedIn_; }
    // From the peer: the bar took or lost the keyboard focus.
    void focusChanged(bool focused);

private:
    void outcomeStored();
    void checkOpen() const;
    void setError(int code, const std::string &text);
    void storeDeviceError();
    // A query's outcome: told only when it differs from the last told.
    void storeQueryOutcome(int code, const std::string &text);
    void storeQueryDeviceError();
    bool keepStillAnswers();

    // Position and Length of a device that stands still, as it last
    // answered them; any other call on the device forgets them.
    struct StillAnswers {
        int32_t position;
        int32_t length;
        TMPModes mode;
    };
    std::optional<StillAnswers> still_;
    // The outcome last told to the observers.
    struct Told {
        int error;
        std::string text;
        bool open;
        int state;
        int32_t length;
        bool operator==(const Told &) const = default;
    };
    Told outcome() const;
    std::optional<Told> told_;

    std::unique_ptr<MediaDevice> device_;
    // Set by each Open: how far Step and Back move, and whether they move
    // at all. A file has no door, so there is no eject flag: btEject only
    // checks that a file is open.
    int32_t stepSize_ = 0;
    bool hasVideo_ = false;
    double volume_ = 1.0;
    int error_ = 0;
    std::string errorMessage_;
    TMPBtnType focused_ = TMPBtnType::btPlay;
    bool focusedIn_ = false;
    std::vector<std::pair<int, std::function<void()>>> observers_;
    int nextObserver_ = 1;
};

// The button bar's peer, defined by the media layer the program links.
std::unique_ptr<ControlPeer> makePeer(TMediaPlayer &player);
