#include "exceptions.h"

#include "codeplace.h"

#include <cstdio>

// Not inlined, so that the return address is the code that raises.
__attribute__((noinline)) Exception::Exception(const std::string &message) : message_(message)
{
    const CodePlace place = codePlaceOf(__builtin_extract_return_addr(__builtin_return_address(0)));
    address_ = place.offset;
    module_ = place.module;
}

std::string exceptionMessage(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message();
    return e.what();
}

std::string exceptionClassName(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->ClassName();
    return "Exception";
}

std::string errorBoxText(const std::string &message)
{
    // Compared as a character code: a UTF-8 lead or continuation byte
    // (above 127) is a character after "." too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + ".";
    return message;
}

std::string fatalErrorText(const std::exception &e)
{
    uintptr_t address = 0;
    std::string module;
    if (auto *ours = dynamic_cast<const Exception *>(&e)) {
        address = ours->ExceptAddr();
        module = ours->moduleName();
    }
    if (module.empty())
        module = programFileName();
    const std::string message = exceptionMessage(e);
    const bool period = !message.empty() && message.back() != '.';
    char place[32];
    std::snprintf(place, sizeof place, "%08llX", static_cast<unsigned long long>(address & 0xFFFFFFFFu));
    std::string text = "Exception " + exceptionClassName(e) + " in module " + module + " at " + place + ".\n"
                       + message + (period ? "." : "") + "\n";
    // The box takes at most 1023 UTF-16 units; a cut never splits a character.
    size_t units = 0;
    for (size_t at = 0; at < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[at]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += length == 4 ? 2 : 1;
        if (units > 1023) {
            text.resize(at);
            break;
        }
        at += length;
    }
    return text;
}
