#pragma once
// What the desktop's media controls are told of the player: its status,
// the open track with its tags, volume and what can be done, and these as
// MPRIS spells them. Plain values, read from the window elsewhere
// (mpriswindow.h).

#include <QString>
#include <QStringList>
#include <QVariantMap>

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

// The metadata map of a state; `serial` tells the opened tracks apart.
QVariantMap mprisMetadata(const MprisPlayerState &state, int serial);
// The track id of the track opened as `serial`.
QString mprisTrackId(int serial);
