// The process as the session meets it: a logout or a terminal ends it with
// a signal, and a terminal without a display starts it. The real program,
// its sound recorded from the sound server the test command names in
// LUMETRA_PULSE_SERVER (the signal cases skip without it or without an X
// display).
#include "desktop.h"
#include "recording.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

using MainWindowPlace::listEntry;

namespace {

// The track list of the CD folder: a folder named like a track (a box),
// then the two test tracks (tests/listen/CMakeLists.txt); the last one
// lasts 8 s and sounds 300 Hz in its first second.
constexpr int unplayableEntry = 0;
constexpr int longTrackEntry = 2;
constexpr double longTrackTone = 300;

// The X display number of a server started and ended here: a display that
// is gone.
// A display whose server has ended. Its number lies far above those that
// the other tests' servers take (each the lowest free one, from 0), and
// differs from run to run, so that no server of another test, or of a run
// beside this one, takes it over before the program looks.
QString goneDisplay()
{
    int number = 4000 + int(QCoreApplication::applicationPid() % 4000);
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
           || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
        ++number;
    const QString display = QStringLiteral(":%1").arg(number);
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {display, "-nolisten", "tcp"});
    if (!server.waitForStarted())
        return QStringLiteral("");
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
    for (int i = 0; i < 200 && !QFile::exists(socket); ++i)
        QThread::msleep(50);
    const bool served = QFile::exists(socket);
    server.terminate();
    server.waitForFinished(5000);
    return served ? display : QStringLiteral("");
}

} // namespace

class ProcessTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void noDisplay_data();
    void noDisplay();
    void endSignal_data();
    void endSignal();

private:
    bool listening = false;
    SoundRecording recording;
    ListeningDesk desk;
    QTemporaryDir root;
    ProgramOnDisplay program;
};

void ProcessTest::initTestCase()
{
    QVERIFY(root.isValid());
    // As in a session, which always has one.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!ListeningDesk::missing().isEmpty())
        return;
    desk.setUp(recording);
    if (QTest::currentTestFailed())
        return;
    ListeningDesk::makeCdFolder(root.path(), QStringLiteral(LUMETRA_TONE_TRACKS));
    QVERIFY(QDir(root.filePath(QStringLiteral("Lumetra"))).mkdir(QStringLiteral("A folder.mp3")));
    listening = true;
}

void ProcessTest::cleanupTestCase()
{
    desk.tearDown();
    recording.stop();
}

void ProcessTest::cleanup()
{
    program.stop();
}

void ProcessTest::noDisplay_data()
{
    // The environment's display variables: unset when null.
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("waylandDisplay");
    QTest::newRow("no display named") << QString() << QString();
    // Empty (not null) when Xvfb did not start.
    QTest::newRow("a display that is gone") << goneDisplay() << QString();
    // On a Wayland session the program asks for XWayland, then Wayland.
    QTest::newRow("a Wayland session without its compositor") << QString() << QStringLiteral("lumetra-test-none");
}

// One line says that no display could be opened, and the exit code is 1.
void ProcessTest::noDisplay()
{
    QFETCH(QString, display);
    QFETCH(QString, waylandDisplay);
    if (display.isEmpty() && !display.isNull())
        QSKIP("Xvfb did not start and end here");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isNull())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!waylandDisplay.isNull())
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandDisplay);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    QProcess lumetra;
    lumetra.setProcessEnvironment(environment);
    lumetra.setWorkingDirectory(root.path());
    lumetra.start(QStringLiteral(LUMETRA_EXECUTABLE), {});
    QVERIFY(lumetra.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(lumetra.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qInfo("%s", qPrintable(lines.join(QLatin1String(" | "))));
    QCOMPARE(lumetra.exitStatus(), QProcess::NormalExit);
    QCOMPARE(lumetra.exitCode(), 1);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String("no display could be opened")), qPrintable(lines.first()));
}

void ProcessTest::endSignal_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("overABox");
    QTest::newRow("SIGTERM while a track plays") << SIGTERM << false;
    QTest::newRow("SIGINT while a track plays") << SIGINT << false;
    QTest::newRow("SIGHUP while a track plays") << SIGHUP << false;
    QTest::newRow("SIGTERM while an error box is open") << SIGTERM << true;
}

// As the close box: the sound stops at once, and the exit code is 0.
void ProcessTest::endSignal()
{
    QFETCH(int, signal);
    QFETCH(bool, overABox);
    if (!listening)
        QSKIP(qPrintable(ListeningDesk::missing()));
    program.start(QStringLiteral(LUMETRA_EXECUTABLE), root.filePath(QStringLiteral("player")),
                  root.filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    // The start-up sound has ended.
    recording.waitForSoundToEnd(program.launched());
    if (QTest::currentTestFailed())
        return;

    if (overABox) {
        // The track plays; then a choice that cannot be played stops it
        // and shows its box.
        movePointer(program.corner() + listEntry(longTrackEntry));
        click();
        movePointer(program.corner() + listEntry(unplayableEntry));
        click();
        QVERIFY2(!program.waitForBox(10s).isEmpty(), "no error box");
    } else {
        movePointer(program.corner() + listEntry(longTrackEntry));
        const SteadyTime chosen = click();
        recording.expectTone(chosen, longTrackTone, QStringLiteral("the chosen track"));
        if (QTest::currentTestFailed())
            return;
    }

    const SteadyTime sent = steady_clock::now();
    QCOMPARE(::kill(pid_t(program.pid()), signal), 0);
    // Ended by itself, with code 0, not by the signal.
    program.expectExit(10s, 0, QStringLiteral("the signal"));
    if (QTest::currentTestFailed())
        return;
    // The track would play on for seconds more.
    recording.expectQuietAfter(sent, sent + atOnce + 1500ms, QStringLiteral("the signal"));
}

QTEST_GUILESS_MAIN(ProcessTest)
#include "tst_process.moc"
