/*
 * Runs a dbus-daemon as a child process and takes its address from the first line it prints. The
 * destructor ends the child even while stopAnswering() holds it stopped.
 */
#include "privatebus.h"

#include <QStandardPaths>

#include <csignal>
#include <sys/types.h>

PrivateSessionBus::~PrivateSessionBus()
{
    if (daemon_.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(daemon_.processId()), SIGCONT);
    // SIGTERM stays pending in a stopped process, so the SIGCONT above comes first.
    daemon_.terminate();
    if (!daemon_.waitForFinished(5000))
        daemon_.kill();
    daemon_.waitForFinished(5000);
}

bool PrivateSessionBus::start(const QString &executable)
{
    const QString daemon =
        executable.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")) : executable;
    if (daemon.isEmpty())
        return false;
    daemon_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted())
        return false;
    // Output may arrive in pieces, so wait for a whole line; 10 s of silence or an exit ends the
    // loop.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    return !address_.isEmpty();
}

void PrivateSessionBus::stopAnswering()
{
    ::kill(pid_t(daemon_.processId()), SIGSTOP);
}
