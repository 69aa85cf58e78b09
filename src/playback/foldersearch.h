#pragma once
// The track folder search: the bare names of every entry of a folder whose
// name ends in ".mp3" in any letter case, whatever kind of entry it is.

#include <QString>
#include <QStringList>

// Names in order of their names, letter case ignored, so the list reads
// the same on every machine. A missing or unreadable folder gives none.
QStringList findTracks(const QString &folder);
