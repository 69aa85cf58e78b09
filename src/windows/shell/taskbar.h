#pragma once
// The main window's taskbar button (ITaskbarList3): a thumbnail toolbar of
// Previous, Play/Pause and Next, drawn from the skin's glyphs with their
// hints as tooltips and enabled as the window's remote offers them, and
// the open track's progress on the button, shown paused while the track is
// halted and cleared when it is stopped or nothing is open.
//
// The taskbar is used only once it has sent the registered message
// "TaskbarButtonCreated" (again after Explorer restarts), as its
// documentation asks; until then, and where the shell has no taskbar that
// sends it, nothing is asked of it and the program runs as it would
// without. A click on a button comes as WM_COMMAND, THBN_CLICKED in the
// high word and the button's id in the low word.

#include "toolkit/changes.h"

#include <windows.h>
#include <commctrl.h>

struct ITaskbarList3;
class TForm1;
class TRemoteControl;

// The thumbnail buttons' ids, left to right.
enum TaskbarButtonId : UINT { thumbPrevious = 1, thumbPlayPause = 2, thumbNext = 3 };

class TaskbarButton : private TControlObserver {
public:
    TaskbarButton(HWND window, TForm1 &form, TRemoteControl &remote);
    ~TaskbarButton() override;
    TaskbarButton(const TaskbarButton &) = delete;
    TaskbarButton &operator=(const TaskbarButton &) = delete;

    // A message of the main window; true when it was the taskbar's or our
    // own reminder to update.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT &result);
    // What the buttons or the progress show may have changed: they are
    // updated from the message loop, as the player's observers may not ask
    // it anything while they are told.
    void changed();

private:
    void controlChanged(TControl &element, TChange change) override;
    void buttonCreated();
    void update();
    void clicked(UINT id);

    HWND window_;
    TForm1 &form_;
    TRemoteControl &remote_;
    const UINT createdMessage_;
    ITaskbarList3 *taskbar_ = nullptr;
    HIMAGELIST glyphs_ = nullptr;
    bool updatePosted_ = false;
    int outcomeObserver_ = 0;
};
