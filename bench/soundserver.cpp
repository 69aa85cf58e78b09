/*
 * Starts a PulseAudio child process and blocks until pactl gets through to it. If the spawn or the
 * wait fails, pid_ ends at -1, so running() is false and the destructor has nothing to stop.
 */
#include "soundserver.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

PrivateSoundServer::PrivateSoundServer()
{
    const QByteArray socket = folder_.filePath(QStringLiteral("native")).toUtf8();
    const QByteArray protocol = "module-native-protocol-unix auth-anonymous=1 socket=" + socket;
    const char *argv[] = {"pulseaudio", "--daemonize=no", "--system=no", "--exit-idle-time=-1", "-n",
                          "--log-target=stderr", "--log-level=0", "--load", protocol.constData(),
                          "--load", "module-null-sink sink_name=bench", nullptr};
    // Set before the spawn, which hands the child environ as it stands then.
    qputenv("XDG_RUNTIME_DIR", folder_.path().toUtf8());
    if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
        pid_ = -1;
        return;
    }
    // pactl inherits this, so the loop asks the private server.
    qputenv("PULSE_SERVER", "unix:" + socket);
    // The server takes a moment to open its socket; until then pactl
    // complains, quietly.
    for (int attempt = 0; attempt < 100; ++attempt) {
        QProcess pactl;
        pactl.setStandardOutputFile(QProcess::nullDevice());
        pactl.setStandardErrorFile(QProcess::nullDevice());
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("set-default-sink"), QStringLiteral("bench")});
        // Success also makes bench the default sink.
        if (pactl.waitForFinished() && pactl.exitStatus() == QProcess::NormalExit && pactl.exitCode() == 0)
            return;
        // 100 failed tries with 50 ms pauses take at least 5 s.
        QThread::msleep(50);
    }
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

PrivateSoundServer::~PrivateSoundServer()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}
