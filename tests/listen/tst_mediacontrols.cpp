// The desktop's media controls, heard: the real program on a session bus of
// the test's own (dbus-daemon) and on the X display, a track chosen with
// the pointer as a person chooses it, then moved from the bus with Seek and
// SetPosition; the recording of the sound server must play the second it
// was moved to. And the desktop's way out: Quit while an error box is open
// ends the program, the sound stops at once and the exit code is 0.
//
// The test command starts the sound server and names it in
// LUMETRA_PULSE_SERVER; without it, or without an X display, the test
// skips.
#include "desktop.h"
#include "pointersteps.h"
#include "recording.h"
#include "support/privatebus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

const QString busName = QStringLiteral("org.mpris.MediaPlayer2.lumetra");
const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");
// The second entry of the list: 8 s, 300 Hz in its first second, 100 Hz
// more each second after.
constexpr int chosenTrack = 1;
double toneOfSecond(int second)
{
    return 300 + 100 * second;
}
// A track listed after the two tone tracks that cannot be played.
const QString brokenName = QStringLiteral(u"Яма.mp3");
// How long the recording is checked for silence once a sound had to end.
constexpr auto quietFor = 1500ms;

double secondsOf(steady_clock::duration span)
{
    return duration<double>(span).count();
}

// A dbus-daemon of the test's own, with the desktop's connection to it.
class SessionBus : public PrivateSessionBus {
public:
    ~SessionBus() { QDBusConnection::disconnectFromBus(QStringLiteral("desktop")); }
    // The desktop's side: what its media controls send.
    QDBusConnection desktop() { return QDBusConnection::connectToBus(address(), QStringLiteral("desktop")); }
};

} // namespace

class MediaControlsTest : public QObject {
    Q_OBJECT
public:
    MediaControlsTest();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void movedTrackIsHeard_data();
    void movedTrackIsHeard();
    void quitWithAnErrorBoxOpen();

private:
    void startProgram();
    QDBusMessage callPlayer(const QString &method, const QVariantList &arguments = {});
    QVariant property(const QString &name);
    void choose();
    void command(const QString &method, const QVariantList &arguments = {});
    void expectSecond(int second);

    SoundRecording recording;
    ListeningDesk desk;
    QTemporaryDir root;
    std::unique_ptr<SessionBus> bus;
    std::unique_ptr<ProgramOnDisplay> program;
    WindowPointer pointer{[this](QPoint client) { return program->corner() + client; }};
    SteadyTime lastCommand;
    StepLanguage language;
};

MediaControlsTest::MediaControlsTest()
{
    language.add(QStringLiteral("choose"), [this] { choose(); });
    language.add(QStringLiteral("silent"), [this](const StepArgument &span) {
        const SteadyTime from = steady_clock::now();
        recording.expectQuietAfter(from, from + span.span(), QStringLiteral("the track was set to stand"));
    });
    language.add(QStringLiteral("hear"), [this](const StepArgument &second) { expectSecond(second.number()); });
    for (const char *method : {"Pause", "Play", "Stop"})
        language.add(QString::fromLatin1(method).toLower(), [this, method] { command(QLatin1String(method)); });
    language.add(QStringLiteral("setposition"), [this](const StepArgument &to) {
        const QVariantMap metadata = qdbus_cast<QVariantMap>(property(QStringLiteral("Metadata")));
        command(QStringLiteral("SetPosition"),
                {QVariant::fromValue(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>()),
                 qlonglong(to.seconds() * 1e6)});
    });
    language.add(QStringLiteral("seek"), [this](const StepArgument &to) {
        command(QStringLiteral("Seek"),
                {qlonglong(to.seconds() * 1e6) - property(QStringLiteral("Position")).toLongLong()});
    });
}

void MediaControlsTest::initTestCase()
{
    if (const QString missing = ListeningDesk::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        QSKIP("no dbus-daemon (scripts/setup.sh test installs dbus)");
    desk.setUp(recording);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(root.isValid());
    ListeningDesk::makeCdFolder(root.path(), QStringLiteral(LUMETRA_TONE_TRACKS));
    QFile broken(root.filePath(QStringLiteral("Lumetra/") + brokenName));
    QVERIFY(broken.open(QIODevice::WriteOnly) && broken.write("no sound in here\n") > 0);
}

void MediaControlsTest::cleanupTestCase()
{
    desk.tearDown();
    recording.stop();
}

void MediaControlsTest::init()
{
    bus = std::make_unique<SessionBus>();
    QVERIFY(bus->start());
}

void MediaControlsTest::cleanup()
{
    program.reset();
    bus.reset();
}

// Started on the test's bus; the start-up sound has ended when it returns.
void MediaControlsTest::startProgram()
{
    program = std::make_unique<ProgramOnDisplay>();
    program->setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus->address());
    program->setEnvironment(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    program->start(QStringLiteral(LUMETRA_EXECUTABLE), root.filePath(QStringLiteral("player")),
                   root.filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    QDBusConnection desktop = bus->desktop();
    QVERIFY(desktop.isConnected());
    QTRY_VERIFY_WITH_TIMEOUT(desktop.interface()->isServiceRegistered(busName).value(), 10000);
    recording.waitForSoundToEnd(program->launched());
}

QDBusMessage MediaControlsTest::callPlayer(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, player, method);
    call.setArguments(arguments);
    return bus->desktop().call(call);
}

QVariant MediaControlsTest::property(const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(busName, objectPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << player << name;
    const QDBusMessage reply = bus->desktop().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

void MediaControlsTest::movedTrackIsHeard_data()
{
    // Steps: choose (the pointer clicks the second entry of the list), wait
    // S (seconds), pause, play, stop (over the bus), setposition S (to S
    // seconds, with the open track's id), seek S (on by as much as takes
    // the track to S seconds from where it is read to stand), silent S (the
    // sound ends at once and stays off until S seconds from now), hear S
    // (the track's second S sounds at once after the last command).
    QTest::addColumn<QString>("steps");
    QTest::newRow("SetPosition while playing") << "choose, wait 1, setposition 5.5, hear 5";
    QTest::newRow("Seek on while playing") << "choose, wait 1, seek 4.5, hear 4";
    QTest::newRow("Seek back while playing") << "choose, wait 3, seek 1.5, hear 1";
    QTest::newRow("SetPosition while paused, then Play")
        << "choose, wait 1, pause, setposition 6.5, silent 2.5, play, hear 6";
    QTest::newRow("SetPosition after Stop, then Play")
        << "choose, wait 1, stop, setposition 3.5, silent 2.5, play, hear 3";
}

void MediaControlsTest::movedTrackIsHeard()
{
    QFETCH(QString, steps);
    startProgram();
    if (QTest::currentTestFailed())
        return;
    language.performAll(steps);
}

// The pointer clicks the chosen entry of the list, coming from the bare
// panel; it plays from its first second.
void MediaControlsTest::choose()
{
    pointer.pointAt(MainWindowPlace::barePanel);
    lastCommand = pointer.clickAt(MainWindowPlace::listEntry(chosenTrack));
    QTRY_COMPARE(property(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    expectSecond(0);
}

// A command of the desktop's media controls, which the player answers.
void MediaControlsTest::command(const QString &method, const QVariantList &arguments)
{
    lastCommand = steady_clock::now();
    const QDBusMessage reply = callPlayer(method, arguments);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
}

// The chosen track's second `second` sounds at once after the last
// command.
void MediaControlsTest::expectSecond(int second)
{
    recording.expectTone(lastCommand, toneOfSecond(second), QStringLiteral("second %1, after the command,").arg(second));
}

// The desktop's Quit while the box of a bad choice is open: the box goes,
// the sound stops at once, and the program ends with exit code 0.
void MediaControlsTest::quitWithAnErrorBoxOpen()
{
    startProgram();
    if (QTest::currentTestFailed())
        return;
    choose();
    if (QTest::currentTestFailed())
        return;
    const qsizetype windowsBefore = windowsOf(program->pid()).size();
    const QString broken = QUrl::fromLocalFile(root.filePath(QStringLiteral("Lumetra/") + brokenName)).toString();
    const QDBusMessage chosen = callPlayer(QStringLiteral("OpenUri"), {broken});
    QVERIFY2(chosen.type() == QDBusMessage::ReplyMessage, qPrintable(chosen.errorMessage()));
    // The box is a window of its own on the display, over the main window.
    QTRY_VERIFY_WITH_TIMEOUT(windowsOf(program->pid()).size() > windowsBefore, 10000);
    // Commands are refused while it is open; the desktop's way out is not.
    const QDBusMessage next = callPlayer(QStringLiteral("Previous"));
    QCOMPARE(next.type(), QDBusMessage::ErrorMessage);
    QCOMPARE(next.errorName(), QStringLiteral("org.lumetra.Player.Error.MessageBoxOpen"));

    const SteadyTime quit = steady_clock::now();
    QDBusMessage call = QDBusMessage::createMethodCall(busName, objectPath, QStringLiteral("org.mpris.MediaPlayer2"),
                                                       QStringLiteral("Quit"));
    const QDBusMessage reply = bus->desktop().call(call);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    program->expectExit(30s, 0, QStringLiteral("Quit"));
    if (QTest::currentTestFailed())
        return;
    qInfo("ended %.3f s after Quit", secondsOf(steady_clock::now() - quit));
    // Nothing is left playing either.
    recording.expectQuietAfter(quit, quit + atOnce + quietFor, QStringLiteral("Quit"));
}

QTEST_GUILESS_MAIN(MediaControlsTest)
#include "tst_mediacontrols.moc"
