// The Linux program: the display and the desktop's services around the
// program's windows.
#include "endsignals.h"
#include "mpris.h"
#include "nodisplay.h"

#include "app/project1.h"
#include "linux/media/gstdevice.h"
#include "linux/system/filenames.h"
#include "linux/system/sessionbus.h"
#include "playback/startupsound.h"
#include "linux/toolkit/widget.h"
#include "skin/form1.h"

#include <QApplication>
#include <QIcon>
#include <memory>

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

// Ends the program as the close box does, also over an open box, which
// ends with the loop. Before the main window exists only a box can be
// open: the fatal error box, which ends start-up.
void endAsTheCloseBoxDoes()
{
    if (Form1)
        qtWidget(Form1)->close();
    else if (QWidget *box = QApplication::activeModalWidget())
        box->close();
}

// The desktop's media controls, once the session bus answers; gone before
// the windows they watch.
class DesktopServices final : public ProgramServices {
public:
    void start(TForm1 &mainWindow) override
    {
        mediaControls_ = std::make_unique<MprisService>(mainWindow);
        mediaControls_->start();
    }
    void stop() override { mediaControls_.reset(); }

private:
    std::unique_ptr<MprisService> mediaControls_;
};
} // namespace

int main(int argc, char **argv)
{
    catchEndSignals();
    preferX11OnWayland();
    useOnlyAnsweringSessionBus();
    // GStreamer starts and the start-up sound prerolls on a thread of their
    // own while Qt connects to the display and the main window is built;
    // the window's player takes the sound over when it opens it.
    const auto startupSound = PipelineDevice::openAhead(qtText(startupSoundPath()));
    const std::unique_ptr<QApplication> app = openDisplay(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral(LUMETRA_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/mainicon.ico")));
    QObject signalsOwner;
    onEndSignal(&signalsOwner, endAsTheCloseBoxDoes);
    DesktopServices services;
    return Project1(&services);
}
