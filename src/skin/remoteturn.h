#pragma once
// Commands from outside the window (the desktop's media controls, media
// keys, the taskbar's buttons) as they wait their turn, and how a turn's
// commands merge before any of them runs. Plain values: the window runs
// the merged turn (remote.h).

#include <cstdint>
#include <optional>
#include <vector>

enum class RemoteCommand { Play, Pause, PlayPause, Stop, Next, Previous, Open, Seek, SetPosition };

// A command as it waits its turn; Open names the list entry it chooses,
// Seek the offset and SetPosition the position it moves to, in
// microseconds.
struct RemoteRequest {
    RemoteCommand command;
    int entry = -1;
    int64_t us = 0;

    bool operator==(const RemoteRequest &) const = default;
};

// Seek and SetPosition move the open track within.
bool isRemoteMove(RemoteCommand command);

// The list entry after or before the selected one (-1: none), in a list of
// `count` entries; with nothing selected the first entry comes next, and
// none before.
std::optional<int> remoteEntryAfter(int selected, int count);
std::optional<int> remoteEntryBefore(int selected);

// A turn's requests merged: the last choice of a track, and the commands
// that came after it, to run in order.
struct RemoteTurn {
    std::optional<int> choice;
    std::vector<RemoteRequest> after;
};

// Merges the commands that arrived since the last turn, for a track list
// of `count` entries with `selected` selected (-1: none). Next, Previous
// and Open choose an entry, counted from the choice before them; only the
// last choice is opened (the choice plays it, so what came before it is
// moot), and a choice past either end of the list is none. A repeated
// Play, Pause or Stop counts once; of a run of PlayPause, once the first
// has made the slot offer what is heard, each two undo each other. Moves
// in a row add up: an offset to the move before it, a position in place
// of it. A SetPosition after a choice is dropped: its track id named the
// track open when it came.
RemoteTurn mergeRemoteRequests(const std::vector<RemoteRequest> &requests, int selected, int count);
