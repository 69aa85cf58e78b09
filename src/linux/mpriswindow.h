#pragma once
// What the desktop's media controls see of the main window and what their
// commands do there: the glyphs the user could click now, what is heard,
// the open track and its tags, the track list. Play, Pause and Stop are
// the clicks on their glyphs, and do nothing while that glyph is not
// offered; Next and Previous choose the next and the previous entry of the
// track list, as the Down and Up keys do there.

#include "mprisrequests.h"
#include "mprisstate.h"

#include <QString>
#include <functional>
#include <vector>

class MprisCovers;
class QObject;
class TForm1;

// Whether a message box is open: nothing of the window can be used then.
bool mprisBoxOpen();

// Reads the window and its player; the cover's copy is asked of `covers`.
// Before any choice nothing is open to the controls, though the player may
// still sound the start-up chime.
MprisPlayerState readMprisPlayerState(TForm1 &window, MprisCovers &covers);
// The player's position in the open track, 0 when none is open.
qlonglong readMprisPositionUs(TForm1 &window);
// Sets the player's volume (clamped to 0 … 1).
void setMprisVolume(TForm1 &window, double volume);
// Carries out the commands that arrived since the last turn, merged as
// mergeRequests() tells. An exception goes to the error box as for a
// click, and ends the turn: what came with the fault is moot, and one
// fault gives one box. True when the open track was moved within.
bool runMprisRequests(TForm1 &window, const std::vector<MprisRequest> &requests);

// The entry of the track list that a file:// URI names, or the reason it
// names none: only a file of the track folder that the list holds is
// opened.
struct MprisEntry {
    int index = -1;
    QString refusal;
};
MprisEntry mprisEntryOf(TForm1 &window, const QString &uri);

// Notices changes of what the controls see: the hot zones shown and
// hidden, a message box opened over the main window and closed, the
// list's entries and its selection.
void watchMprisWindow(TForm1 &window, QObject *watcher, const std::function<void()> &changed);
