#include "foldersearch.h"

#include "casefolding.h"

#include <algorithm>

namespace {

// Length of the valid UTF-8 sequence at the start of `text`, 0 if there
// is none; the code point in `code`.
size_t sequenceAt(std::string_view text, char32_t &code)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) { length = 2; code = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; code = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; code = lead & 0x07; }
    else return 0;
    if (length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// The name as UTF-16 code units, each code point case folded.
std::u16string foldedUnits(std::string_view name)
{
    std::u16string units;
    units.reserve(name.size());
    while (!name.empty()) {
        char32_t code = 0;
        size_t length = sequenceAt(name, code);
        if (length == 0) {
            code = 0xDC00 + static_cast<unsigned char>(name.front());
            length = 1;
        } else {
            code = foldCase(code);
        }
        name.remove_prefix(length);
        if (code < 0x10000) {
            units.push_back(char16_t(code));
        } else {
            units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

} // namespace

bool isTrackName(std::string_view name)
{
    if (name.size() < 4)
        return false;
    const std::string_view extension = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return extension[0] == '.' && lower(extension[1]) == 'm' && lower(extension[2]) == 'p' && extension[3] == '3';
}

bool trackNameBefore(std::string_view a, std::string_view b)
{
    const std::u16string foldedA = foldedUnits(a);
    const std::u16string foldedB = foldedUnits(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

std::vector<std::string> findTracks(const std::string &folder)
{
    std::vector<std::string> names = folderEntries(folder);
    std::erase_if(names, [](const std::string &name) { return !isTrackName(name); });
    // The keys are made once a name, not once a comparison.
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(names.size());
    for (std::string &name : names)
        keyed.emplace_back(foldedUnits(name), std::move(name));
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto &entry : keyed)
        names.push_back(std::move(entry.second));
    return names;
}
