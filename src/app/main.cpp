#include "endsignals.h"
#include "nodisplay.h"
#include "project1.h"

#include "platform/sessionbus.h"
#include "playback/mediaplayer.h"
#include "skin/form1.h"

namespace {
// The windows place themselves: the main window's outer corner, the info
// window centred on it, and the compact and full heights measured with the
// frame the window manager reports. A native Wayland client can do none of
// this (no global positions, and the frame is drawn by the client), so on
// a Wayland session the program goes through XWayland like an X11 program.
// Native Wayland stays the fallback for a session without XWayland, and the
// user's own QT_QPA_PLATFORM wins.
void preferX11OnWayland()
{
    const bool waylandSession = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || qgetenv("XDG_SESSION_TYPE") == "wayland";
    if (waylandSession && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");
}
}

int main(int argc, char **argv)
{
    catchEndSignals();
    preferX11OnWayland();
    useOnlyAnsweringSessionBus();
    // GStreamer starts and the start-up sound prerolls on a thread of their
    // own while Qt connects to the display and the main window is built;
    // the window's player takes the sound over when it opens it.
    const TMediaPlayer::OpeningAhead startupSound = TMediaPlayer::OpenAhead(TForm1::StartupSoundPath());
    const std::unique_ptr<QApplication> app = openDisplay(argc, argv);
    return Project1();
}
