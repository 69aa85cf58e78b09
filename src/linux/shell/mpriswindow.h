#pragma once
// What the desktop's media controls see of the main window: what is
// heard, the open track and its tags, what can be done. What the commands
// may do and do is the window's remote's (skin/remote.h).

#include "mprisrequests.h"
#include "mprisstate.h"

#include <QString>

class MprisCovers;
class TForm1;
class TRemoteControl;

// Reads the window, through its remote for what the remote rules decide;
// the cover's copy is asked of `covers`. Before any choice nothing is open
// to the controls, though the player may still sound the start-up chime.
MprisPlayerState readMprisPlayerState(TForm1 &window, const TRemoteControl &remote, MprisCovers &covers);
// The player's position in the open track, 0 when none is open.
qlonglong readMprisPositionUs(const TRemoteControl &remote);
// Sets the player's volume (clamped to 0 … 1).
void setMprisVolume(TForm1 &window, double volume);

// The entry of the track list that a file:// URI names, or the reason it
// names none: only a file of the track folder that the list holds is
// opened.
struct MprisEntry {
    int index = -1;
    QString refusal;
};
MprisEntry mprisEntryOf(const TRemoteControl &remote, const QString &uri);
