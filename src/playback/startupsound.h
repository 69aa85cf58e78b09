#pragma once
// The sound the player opens at start-up: where the platform keeps it,
// unless a test has pointed it elsewhere.

#include <string>

std::string startupSoundPath();
// Tests point the start-up sound elsewhere before the window is made; an
// empty path goes back to the platform's own.
void setStartupSoundPath(const std::string &path);

// From the platform: where it keeps the sound.
std::string platformStartupSoundPath();
