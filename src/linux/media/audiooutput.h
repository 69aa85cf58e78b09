#pragma once
// Where the sound goes when no sink is named: the desktop's sound server
// when one answers, the ALSA default device otherwise, and a silent
// real-time sink when the machine has nothing to play on. Asked anew for
// every file opened, so a server started or stopped meanwhile is found.

#include <QByteArray>

// The audio sink as a gst-launch description. GStreamer must be started.
QByteArray desktopAudioOutput();
