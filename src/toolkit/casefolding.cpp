/*
 * Turns UTF-8 text into case-folded UTF-16 units for comparison. foldedText peels one sequence at
 * a time off the front with sequenceAt, passes each valid code point through foldCase and appends
 * one or two units. foldCase does a binary search in foldRuns, which therefore must stay sorted by
 * first, without overlaps.
 */
#include "casefolding.h"

#include <algorithm>
#include <iterator>

namespace {

// Code points first … last, every stride-th, fold to themselves + delta.
struct FoldRun {
    char32_t first;
    char32_t last;
    int delta;
    int stride;
};

constexpr FoldRun foldRuns[] = {
#include "casefoldruns.inc"
};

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
    // Indexed by length, this rejects overlong forms: C1 81 decodes to 0x41, below the 0x80 a
    // two-byte sequence must reach.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

std::u16string foldedText(std::string_view text)
{
    std::u16string units;
    units.reserve(text.size());
    while (!text.empty()) {
        char32_t code = 0;
        size_t length = sequenceAt(text, code);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next byte; 0xFF becomes
            // U+DCFF.
            code = 0xDC00 + static_cast<unsigned char>(text.front());
            length = 1;
        } else {
            code = foldCase(code);
        }
        text.remove_prefix(length);
        if (code < 0x10000) {
            units.push_back(char16_t(code));
        } else {
            // U+10428 leaves 0x428 after the subtraction, giving the pair D801 DC28.
            units.push_back(char16_t(0xD800 + ((code - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF)));
        }
    }
    return units;
}

char32_t foldCase(char32_t code)
{
    // Finds the first run starting beyond the code; only the run before it can hold the code.
    const auto after = std::upper_bound(std::begin(foldRuns), std::end(foldRuns), code,
                                        [](char32_t c, const FoldRun &run) { return c < run.first; });
    if (after == std::begin(foldRuns))
        return code;
    const FoldRun &run = after[-1];
    if (code > run.last || (code - run.first) % char32_t(run.stride) != 0)
        return code;
    return char32_t(int(code) + run.delta);
}
