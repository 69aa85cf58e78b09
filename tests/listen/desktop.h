#pragma once
// What the end-to-end tests do on the X display as a person does it: find
// the program's windows, point and click with the real pointer (xdotool),
// and read where a window stands (xwininfo).

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <chrono>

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
// Moves the pointer there and lets the program see it.
void movePointer(QPoint screen);
// Clicks where the pointer stands; returns the moment right before.
std::chrono::steady_clock::time_point click();
void pressKey(const QString &key);
