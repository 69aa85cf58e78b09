#pragma once
// The program's MCI commands, all sent on one thread of their own that
// lives as long as the program and serves its messages: MCI lets a device
// be used only on the thread that opened it (under Wine, a command from
// another thread finds no device), and the window's thread must stay free
// to tell that an open lasts. The caller waits for each command; an
// open's first read that wakes the file's medium, and MCI_OPEN after it,
// are waited for with a bound, and the caller is told once the whole open
// has lasted a moment, whichever part waits, so that it can show the busy
// pointer.

#include <windows.h>
#include <mmsystem.h>

#include <chrono>
#include <functional>
#include <string>

// How long an open may take, as a disc that spins up does.
constexpr std::chrono::milliseconds mciOpenBound{20000};

// mciSendCommandW on the MCI thread, waited for.
MCIERROR mciCommand(MCIDEVICEID device, UINT message, DWORD_PTR flags, void *parameters);

struct MciOpening {
    // The device opened; 0 when none is.
    MCIDEVICEID deviceId = 0;
    // MCI's refusal; 0 when it opened or did not answer.
    MCIERROR refusal = 0;
    // The medium or MCI did not answer within the bound. A device that MCI
    // opens after that is closed as soon as it is.
    bool notReady = false;
};

// `fileName`: a whole path. `waitingLong` is called once, on the caller's
// thread, when the open has lasted a moment, and never after it returns.
MciOpening openElement(const std::wstring &fileName, const std::function<void()> &waitingLong);
