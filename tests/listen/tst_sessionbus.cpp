// A session bus that misbehaves never holds the player: whatever the bus
// named in DBUS_SESSION_BUS_ADDRESS does (none, refused, a socket that
// never answers, a bus that never answers its Hello, a bus that stops
// answering while a track plays), the real program's window appears at
// once, a chosen track is heard, and once a person closes the window the
// sound stops at once and the program ends promptly with exit code 0.
// Each bus is the test's own: made here, or a dbus-daemon started here and
// stopped with SIGSTOP.
//
// The test command starts the sound server and names it in
// LUMETRA_PULSE_SERVER; without it, or without an X display, the test
// skips.
#include "desktop.h"
#include "recording.h"
#include "support/privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

using MainWindowPlace::listEntry;

namespace {

// The window after the start, and the end after the close, each within 5
// s; 1 s more in the sanitizer build, where the program runs several
// times slower (see tests/listen/CMakeLists.txt). The bound separates the
// working case, up to 1.4 s under CI's load (bench_startup prints the
// start's figures), from the faults: a bus that never answers held the
// window, or the end, for 25 s (libdbus's own timeout) or for good.
constexpr auto withoutTheBus = 5s + milliseconds(LUMETRA_SLOWER_BUILD_MS);
// The second track of the list sounds 300 Hz in its first second and
// lasts 8 s: it still plays when the window is closed.
constexpr int chosenTrack = 1;
constexpr double chosenTone = 300;
// How long the recording is checked for silence once the sound had to end
// after the close.
constexpr auto quietAfterClose = 1500ms;
const QString mediaControlsName = QStringLiteral("org.mpris.MediaPlayer2.lumetra");

double secondsOf(steady_clock::duration span)
{
    return duration<double>(span).count();
}

// A bus that takes connections at a unix socket and then misbehaves, on
// a thread of its own (the test's thread is often busy in xdotool).
class MisbehavingBus {
public:
    enum class Manner {
        // Takes the connection and never writes a byte.
        Silent,
        // Completes the authentication, then ignores every message,
        // Hello included.
        DeafAfterHandshake,
    };

    MisbehavingBus(const QString &path, Manner manner) : path_(QFile::encodeName(path)), manner_(manner) {}
    ~MisbehavingBus()
    {
        if (thread_.joinable()) {
            const char byte = 0;
            (void)!::write(wake_[1], &byte, 1);
            thread_.join();
        }
        for (int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }

    bool listen()
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path_.size()) >= sizeof(address.sun_path) || ::pipe(wake_) != 0)
            return false;
        std::memcpy(address.sun_path, path_.constData(), size_t(path_.size()));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
            || ::listen(listener_, 16) != 0)
            return false;
        thread_ = std::thread([this] { serve(); });
        return true;
    }
    QString address() const { return QStringLiteral("unix:path=") + QFile::decodeName(path_); }

private:
    struct Client {
        int fd;
        QByteArray received;
        bool begun = false;
    };

    void serve()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> watched{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Client &client : clients)
                watched.push_back({client.fd, POLLIN, 0});
            if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
                break;
            if (watched[0].revents)
                break;
            // The clients that were watched; one accepted now is watched
            // from the next round on.
            const size_t polled = clients.size();
            if (watched[1].revents & POLLIN) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    clients.push_back({fd, {}});
            }
            for (size_t i = 0; i < polled; ++i) {
                if (!watched[i + 2].revents)
                    continue;
                char chunk[4096];
                const ssize_t n = ::read(clients[i].fd, chunk, sizeof(chunk));
                if (n <= 0) {
                    ::close(clients[i].fd);
                    clients[i].fd = -1;
                    continue;
                }
                if (manner_ == Manner::DeafAfterHandshake && !clients[i].begun) {
                    clients[i].received.append(chunk, n);
                    answerAuthentication(clients[i]);
                }
            }
            std::erase_if(clients, [](const Client &client) { return client.fd < 0; });
        }
        for (const Client &client : clients)
            ::close(client.fd);
    }

    // The bus's side of the authentication: any user is welcome.
    static void answerAuthentication(Client &client)
    {
        while (!client.received.isEmpty() && client.received[0] == '\0')
            client.received.remove(0, 1);
        qsizetype end;
        while (!client.begun && (end = client.received.indexOf("\r\n")) >= 0) {
            const QByteArray line = client.received.left(end);
            client.received.remove(0, end + 2);
            QByteArray answer;
            if (line.startsWith("AUTH "))
                answer = "OK 0123456789abcdef0123456789abcdef\r\n";
            else if (line == "NEGOTIATE_UNIX_FD")
                answer = "AGREE_UNIX_FD\r\n";
            else if (line == "BEGIN")
                client.begun = true;
            else
                answer = "ERROR\r\n";
            if (!answer.isEmpty())
                (void)!::send(client.fd, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL);
        }
    }

    QByteArray path_;
    Manner manner_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

// Whether `name` has an owner on the bus at `address`.
bool nameOwned(const QString &address, const QString &name)
{
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("probe"));
    const bool owned = bus.isConnected() && bus.interface()->isServiceRegistered(name).value();
    QDBusConnection::disconnectFromBus(QStringLiteral("probe"));
    return owned;
}

enum class BusKind { None, Refused, Silent, DeafAfterHandshake, StopsWhilePlaying };

} // namespace

Q_DECLARE_METATYPE(BusKind)

class SessionBusTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void busNeverHoldsThePlayer_data();
    void busNeverHoldsThePlayer();

private:
    SoundRecording recording;
    ListeningDesk desk;
    QTemporaryDir root;
    std::unique_ptr<ProgramOnDisplay> program;
};

void SessionBusTest::initTestCase()
{
    if (const QString missing = ListeningDesk::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    desk.setUp(recording);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(root.isValid());
    // The runtime folder has no bus in it: the program meets only the bus
    // each case names.
    ListeningDesk::makeCdFolder(root.path(), QStringLiteral(LUMETRA_TONE_TRACKS));
}

void SessionBusTest::cleanupTestCase()
{
    desk.tearDown();
    recording.stop();
}

void SessionBusTest::cleanup()
{
    program.reset();
}

void SessionBusTest::busNeverHoldsThePlayer_data()
{
    QTest::addColumn<BusKind>("bus");
    QTest::newRow("no session bus") << BusKind::None;
    QTest::newRow("refused: no socket at the address") << BusKind::Refused;
    QTest::newRow("takes the connection, never answers") << BusKind::Silent;
    QTest::newRow("authenticates, never answers Hello") << BusKind::DeafAfterHandshake;
    QTest::newRow("answers, then stops while a track plays") << BusKind::StopsWhilePlaying;
}

void SessionBusTest::busNeverHoldsThePlayer()
{
    QFETCH(BusKind, bus);
    std::unique_ptr<MisbehavingBus> misbehaving;
    std::unique_ptr<PrivateSessionBus> daemon;
    std::optional<QString> address;
    switch (bus) {
    case BusKind::None:
        break;
    case BusKind::Refused:
        address = QStringLiteral("unix:path=") + root.filePath(QStringLiteral("nobody-listens"));
        break;
    case BusKind::Silent:
    case BusKind::DeafAfterHandshake: {
        const QString socket = root.filePath(QStringLiteral("bus"));
        QFile::remove(socket);
        misbehaving = std::make_unique<MisbehavingBus>(
            socket, bus == BusKind::Silent ? MisbehavingBus::Manner::Silent
                                           : MisbehavingBus::Manner::DeafAfterHandshake);
        QVERIFY(misbehaving->listen());
        address = misbehaving->address();
        break;
    }
    case BusKind::StopsWhilePlaying: {
        const QString executable = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (executable.isEmpty())
            QSKIP("no dbus-daemon (scripts/setup.sh test installs dbus)");
        daemon = std::make_unique<PrivateSessionBus>();
        QVERIFY(daemon->start(executable));
        address = daemon->address();
        break;
    }
    }

    program = std::make_unique<ProgramOnDisplay>();
    program->setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    const SteadyTime launched = steady_clock::now();
    program->start(QStringLiteral(LUMETRA_EXECUTABLE), root.filePath(QStringLiteral("player")),
                   root.filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    const auto toWindow = program->windowSeen() - launched;
    qInfo("window seen %.3f s after the start", secondsOf(toWindow));
    QVERIFY2(toWindow <= withoutTheBus, qPrintable(QStringLiteral("window after %1 s").arg(secondsOf(toWindow))));

    // The start-up sound ends before the choice.
    recording.waitForSoundToEnd(program->launched());
    if (QTest::currentTestFailed())
        return;
    // On a bus that answers, the media controls are offered as usual.
    if (daemon) {
        QTRY_VERIFY_WITH_TIMEOUT(nameOwned(daemon->address(), mediaControlsName), 10000);
    }

    // The pointer comes from elsewhere on the window, as a person's does
    // (and a move to where it already stands would never be seen).
    movePointer(program->corner() + MainWindowPlace::barePanel);
    movePointer(program->corner() + listEntry(chosenTrack));
    const SteadyTime chosen = click();
    recording.expectTone(chosen, chosenTone, QStringLiteral("the chosen track"));
    if (QTest::currentTestFailed())
        return;
    if (daemon) {
        daemon->stopAnswering();
        QTest::qWait(500);
        QVERIFY2(recording.soundBetween(recording.recordedUntil() - 200ms, recording.recordedUntil()),
                 "the track no longer plays before the close");
    }

    // Closed as a person closes it, by the window manager's Close.
    const SteadyTime closed = steady_clock::now();
    program->closeMainWindow();
    program->expectExit(30s, 0, QStringLiteral("its window was closed"));
    const auto toEnd = steady_clock::now() - closed;
    if (QTest::currentTestFailed())
        return;
    qInfo("ended %.3f s after the close", secondsOf(toEnd));
    recording.expectQuietAfter(closed, closed + atOnce + quietAfterClose, QStringLiteral("the close"));
    QVERIFY2(toEnd <= withoutTheBus, qPrintable(QStringLiteral("ended %1 s after the close").arg(secondsOf(toEnd))));
}

QTEST_GUILESS_MAIN(SessionBusTest)
#include "tst_sessionbus.moc"
