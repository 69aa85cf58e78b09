/*
 * Finds which loaded module holds an address and how far into it the address lies, and names
 * modules' files.
 */
#include "toolkit/codeplace.h"

#include "modulepath.h"
#include "text.h"

namespace {
std::string fileNameOf(HMODULE module)
{
    const std::wstring path = modulePath(module);
    const size_t slash = path.find_last_of(L"\\/");
    return narrow(slash == std::wstring::npos ? path : path.substr(slash + 1));
}
} // namespace

std::wstring modulePath(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A length equal to the buffer's size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and on, until the path fits.
        const DWORD length = GetModuleFileNameW(module, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

CodePlace codePlaceOf(const void *address)
{
    HMODULE module = nullptr;
    // The address stands in for a module name, and no reference is taken, so none has to be freed.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    return {uintptr_t(address) - uintptr_t(module), fileNameOf(module)};
}

std::string programFileName()
{
    return fileNameOf(nullptr);
}
