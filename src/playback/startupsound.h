#pragma once
// Where the platform keeps the sound the player opens at start-up.

#include <string>

std::string startupSoundPath();
// Tests point the start-up sound elsewhere before the window is made; an
// empty path goes back to the platform's own.
void setStartupSoundPath(const std::string &path);
