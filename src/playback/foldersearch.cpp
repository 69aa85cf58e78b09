/*
 * Filters the platform's folder listing by name ending, then sorts what is left by case-folded
 * text.
 */
#include "foldersearch.h"

#include "toolkit/casefolding.h"

#include <algorithm>


bool isTrackName(std::string_view name)
{
    // A bare ".mp3" is just long enough and counts as a track.
    if (name.size() < 4)
        return false;
    const std::string_view extension = name.substr(name.size() - 4);
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return extension[0] == '.' && lower(extension[1]) == 'm' && lower(extension[2]) == 'p' && extension[3] == '3';
}

bool trackNameBefore(std::string_view a, std::string_view b)
{
    const std::u16string foldedA = foldedText(a);
    const std::u16string foldedB = foldedText(b);
    return foldedA != foldedB ? foldedA < foldedB : a < b;
}

std::vector<std::string> findTracks(const std::string &folder)
{
    std::vector<std::string> names = folderEntries(folder);
    std::erase_if(names, [](const std::string &name) { return !isTrackName(name); });
    // The keys are made once a name, not once a comparison.
    std::vector<std::pair<std::u16string, std::string>> keyed;
    keyed.reserve(names.size());
    // std::move is only a cast, so foldedText() still reads the whole name, whichever argument is
    // evaluated first.
    for (std::string &name : names)
        keyed.emplace_back(foldedText(name), std::move(name));
    // Pairs compare by key, then by the name's bytes: the order of trackNameBefore(), so change
    // both together.
    std::sort(keyed.begin(), keyed.end());
    names.clear();
    for (auto &entry : keyed)
        names.push_back(std::move(entry.second));
    return names;
}
