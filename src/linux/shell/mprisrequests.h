#pragma once
// The media controls' commands are the window's remote commands
// (skin/remoteturn.h), under the names the bus side uses.

#include "skin/remoteturn.h"

using MprisCommand = RemoteCommand;
using MprisRequest = RemoteRequest;
using MprisTurn = RemoteTurn;

inline bool isMprisMove(MprisCommand command)
{
    return isRemoteMove(command);
}

inline MprisTurn mergeRequests(const std::vector<MprisRequest> &requests, int selected, int count)
{
    return mergeRemoteRequests(requests, selected, count);
}
