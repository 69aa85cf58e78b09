/*
 * Folds a code point by binary search in a table of runs that share one delta.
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

} // namespace

char32_t foldCase(char32_t code)
{
    // The runs must be sorted by `first`; only the last one starting at or before the code is
    // consulted.
    const auto after = std::upper_bound(std::begin(foldRuns), std::end(foldRuns), code,
                                        [](char32_t c, const FoldRun &run) { return c < run.first; });
    if (after == std::begin(foldRuns))
        return code;
    const FoldRun &run = after[-1];
    // With first 0x100 and stride 2, 0x101 stays as it is.
    if (code > run.last || (code - run.first) % char32_t(run.stride) != 0)
        return code;
    return char32_t(int(code) + run.delta);
}
