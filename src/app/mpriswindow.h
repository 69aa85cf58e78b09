#pragma once
// What the desktop's media controls see of the main window and what their
// commands do there: the glyphs the user could click now, what is heard,
// the open track and its tags, the track list. Play, Pause and Stop are
// the clicks on their glyphs, and do nothing while that glyph is not
// offered; Next and Previous choose the next and the previous entry of the
// track list, as the Down and Up keys do there.

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <vector>

class MprisCovers;
class QObject;


enum class MprisStatus { Stopped, Playing, Paused };
// The status as MPRIS spells it.
QString mprisStatusName(MprisStatus status);

struct MprisPlayerState {
    MprisStatus status = MprisStatus::Stopped;
    QString url;                               // of the open track; empty when none is open
    // From the file's tags; the title falls back to the file's name
    // without its extension.
    QString title;
    QStringList artists;
    QString album;
    int trackNumber = 0;
    // The cover picture's copy, when the file has one and it has been made.
    QString artUrl;
    qlonglong lengthUs = 0;
    double volume = 1.0;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;
    bool canSeek = false;

    bool operator==(const MprisPlayerState &) const = default;
};

enum class MprisCommand { Play, Pause, PlayPause, Stop, Next, Previous, Open, Seek, SetPosition };

// A command as it waits its turn; Open names the list entry it chooses,
// Seek the offset and SetPosition the position it moves to.
struct MprisRequest {
    MprisCommand command;
    int entry = -1;
    qlonglong us = 0;
};

// Whether a message box is open: nothing of the window can be used then.
bool mprisBoxOpen();

// Reads Form1 and its player; the cover's copy is asked of `covers`.
// Before any choice nothing is open to the controls, though the player may
// still sound the start-up chime.
MprisPlayerState readMprisPlayerState(MprisCovers &covers);
// The player's position in the open track, 0 when none is open.
qlonglong readMprisPositionUs();
// Sets the player's volume (clamped to 0 … 1).
void setMprisVolume(double volume);
// Carries out the commands that arrived since the last turn, merged:
// only the last choice of a track is opened (the choice plays it, so what
// came before it is moot), a repeated Play, Pause or Stop counts once, and
// of a run of PlayPause, once the first has made the slot offer what is
// heard, each two undo each other, and moves in a row add up. An
// exception goes to the error box as for a click, and ends the turn: what
// came with the fault is moot, and one fault gives one box. True when the
// open track was moved within.
bool runMprisRequests(const std::vector<MprisRequest> &requests);

// The entry of the track list that a file:// URI names, or the reason it
// names none: only a file of the track folder that the list holds is
// opened.
struct MprisEntry {
    int index = -1;
    QString refusal;
};
MprisEntry mprisEntryOf(const QString &uri);

// Notices changes of what the controls see: the hot zones shown and
// hidden, a message box opened over the main window and closed, the
// list's entries and its selection.
void watchMprisWindow(QObject *watcher, const std::function<void()> &changed);

// The metadata map of a state; `serial` tells the opened tracks apart.
QVariantMap mprisMetadata(const MprisPlayerState &state, int serial);
// The track id of the track opened as `serial`.
QString mprisTrackId(int serial);
