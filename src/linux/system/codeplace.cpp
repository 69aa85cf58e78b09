// Where the program's code lies, from the dynamic loader.
#include "toolkit/codeplace.h"

#include "modulepath.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace {
std::string baseName(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
} // namespace

std::string programPath()
{
    char resolved[PATH_MAX];
    // /proc/self/exe links to the running program's file, and realpath follows it to the real
    // path. When that fails the result is empty, and so is programFileName().
    if (!realpath("/proc/self/exe", resolved))
        return {};
    return resolved;
}

CodePlace codePlaceOf(const void *address)
{
    CodePlace place;
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_fbase) {
        // Counted from the module's load base, so the number does not depend on where the loader
        // put the module in this run.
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
