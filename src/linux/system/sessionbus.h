#pragma once
// The desktop's session bus, and whether it answers.
//
// Qt's accessibility bridge connects to the session bus on the window's
// thread while the main window is built, and libdbus waits for the bus
// there: forever for a socket that accepts and never answers, 25 s for a
// bus that never answers its Hello. So the program asks first, with GLib's
// D-Bus client on a connection of its own and within a bound, and leaves a
// bus that does not answer alone.

#include <QByteArray>
#include <chrono>

// How long the bus has to answer: connect, the authentication and the
// Hello call. A local dbus-daemon answers within milliseconds.
inline constexpr std::chrono::milliseconds sessionBusAnswerBound{250};

// The session bus address the desktop gives, as libdbus would take it:
// DBUS_SESSION_BUS_ADDRESS, else the socket "bus" in XDG_RUNTIME_DIR;
// empty when there is none.
QByteArray desktopSessionBusAddress();

// Whether a bus at `address` answers a Hello within `bound`: the first of
// its addresses that takes the connection is asked, as libdbus would use
// it. Only unix sockets are asked; any other kind of address (tcp,
// autolaunch, unixexec...) counts as not answering.
bool sessionBusAnswers(const QByteArray &address, std::chrono::milliseconds bound = sessionBusAnswerBound);

// Whether the desktop's session bus answered; asked on the first call.
bool answeringSessionBus();

// Called first thing, before any thread of the program's own starts (the
// few that GLib's client leaves behind only wait): asks the desktop's
// session bus. One that does not answer (none at all included: libdbus would then
// start one of its own through dbus-launch, by forking this process while
// the start-up sound's thread may be loading GStreamer's plugins) is
// replaced by an address that refuses at once, so that neither Qt's
// accessibility bridge nor the media controls wait for it. One that
// answers at the runtime folder's socket is named in the environment, so
// that Qt connects where the question went.
void useOnlyAnsweringSessionBus();
