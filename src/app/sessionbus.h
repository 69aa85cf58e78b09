#pragma once
// The desktop's session bus, as the program found it when it started.

// True when the desktop names a session bus: in the environment, or at
// its usual place in the runtime folder. Decided on the first call, before
// noAutolaunchedBus() changes the environment.
bool desktopSessionBus();

// Without a session bus of the desktop's, libdbus would start one of its
// own through dbus-launch (X11 autolaunch) for the first connection, by
// forking this process: the accessibility bridge's at start-up, while the
// start-up sound's thread may be loading GStreamer's plugins, and a child
// forked in the middle of that can hang and the window with it. No desktop
// service listens on such a bus, so the address is set to one that refuses
// at once. Called first thing, before any thread starts.
void noAutolaunchedBus();
