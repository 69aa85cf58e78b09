// What the program asks of a POSIX system: the separator of its paths,
// where its code lies, where its start-up sound is installed.
#include "playback/startupsound.h"
#include "playback/trackfolder.h"
#include "toolkit/codeplace.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

char pathSeparator()
{
    return '/';
}

namespace {
std::string baseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string programPath()
{
    char resolved[PATH_MAX];
    if (!realpath("/proc/self/exe", resolved))
        return {};
    return resolved;
}
} // namespace

CodePlace codePlaceOf(const void *address)
{
    CodePlace place;
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fbase) {
        place.offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(info.dli_fbase);
        if (info.dli_fname)
            place.module = baseName(info.dli_fname);
    }
    return place;
}

std::string programFileName()
{
    return baseName(programPath());
}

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
