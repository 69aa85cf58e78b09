#pragma once
// The main window driven from outside it: the desktop's media controls,
// the media keys, the taskbar's buttons. Every platform's remote goes
// through here, so they keep one set of rules:
// - Play, Pause and Stop are the clicks on their glyphs, and do nothing
//   while that glyph is not offered (its hot zone hidden);
// - PlayPause is the click on whichever of Play and Pause the slot offers;
// - Next and Previous choose the next and the previous entry of the track
//   list, as the Down and Up keys do there;
// - a listed track can be chosen by its name, and the open track moved
//   within;
// - nothing at all while a message box is open.
// An exception in a command goes to the error box as for a click.

#include "remoteturn.h"
#include "toolkit/changes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class TForm1;

// What is heard of the open track: a pause is silence with the track
// halfway, Play goes on from there; at its start (after Stop) or at its
// end nothing is held.
enum class RemoteStatus { Stopped, Playing, Paused };

class TRemoteControl : private TControlObserver {
public:
    explicit TRemoteControl(TForm1 &window);
    ~TRemoteControl() override;
    TRemoteControl(const TRemoteControl &) = delete;
    TRemoteControl &operator=(const TRemoteControl &) = delete;

    // Called after each change of what the remote offers: a hot zone shown
    // or hidden, a message box opened or closed, the list's entries or
    // selection changed. The player's own outcomes are its observers'
    // (TMediaPlayer::observeOutcomes).
    void setChangeHandler(std::function<void()> changed) { changed_ = std::move(changed); }

    // Until the window goes; nothing else may be asked after that.
    bool windowStands() const;

    static bool boxOpen();
    // A track has been chosen: the glyphs stay shown from then on.
    bool trackChosen() const;
    // Whether the command would act now. For Next and Previous: whether
    // the list has an entry there; for Seek and SetPosition: whether a
    // track is open with a length.
    bool offered(RemoteCommand command) const;
    // Play and Pause share a slot: true when either is offered.
    bool playPauseOffered() const;

    // Runs one command now, as a turn of its own; false when it was
    // refused (not offered, or a box is open). Open and the moves need
    // their request's entry or offset: see run(RemoteRequest).
    bool run(RemoteCommand command);
    bool run(const RemoteRequest &request);
    // Runs a turn of requests merged as mergeRemoteRequests() tells,
    // refused whole while a box is open. A box that a command opens ends
    // the turn: what came with the fault is moot. True when the open track
    // was moved within.
    bool runTurn(const std::vector<RemoteRequest> &requests);

    // The entry of the track list with that name, none when it is not
    // listed.
    std::optional<int> entryNamed(const std::string &name) const;

    // The open track: its file name as the player has it (empty when none
    // is open to the remote: before any choice, only the start-up sound
    // may sound), where it stands and how long it is.
    std::string openFileName() const;
    int32_t positionMs() const;
    int32_t lengthMs() const;
    RemoteStatus status() const;

private:
    void controlChanged(TControl &element, TChange change) override;
    bool runGlyph(RemoteCommand command);
    bool runMove(const RemoteRequest &request);
    bool trackOpen() const;

    TForm1 *window_;
    const TControl *windowElement_;
    std::function<void()> changed_;
};
