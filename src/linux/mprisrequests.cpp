#include "mprisrequests.h"

namespace {

// Moves in a row add up: an offset to the move before it, a position in
// place of it.
bool mergedMove(std::vector<MprisRequest> &after, const MprisRequest &request)
{
    if (after.empty() || !isMprisMove(after.back().command))
        return false;
    if (request.command == MprisCommand::SetPosition)
        after.back() = request;
    else
        after.back().us += request.us;
    return true;
}

// The first PlayPause of a run makes the slot offer what is heard; from
// there each two undo each other. A repeated Play, Pause or Stop counts once.
void addGlyphCommand(std::vector<MprisRequest> &after, const MprisRequest &request)
{
    const auto commandAt = [&](qsizetype fromEnd) { return after.end()[-fromEnd].command; };
    if (request.command == MprisCommand::PlayPause && after.size() >= 2 && commandAt(1) == MprisCommand::PlayPause
        && commandAt(2) == MprisCommand::PlayPause)
        after.pop_back();
    else if (after.empty() || commandAt(1) != request.command || request.command == MprisCommand::PlayPause)
        after.push_back(request);
}

} // namespace

bool isMprisMove(MprisCommand command)
{
    return command == MprisCommand::Seek || command == MprisCommand::SetPosition;
}

std::optional<int> mprisEntryAfter(int selected, int count)
{
    if (selected + 1 < count)
        return selected + 1;
    return std::nullopt;
}

std::optional<int> mprisEntryBefore(int selected)
{
    if (selected > 0)
        return selected - 1;
    return std::nullopt;
}

MprisTurn mergeRequests(const std::vector<MprisRequest> &requests, int selected, int count)
{
    MprisTurn turn;
    for (const MprisRequest &request : requests) {
        std::optional<int> chosen;
        switch (request.command) {
        case MprisCommand::Next:
            chosen = mprisEntryAfter(selected, count);
            break;
        case MprisCommand::Previous:
            chosen = mprisEntryBefore(selected);
            break;
        case MprisCommand::Open:
            if (request.entry >= 0 && request.entry < count)
                chosen = request.entry;
            break;
        case MprisCommand::SetPosition:
            // Its track id named the track open when it came, not a choice
            // of this turn.
            if (!turn.choice && !mergedMove(turn.after, request))
                turn.after.push_back(request);
            continue;
        case MprisCommand::Seek:
            if (!mergedMove(turn.after, request))
                turn.after.push_back(request);
            continue;
        default:
            addGlyphCommand(turn.after, request);
            continue;
        }
        if (chosen) {
            selected = *chosen;
            turn.choice = chosen;
            turn.after.clear();
        }
    }
    return turn;
}
