#pragma once
// What the desktop's media controls see of the main window and what their
// commands do there: the glyphs the user could click now, what is heard,
// the open track; each command is the click on its glyph, and does
// nothing while that glyph is not offered.

#include <QString>
#include <QVariantMap>
#include <vector>

class TImage;

enum class MprisStatus { Stopped, Playing, Paused };
// The status as MPRIS spells it.
QString mprisStatusName(MprisStatus status);

struct MprisPlayerState {
    MprisStatus status = MprisStatus::Stopped;
    QString url;                               // of the open track; empty when none is open
    QString title;
    qlonglong lengthUs = 0;
    bool canPlay = false;
    bool canPause = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    bool operator==(const MprisPlayerState &) const = default;
};

enum class MprisCommand { Play, Pause, PlayPause, Stop, Next, Previous };

// Reads Form1 and its player. Before any choice nothing is open to the
// controls, though the player may still sound the start-up chime.
MprisPlayerState readMprisPlayerState();
// The player's position in the open track, 0 when none is open.
qlonglong readMprisPositionUs();
// Clicks the command's glyph when the user could click it now; an
// exception goes to the error box as for a click.
void runMprisCommand(MprisCommand command);

// The hot zones whose showing and hiding change what the controls offer.
std::vector<TImage *> mprisHotZones();

// The metadata map of a state; `trackNumber` tells tracks apart.
QVariantMap mprisMetadata(const MprisPlayerState &state, int trackNumber);
