#pragma once
// The track folder search: the bare names (UTF-8) of every entry of a
// folder whose name ends in ".mp3" in any letter case, whatever kind of
// entry it is. The platform's file system answers it.

#include <string>
#include <vector>

// Names in order of their names, letter case ignored, so the list reads
// the same on every machine. A missing or unreadable folder gives none.
std::vector<std::string> findTracks(const std::string &folder);
