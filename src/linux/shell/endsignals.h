#pragma once
// SIGTERM, SIGINT and SIGHUP, which a logout or a terminal sends, end the
// program as its close box does: the sound stops at once, the windows go,
// and the exit code is 0. The default action would kill the process on
// the spot, with the sound server playing out what it was given.

#include <QObject>
#include <functional>

// Catches the three signals from now on and holds them until the message
// loop can take them; safe to call more than once.
void catchEndSignals();
// Runs `end` on this thread's message loop for every signal caught, also
// one caught before this call, while `owner` lives.
void onEndSignal(QObject *owner, const std::function<void()> &end);
