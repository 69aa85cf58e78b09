#pragma once
// A PulseAudio server of the benchmark's own, with one null sink as its
// default, in a private runtime folder: no sound card and no system daemon
// needed. The process environment points every sound client of the
// benchmark and of its children (PULSE_SERVER) at it while it lives.

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer &) = delete;
    PrivateSoundServer &operator=(const PrivateSoundServer &) = delete;

    bool running() const { return pid_ > 0; }

private:
    QTemporaryDir folder_;
    pid_t pid_ = -1;
};
