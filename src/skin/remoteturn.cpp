#include "remoteturn.h"

#include <cstddef>

namespace {

// Moves in a row add up: an offset to the move before it, a position in
// place of it.
bool mergedMove(std::vector<RemoteRequest> &after, const RemoteRequest &request)
{
    if (after.empty() || !isRemoteMove(after.back().command))
        return false;
    if (request.command == RemoteCommand::SetPosition)
        after.back() = request;
    else
        after.back().us += request.us;
    return true;
}

// The first PlayPause of a run makes the slot offer what is heard; from
// there each two undo each other. A repeated Play, Pause or Stop counts once.
void addGlyphCommand(std::vector<RemoteRequest> &after, const RemoteRequest &request)
{
    const auto commandAt = [&](std::ptrdiff_t fromEnd) { return after.end()[-fromEnd].command; };
    if (request.command == RemoteCommand::PlayPause && after.size() >= 2 && commandAt(1) == RemoteCommand::PlayPause
        && commandAt(2) == RemoteCommand::PlayPause)
        after.pop_back();
    else if (after.empty() || commandAt(1) != request.command || request.command == RemoteCommand::PlayPause)
        after.push_back(request);
}

} // namespace

bool isRemoteMove(RemoteCommand command)
{
    return command == RemoteCommand::Seek || command == RemoteCommand::SetPosition;
}

std::optional<int> remoteEntryAfter(int selected, int count)
{
    if (selected + 1 < count)
        return selected + 1;
    return std::nullopt;
}

std::optional<int> remoteEntryBefore(int selected)
{
    if (selected > 0)
        return selected - 1;
    return std::nullopt;
}

RemoteTurn mergeRemoteRequests(const std::vector<RemoteRequest> &requests, int selected, int count)
{
    RemoteTurn turn;
    for (const RemoteRequest &request : requests) {
        std::optional<int> chosen;
        switch (request.command) {
        case RemoteCommand::Next:
            chosen = remoteEntryAfter(selected, count);
            break;
        case RemoteCommand::Previous:
            chosen = remoteEntryBefore(selected);
            break;
        case RemoteCommand::Open:
            if (request.entry >= 0 && request.entry < count)
                chosen = request.entry;
            break;
        case RemoteCommand::SetPosition:
            // Its track id named the track open when it came, not a choice
            // of this turn.
            if (!turn.choice && !mergedMove(turn.after, request))
                turn.after.push_back(request);
            continue;
        case RemoteCommand::Seek:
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
