// Where the start-up sound is installed.
#include "playback/startupsound.h"

#include "modulepath.h"

#include <string>

// Installed as <prefix>/bin/lumetra with <prefix>/share/lumetra/startup.wav,
// in the build tree as in the disc's player folder.
std::string platformStartupSoundPath()
{
    std::string folder = programPath();
    folder.resize(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
    const size_t up = folder.rfind('/');
    const std::string prefix = up == std::string::npos ? std::string() : folder.substr(0, up);
    return prefix + "/share/lumetra/startup.wav";
}
