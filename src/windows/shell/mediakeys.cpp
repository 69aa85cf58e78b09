/*
 * Turns two kinds of window message, hot keys and application commands, into remote commands
 * through two fixed tables. The constructor registers the hot keys with the window and the
 * destructor gives back those it obtained, so the window must outlive this object.
 */
#include "mediakeys.h"

#include "skin/remote.h"

#include <array>
#include <optional>

namespace {

struct MediaKey {
    UINT virtualKey;
    RemoteCommand command;
};
// A hot key's id is its place here, plus one.
constexpr std::array<MediaKey, 4> hotKeys{{
    {VK_MEDIA_PLAY_PAUSE, RemoteCommand::PlayPause},
    {VK_MEDIA_STOP, RemoteCommand::Stop},
    {VK_MEDIA_NEXT_TRACK, RemoteCommand::Next},
    {VK_MEDIA_PREV_TRACK, RemoteCommand::Previous},
}};

struct AppCommand {
    int appCommand;
    RemoteCommand command;
};
constexpr AppCommand appCommands[] = {
    {APPCOMMAND_MEDIA_PLAY_PAUSE, RemoteCommand::PlayPause}, {APPCOMMAND_MEDIA_PLAY, RemoteCommand::Play},
    {APPCOMMAND_MEDIA_PAUSE, RemoteCommand::Pause},          {APPCOMMAND_MEDIA_STOP, RemoteCommand::Stop},
    {APPCOMMAND_MEDIA_NEXTTRACK, RemoteCommand::Next},       {APPCOMMAND_MEDIA_PREVIOUSTRACK, RemoteCommand::Previous},
};

// Gives no value for an application command outside the table, such as a volume key, which the
// caller then leaves unhandled.
std::optional<RemoteCommand> commandOfAppCommand(int appCommand)
{
    for (const AppCommand &entry : appCommands)
        if (entry.appCommand == appCommand)
            return entry.command;
    return std::nullopt;
}

} // namespace

MediaKeys::MediaKeys(HWND window, TRemoteControl &remote) : window_(window), remote_(remote)
{
    for (size_t i = 0; i < hotKeys.size(); ++i) {
        const int id = int(i) + 1;
        // A key that cannot be registered is skipped, and its id is not kept, so the destructor
        // releases only what was obtained. MOD_NOREPEAT stops a held key from repeating its
        // command.
        if (RegisterHotKey(window_, id, MOD_NOREPEAT, hotKeys[i].virtualKey))
            hotKeys_.push_back(id);
    }
}

MediaKeys::~MediaKeys()
{
    for (int id : hotKeys_)
        UnregisterHotKey(window_, id);
}

bool MediaKeys::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result)
{
    // The range check guards the table index: id 3 runs entry 2, Next, while id 0 or 5 is passed
    // on.
    if (message == WM_HOTKEY && wParam >= 1 && wParam <= hotKeys.size()) {
        remote_.run(hotKeys[wParam - 1].command);
        result = 0;
        return true;
    }
    if (message != WM_APPCOMMAND)
        return false;
    const std::optional<RemoteCommand> command = commandOfAppCommand(GET_APPCOMMAND_LPARAM(lParam));
    if (!command)
        return false;
    remote_.run(*command);
    result = TRUE;
    return true;
}
