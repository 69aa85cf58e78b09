#pragma once
// The keyboard's media keys (Play/Pause, Stop, Next, Previous, and the
// Play and Pause commands of remotes) as the window's remote commands.
// While the player has the focus they come as WM_APPCOMMAND, answered
// TRUE. The four keys are also registered as hot keys, so that they work
// while another program is in front; a key the system keeps for another
// program still works while the player has the focus, and nothing else
// changes. Each press acts once: a registered key comes as WM_HOTKEY
// alone, and a key's WM_KEYDOWN is left to the system, which turns it into
// the WM_APPCOMMAND (Wine sends that as well, whatever the window does
// with the key).

#include <windows.h>

#include <vector>

class TRemoteControl;

class MediaKeys {
public:
    MediaKeys(HWND window, TRemoteControl &remote);
    ~MediaKeys();
    MediaKeys(const MediaKeys &) = delete;
    MediaKeys &operator=(const MediaKeys &) = delete;

    // A message of the main window; true when it was a media key's.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);

private:
    HWND window_;
    TRemoteControl &remote_;
    std::vector<int> hotKeys_;
};
