/*
 * Carries SIGTERM, SIGINT and SIGHUP into the Qt event loop through a pipe: the handler writes to
 * one end, a socket notifier watches the other.
 */
#include "endsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A signal handler may do next to nothing: it writes a byte that the
// message loop reads.
int signalPipe[2] = {-1, -1};

void caught(int signal)
{
    // The interrupted code may be about to check errno, which write() can overwrite.
    const int savedErrno = errno;
    const char byte = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

void catchEndSignals()
{
    // If pipe2 fails, no handler is installed and the signals keep their current actions.
    if (signalPipe[0] >= 0 || ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = caught;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

void onEndSignal(QObject *owner, const std::function<void()> &end)
{
    catchEndSignals();
    if (signalPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(qintptr(signalPipe[0]), QSocketNotifier::Read, owner);
    QObject::connect(notifier, &QSocketNotifier::activated, owner, [end] {
        char bytes[16];
        // Empties the pipe until the non-blocking read fails, so signals waiting together give one
        // end() call.
        while (::read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        end();
    });
}
