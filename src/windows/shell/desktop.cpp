/*
 * Builds the remote first, then the media keys and taskbar button that refer to it, and offers
 * each main window message to the keys before the taskbar. Stopping undoes this in reverse, and
 * the destructor may repeat it without harm.
 */
#include "desktop.h"

#include "windows/toolkit/formpeer.h"
#include "mediakeys.h"
#include "taskbar.h"
#include "skin/form1.h"
#include "skin/remote.h"

#include <objbase.h>

WindowsDesktop::WindowsDesktop() = default;

WindowsDesktop::~WindowsDesktop()
{
    stop();
}

void WindowsDesktop::start(TForm1 &mainWindow)
{
    const HWND window = formWindow(&mainWindow);
    if (!window)
        return;
    // The taskbar is a COM object of the shell, served on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE, for a thread already initialized, counts as success too and needs its own
    // CoUninitialize.
    comStarted_ = SUCCEEDED(com);
    remote_ = std::make_unique<TRemoteControl>(mainWindow);
    mediaKeys_ = std::make_unique<MediaKeys>(window, *remote_);
    taskbar_ = std::make_unique<TaskbarButton>(window, mainWindow, *remote_);
    remote_->setChangeHandler([this] { taskbar_->changed(); });
    setMainWindowHandler([this](UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result) {
        return mediaKeys_->handle(message, wParam, lParam, result)
               || taskbar_->handle(message, wParam, lParam, result);
    });
}

void WindowsDesktop::stop()
{
    // The handler goes first, as it dereferences the objects reset below.
    setMainWindowHandler({});
    taskbar_.reset();
    mediaKeys_.reset();
    remote_.reset();
    if (comStarted_)
        CoUninitialize();
    comStarted_ = false;
}
