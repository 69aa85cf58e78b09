#pragma once
// What the end-to-end tests do on the X display as a person does it: find
// the program's windows, point and click with the real pointer (xdotool),
// and read where a window stands (xwininfo).

#include "support/panelplaces.h"

#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

class SoundRecording;

// The client-area places of the main window that a person points at.
namespace MainWindowPlace {
inline const QPoint barePanel = PanelCorner + PanelPlace::bare;
inline const QPoint previousSlot = PanelCorner + PanelPlace::previousSlot;
inline const QPoint playPauseSlot = PanelCorner + PanelPlace::playPauseSlot;
inline const QPoint stopSlot = PanelCorner + PanelPlace::stopSlot;
inline const QPoint nextSlot = PanelCorner + PanelPlace::nextSlot;
inline const QPoint displayPicture{164, 60};
inline const QPoint progressBarEnd{320, 347};
inline QPoint listEntry(int index)
{
    return {100, 136 + 13 * index + 6};
}
} // namespace MainWindowPlace

// Runs a command and returns what it printed (up to 10 s).
QString runCommand(const QString &program, const QStringList &arguments);
// Whether a window manager serves the display.
bool windowManagerRuns();
// The first viewable window of process `pid` whose name matches `name`
// (both must hold: xdotool alone takes either).
QString findWindow(qint64 pid, const QString &name);
// Every viewable window of process `pid`.
QStringList windowsOf(qint64 pid);
// The screen place of a window's client area.
QPoint clientCorner(const QString &window);
// A window's client size.
QSize clientSize(const QString &window);
QString activeWindow();
// Where the X server has the pointer, in screen coordinates.
QPoint pointerPlace();
// Moves the pointer there; the program sees the move before anything done
// after it.
void movePointer(QPoint screen);
// The same, unless the pointer stands there already: xdotool waits for a
// move to the place where the pointer stands until it gives up, seconds
// later.
void moveTo(QPoint screen);
// Clicks where the pointer stands; returns the moment right before.
std::chrono::steady_clock::time_point click();
void pressKey(const QString &key);

// The real program started as a person starts it, on the X display, in a
// working folder of the test's, with a runtime folder of its own (so that
// it meets no session bus of the machine's).
class ProgramOnDisplay {
public:
    ~ProgramOnDisplay() { stop(); }
    // A variable of the program's environment for the next start(), over
    // the test's own: set to `value`, or removed when there is none.
    void setEnvironment(const QString &name, const std::optional<QString> &value);
    // Where its error output goes from the next start(): appended to this
    // file, or to the test's own error output while it is empty (the default).
    void setErrorFile(const QString &path) { errorFile_ = path; }
    // Starts it and waits until its main window is active; a failure is the
    // current test's (QTest::currentTestFailed()). `arguments` follow the
    // executable (a loader such as wine takes the program as its first).
    void start(const QString &executable, const QString &workingDir, const QString &runtimeDir,
               const QStringList &arguments = {});
    // Only starts it, for a program that may show a box instead of its
    // main window; a failure is the current test's.
    void launch(const QString &executable, const QString &workingDir, const QString &runtimeDir,
                const QStringList &arguments = {});
    // Waits until the main window of the launched program is active.
    void waitForMainWindow();
    void stop();
    // Waits up to `timeout` for the program to end by itself; its exit
    // code, or none when it is still running or did not exit normally.
    std::optional<int> waitForExit(std::chrono::milliseconds timeout);
    // Waits up to `timeout` for the program to end with `code`; when it does
    // not, the current test fails with what could be seen of it then
    // (seen()), `after` naming what should have ended it.
    void expectExit(std::chrono::milliseconds timeout, int code, const QString &after);
    // Closes the main window through the window manager (its Close, as the
    // title bar's close box and Alt+F4 ask for), which no focus elsewhere and
    // no key binding still to come can lose; a failure is the current test's.
    void closeMainWindow();
    // What a person and a debugger would see of the running program: whether
    // its main window is mapped, which window has the focus, whether a window
    // manager serves, and the stack of each thread of each of its processes.
    QString seen() const;
    qint64 pid() const { return process_.processId(); }
    QString mainWindow() const { return mainWindow_; }
    // When start() started the program, and when it first found the main
    // window on the display.
    std::chrono::steady_clock::time_point launched() const { return launched_; }
    std::chrono::steady_clock::time_point windowSeen() const { return windowSeen_; }
    // The screen place of the main window's client area.
    QPoint corner() const { return corner_; }
    // Opens the info window by its display picture and closes it by a
    // click on its text; returns the moment right before that click.
    std::chrono::steady_clock::time_point showAndCloseInfoWindow();
    // The program's windows other than the main window and the info
    // window: its message boxes.
    QStringList boxes() const;
    // The first box that shows within `within`; empty when none does.
    QString waitForBox(std::chrono::milliseconds within) const;
    // Closes the box as a person does, with "Return" or a click on its OK
    // button ("OK"), and waits until it is gone; a failure is the current
    // test's.
    void closeBox(const QString &box, const QString &how) const;

private:
    QProcess process_;
    std::vector<std::pair<QString, std::optional<QString>>> environment_;
    QString errorFile_;
    QString mainWindow_;
    std::chrono::steady_clock::time_point launched_;
    std::chrono::steady_clock::time_point windowSeen_;
    QPoint corner_;
};

// Around the tests that listen to the real program: the sound server's
// recording, and a window manager on the display when none runs.
class ListeningDesk {
public:
    // Why the desk cannot be set up here (no display, no sound server
    // named in LUMETRA_PULSE_SERVER); empty when it can.
    static QString missing();
    // Starts the recording of that server, which the program will play
    // into too, and the window manager; a failure is the current test's.
    void setUp(SoundRecording &recording);
    void tearDown();
    // Makes a CD folder at `root` as a person's disc holds it: player/,
    // Lumetra/ with the MP3s of `tracks` (two of them), and runtime/, a
    // private runtime folder with no session bus in it. A failure is the
    // current test's.
    static void makeCdFolder(const QString &root, const QString &tracks);

private:
    QProcess windowManager_;
};
