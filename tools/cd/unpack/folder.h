// The memory folder a start from the disc runs in: private to the user,
// in memory where the system gives a place for it, and removed whole.
#pragma once

#include <string>

// Makes a fresh folder, mode 0700: under $XDG_RUNTIME_DIR where that is the
// user's own, else under /dev/shm, else under $TMPDIR or /tmp. Empty when
// none can be made.
std::string makeMemoryFolder();

// Removes the folder and all in it; links are removed, never followed.
void removeFolder(const std::string &path);

// Folders left by starts whose watcher could not remove them (it was
// killed): each holds the process id of its player in "pid"; those whose
// player is gone are removed.
void removeLeftFolders();
