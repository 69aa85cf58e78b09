// What goes on after the player has started from the memory folder: a
// process of its own, outside the player's session, that takes the
// starting notice away once the player's window is up, and removes the
// memory folder once the player has ended, however it ended.
#pragma once

#include <string>
#include <sys/types.h>

// How the notice that the player is starting is taken away: "gdbus:ID" (a
// notification of the desktop's notification service), "pid:PID" (a
// process that shows it), or empty.
struct Notice {
    std::string kind;
    std::string value;
};

// Forks the watcher of `player` (a process id that stays the player's
// across its exec) and returns in the caller; false when it could not.
bool startWatcher(pid_t player, const std::string &folder, const Notice &notice);
