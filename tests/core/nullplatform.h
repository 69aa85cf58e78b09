#pragma once
// A platform of null peers under the program's core: peers that draw
// nothing, a shell whose boxes are only counted, a media device that keeps
// a position of its own and lets no time pass, a track folder the test
// fills. Linked with the neutral layers alone (no Qt, no Win32), it runs
// the rules both programs share once, whatever platform builds them.

#include <functional>
#include <string>
#include <vector>

namespace nullplatform {

// What the shell was asked: the texts of the error boxes shown.
const std::vector<std::string> &errorBoxes();
// Runs while a box is "open", as if the user did something then.
void setWhileBoxOpen(std::function<void()> action);
// The names the track folder holds, in the order the file system lists
// them; the search orders them itself.
void setFolderNames(std::vector<std::string> names);
// Opening a file whose name ends so fails as an unreadable file does.
inline const std::string unreadableSuffix = ".bad.mp3";
// Every track that opens lasts this long.
constexpr int trackLengthMs = 60000;

void reset();

} // namespace nullplatform
