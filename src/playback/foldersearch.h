#pragma once
// The track folder search: the bare names (UTF-8) of every entry of a
// folder whose name ends in ".mp3" in any letter case, whatever kind of
// entry it is. The platform's file system lists the folder; what is a
// track and the order are the same on every machine.

#include <string>
#include <string_view>
#include <vector>

// Names in order of their names, letter case ignored. A missing or
// unreadable folder gives none.
std::vector<std::string> findTracks(const std::string &folder);

// Whether an entry's name names a track: it ends in ".mp3", in letters of
// any case.
bool isTrackName(std::string_view name);
// The track list's order: the names compared as text with their letters'
// case folded (Unicode's simple case folding), code unit by code unit of
// UTF-16, as Qt compares strings; names equal but for case in the order of
// their bytes. A byte that is not part of valid UTF-8 counts as the lone
// surrogate U+DC00 + byte, as the Linux program shows such a name.
bool trackNameBefore(std::string_view a, std::string_view b);

// From the platform: the names of the folder's entries, in any order. It
// may leave out names that are no track, and need not.
std::vector<std::string> folderEntries(const std::string &folder);
