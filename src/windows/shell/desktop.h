#pragma once
// The Windows program's desktop services around its windows: the media
// keys and the taskbar button, both driving the main window through its
// remote (skin/remote.h). Started once both windows exist, stopped before
// they go.

#include "app/project1.h"

#include <memory>

class MediaKeys;
class TaskbarButton;
class TRemoteControl;

class WindowsDesktop final : public ProgramServices {
public:
    WindowsDesktop();
    ~WindowsDesktop();
    void start(TForm1 &mainWindow) override;
    void stop() override;

private:
    std::unique_ptr<TRemoteControl> remote_;
    std::unique_ptr<MediaKeys> mediaKeys_;
    std::unique_ptr<TaskbarButton> taskbar_;
    bool comStarted_ = false;
};
