// The disc's own player, as a person holding the disc meets it: the image
// that tools/make-cd.sh writes, mounted read-only (fuseiso), and its
// autorun.sh run inside a minimal Debian root file system that has nothing
// of the player's stack (tests/cd/make-rootfs.sh, entered by
// tests/cd/in-rootfs.sh), on the test's X display with a window manager
// and into the test's sound server, whose output is recorded. Each row is
// a different mount path and user: the window is pixel for pixel the one
// the build on this machine shows, the start-up sound and a chosen track
// are heard, and closing ends with code 0. On this machine too, the disc's
// player maps no library of the machine's own Qt or GStreamer.
//
// Skips where the machine lacks root or mount namespaces (the root file
// system's set-up test says so), or has no display or sound server.
#include "desktop.h"
#include "recording.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The tone tracks of tests/listen: the one listed second starts at 300 Hz.
constexpr int chosenTrack = 1;
constexpr double chosenTone = 300;

QString rootfs()
{
    return QStringLiteral(LUMETRA_ROOTFS);
}

// The progress bar's fill in the main window's client area. After the
// start-up sound it shows how far the sound's last tick got, which varies
// by up to a tick from one start to the next.
const QRect progressFill{5, 346, 318, 4};

// The main window's client area as the screen shows it, with the progress
// bar's fill blanked.
QImage clientImage(const QString &window, const QString &shotPath)
{
    if (QProcess::execute(QStringLiteral("import"), {"-window", "root", shotPath}) != 0)
        return {};
    QImage client = QImage(shotPath).copy(QRect(clientCorner(window), clientSize(window)));
    QPainter(&client).fillRect(progressFill, Qt::black);
    return client;
}

// The files a process maps whose path matches `pattern`.
QStringList mappedFiles(qint64 pid, const QString &pattern)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    static const QRegularExpression mapping(QStringLiteral("^\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+\\S+\\s+(/.*)$"));
    const QRegularExpression wanted(pattern);
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const auto match = mapping.match(QString::fromUtf8(line));
        if (match.hasMatch() && wanted.match(match.captured(1)).hasMatch() && !files.contains(match.captured(1)))
            files << match.captured(1);
    }
    return files;
}

// glibc's own libraries, which the disc leaves to the machine.
bool glibcOwn(const QString &path)
{
    static const QRegularExpression name(QStringLiteral("/(ld-linux[^/]*|lib(c|m|dl|pthread|rt|resolv)\\.so[.0-9]*)$"));
    return name.match(path).hasMatch();
}

} // namespace

class DiscPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void playsWhereNothingIsInstalled_data();
    void playsWhereNothingIsInstalled();
    void mapsNothingOfTheMachine();

private:
    void mountImage();
    void takeReferenceWindow();
    void expectStartupSound(SteadyTime launched);
    void chooseAndHear();
    void closeAndExpectExit();

    SoundRecording recording;
    ListeningDesk desk;
    QTemporaryDir work;
    QString discMount;
    ProgramOnDisplay program;
    QImage reference;
};

void DiscPlayerTest::initTestCase()
{
    if (const QString missing = ListeningDesk::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (geteuid() != 0)
        QSKIP("needs root to mount the image for all users and to enter the root file system");
    if (!QFile::exists(rootfs() + QStringLiteral("/etc/debian_version")))
        QSKIP("no root file system: the test cd_rootfs makes it, and says why it could not");
    QVERIFY(work.isValid());
    QVERIFY2(QFile::exists(QStringLiteral(LUMETRA_DISC_IMAGE)), "no disc image: the test cd_disc_image makes it");
    mountImage();
    if (QTest::currentTestFailed())
        return;
    desk.setUp(recording);
    if (QTest::currentTestFailed())
        return;
    takeReferenceWindow();
}

void DiscPlayerTest::cleanupTestCase()
{
    program.stop();
    desk.tearDown();
    recording.stop();
    if (!discMount.isEmpty())
        QProcess::execute(QStringLiteral("fusermount"), {"-u", discMount});
}

void DiscPlayerTest::cleanup()
{
    program.stop();
}

// Read-only, for every user, as a desktop mounts a disc.
void DiscPlayerTest::mountImage()
{
    discMount = work.filePath(QStringLiteral("disc"));
    QVERIFY(QDir().mkpath(discMount));
    QCOMPARE(QProcess::execute(QStringLiteral("fuseiso"),
                               {"-n", QStringLiteral(LUMETRA_DISC_IMAGE), discMount, "-o", "allow_other"}),
             0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(discMount + QStringLiteral("/autorun.sh")), 10000);
}

// The window of the build on this machine, with its own Qt, fonts and
// plugins, in a CD folder holding the same tracks, after its start-up
// sound: what the disc's player must show.
void DiscPlayerTest::takeReferenceWindow()
{
    const QString cd = work.filePath(QStringLiteral("cd"));
    ListeningDesk::makeCdFolder(cd, QStringLiteral(LUMETRA_TONE_TRACKS));
    movePointer({1, 1});
    const SteadyTime launched = steady_clock::now();
    program.start(QStringLiteral(LUMETRA_EXECUTABLE), cd + QStringLiteral("/player"), cd + QStringLiteral("/runtime"));
    if (QTest::currentTestFailed())
        return;
    expectStartupSound(launched);
    reference = clientImage(program.mainWindow(), work.filePath(QStringLiteral("reference.png")));
    QVERIFY(!reference.isNull());
    program.stop();
}

// The start-up sound sounds and ends.
void DiscPlayerTest::expectStartupSound(SteadyTime launched)
{
    recording.waitForSoundToEnd(launched);
}

void DiscPlayerTest::chooseAndHear()
{
    movePointer(program.corner() + MainWindowPlace::barePanel);
    movePointer(program.corner() + MainWindowPlace::listEntry(chosenTrack));
    const SteadyTime chosen = click();
    recording.expectTone(chosen, chosenTone, QStringLiteral("the chosen track"));
}

// The window manager's Close, as a person closes the window.
void DiscPlayerTest::closeAndExpectExit()
{
    program.closeMainWindow();
    program.expectExit(30s, 0, QStringLiteral("its window was closed"));
}

void DiscPlayerTest::playsWhereNothingIsInstalled_data()
{
    QTest::addColumn<QString>("discPath");
    QTest::addColumn<int>("uid");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("homeWritable");
    QTest::newRow("mounted by the desktop, as root") << "/media/user/LUMETRA" << 0 << "/root" << true;
    QTest::newRow("a space and Cyrillic letters") << "/media/user/Диск Лумет ра" << 0 << "/root" << true;
    QTest::newRow("a colon, as a user") << "/run/media/user/LUMETRA:2" << 1000 << "/home/listener" << true;
    QTest::newRow("a home that cannot be written") << "/media/listener/LUMETRA" << 1000 << "/home/listener"
                                                   << false;
}

void DiscPlayerTest::playsWhereNothingIsInstalled()
{
    QFETCH(QString, discPath);
    QFETCH(int, uid);
    QFETCH(QString, home);
    QFETCH(bool, homeWritable);
    program.setEnvironment(QStringLiteral("LUMETRA_ROOTFS"), rootfs());
    program.setEnvironment(QStringLiteral("LUMETRA_DISC_MOUNT"), discMount);
    program.setEnvironment(QStringLiteral("LUMETRA_DISC_PATH"), discPath);
    program.setEnvironment(QStringLiteral("LUMETRA_UID"), QString::number(uid));
    program.setEnvironment(QStringLiteral("LUMETRA_HOME"), home);
    program.setEnvironment(QStringLiteral("LUMETRA_HOME_WRITABLE"), QString::number(homeWritable));
    movePointer({2, 2});
    const SteadyTime launched = steady_clock::now();
    program.start(QStringLiteral(LUMETRA_IN_ROOTFS), QStringLiteral("/"), work.path());
    if (QTest::currentTestFailed())
        return;
    expectStartupSound(launched);

    const QImage shown = clientImage(program.mainWindow(), work.filePath(QStringLiteral("disc.png")));
    if (shown != reference) {
        // Left in the test's folder for a look.
        shown.save(QStringLiteral("discplayer-window.png"));
        reference.save(QStringLiteral("discplayer-reference.png"));
        QFAIL(qPrintable(QStringLiteral("the window differs from the one of this machine's build (%1 x %2 against %3 x %4)")
                             .arg(shown.width())
                             .arg(shown.height())
                             .arg(reference.width())
                             .arg(reference.height())));
    }
    chooseAndHear();
    if (QTest::currentTestFailed())
        return;
    closeAndExpectExit();
}

// Started on this machine, which has its own Qt and GStreamer: every
// library it maps comes from the disc but glibc's, its plugin registry is
// the disc's, and its font cache is its own, in the cache folder it is
// given.
void DiscPlayerTest::mapsNothingOfTheMachine()
{
    const QString cache = work.filePath(QStringLiteral("cache"));
    program.setEnvironment(QStringLiteral("XDG_CACHE_HOME"), cache);
    program.start(discMount + QStringLiteral("/autorun.sh"), QStringLiteral("/"), work.path());
    if (QTest::currentTestFailed())
        return;
    chooseAndHear();
    const QStringList libraries = mappedFiles(program.pid(), QStringLiteral("\\.so[.0-9]*$"));
    QVERIFY(!libraries.isEmpty());
    QStringList foreign;
    for (const QString &library : libraries) {
        if (!library.startsWith(discMount + QLatin1Char('/')) && !glibcOwn(library))
            foreign << library;
    }
    QVERIFY2(foreign.isEmpty(), qPrintable(QStringLiteral("maps the machine's %1").arg(foreign.join(QStringLiteral(", ")))));
    QVERIFY2(libraries.contains(discMount + QStringLiteral("/player/lib/gstreamer-1.0/libgstpulseaudio.so")),
             "the disc's sound server plugin is not loaded");
    // The plugin registry is the disc's, only read: nothing of GStreamer's
    // is written to the cache.
    QDirIterator written(cache, QDir::Files, QDirIterator::Subdirectories);
    while (written.hasNext()) {
        const QString file = written.next();
        QVERIFY2(!file.contains(QLatin1String("gstreamer")) && !file.contains(QLatin1String("registry")),
                 qPrintable(QStringLiteral("wrote %1").arg(file)));
    }
    for (const QString &fontCache : mappedFiles(program.pid(), QStringLiteral("\\.cache-[0-9]+$")))
        QVERIFY2(fontCache.startsWith(cache + QLatin1Char('/')), qPrintable(QStringLiteral("maps the font cache %1").arg(fontCache)));
    closeAndExpectExit();
}

QTEST_GUILESS_MAIN(DiscPlayerTest)
#include "tst_discplayer.moc"
