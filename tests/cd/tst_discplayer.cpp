// The disc's own player, as a person holding the disc meets it: the image
// that tools/make-cd.sh writes, mounted read-only (fuseiso), and its
// autorun.sh run inside a minimal Debian 12 or 13 root file system that has
// nothing of the player's stack (tests/cd/make-rootfs.sh, entered by
// tests/cd/in-rootfs.sh), or one that has the common libraries a desktop
// holds, on the test's X display with a window manager and into the test's
// sound server, whose output is recorded. Each row is a different mount
// path, user or root: the player runs from a memory folder, with the
// common libraries the root's where it has them and the disc's where it
// lacks them; the window is pixel for pixel the one the build on this
// machine shows, the start-up sound and a chosen track are heard, closing
// ends with code 0, and the memory folder is gone after, also when the
// player was ended by a signal. On this machine too, the disc's player maps
// no library of the machine's own Qt or GStreamer, nor any that draws.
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

#include <algorithm>
#include <optional>

#include <csignal>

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

// The same with the common libraries a desktop holds.
QString rootfsWithLibraries()
{
    return QStringLiteral(LUMETRA_ROOTFS_LIBRARIES);
}

// Debian 13, bare and with the common libraries, which are newer than the
// disc's.
QString trixie()
{
    return QStringLiteral(LUMETRA_ROOTFS_TRIXIE);
}

QString trixieWithLibraries()
{
    return QStringLiteral(LUMETRA_ROOTFS_TRIXIE_LIBRARIES);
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

// What must always be the disc's: Qt, GStreamer, and what draws text or
// pixels, so that the window is the same everywhere.
bool alwaysTheDiscs(const QString &path)
{
    static const QRegularExpression name(QStringLiteral(
        "/lib(Qt6|gst|freetype|harfbuzz|fontconfig|graphite2|png16|jpeg|xcb-image|EGL|GL|OpenGL|icu|orc)[^/]*$"));
    return name.match(path).hasMatch();
}

// The memory folder the player runs from, as its mappings show it.
QString memoryFolderOf(qint64 pid)
{
    static const QRegularExpression folder(QStringLiteral("^(.*/lumetra-disc\\.[^/]+)/player/"));
    for (const QString &file : mappedFiles(pid, QStringLiteral("/lumetra-disc\\.[^/]+/player/lib/libQt6Core"))) {
        if (const auto match = folder.match(file); match.hasMatch())
            return match.captured(1);
    }
    return {};
}

// The memory folder goes once the player has ended. Seen from here, a
// folder under the root file system's /dev is under this machine's /dev,
// which tests/cd/in-rootfs.sh binds there.
void expectFolderGone(const QString &root, const QString &seen)
{
    const QString folder = !root.isEmpty() && seen.startsWith(root + QStringLiteral("/dev/"))
                               ? seen.mid(root.size())
                               : seen;
    QVERIFY2(folder.startsWith(QLatin1Char('/')), qPrintable(folder));
    QTRY_VERIFY2_WITH_TIMEOUT(!QFileInfo::exists(folder),
                              qPrintable(QStringLiteral("%1 is still there 5 s after the player ended").arg(folder)), 5000);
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
    void leavesNoFolderWhenEndedBySignal_data();
    void leavesNoFolderWhenEndedBySignal();
    void mapsNothingOfTheMachine();

private:
    void mountImage();
    void takeReferenceWindow();
    void startInRoot(const QString &root, const QString &discPath, int uid, const QString &home, bool homeWritable);
    void expectLibrariesOf(const QString &root, const QString &discPath, const QString &folder);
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
    for (const QString &root : {rootfs(), rootfsWithLibraries(), trixie(), trixieWithLibraries()}) {
        if (!QFile::exists(root + QStringLiteral("/etc/debian_version")))
            QSKIP("no root file system: the tests cd_rootfs* make them, and say why they could not");
    }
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

// Starts autorun.sh in the root file system `root`, with the disc at
// `discPath`, and waits for the start-up sound to sound and end.
void DiscPlayerTest::startInRoot(const QString &root, const QString &discPath, int uid, const QString &home,
                                 bool homeWritable)
{
    program.setEnvironment(QStringLiteral("LUMETRA_ROOTFS"), root);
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
}

// The common libraries come from the root where it has them, and from the
// memory folder where it lacks them; what draws is always the disc's.
void DiscPlayerTest::expectLibrariesOf(const QString &root, const QString &discPath, const QString &folder)
{
    const bool rootHasThem = root == rootfsWithLibraries() || root == trixieWithLibraries();
    for (const QString &library : {QStringLiteral("libX11\\.so\\.6"), QStringLiteral("libglib-2\\.0\\.so"),
                                   QStringLiteral("libpulse\\.so\\.0")}) {
        const QStringList mapped = mappedFiles(program.pid(), QLatin1Char('/') + library);
        QVERIFY2(mapped.size() == 1, qPrintable(QStringLiteral("%1 mapped as %2").arg(library, mapped.join(QStringLiteral(", ")))));
        // The memory folder may lie in the root too (its /dev/shm).
        const bool fromFolder = mapped[0].startsWith(folder + QLatin1Char('/'));
        QVERIFY2(rootHasThem ? !fromFolder && mapped[0].startsWith(root + QLatin1Char('/')) : fromFolder,
                 qPrintable(QStringLiteral("%1 is mapped from %2, the root %3 them")
                                .arg(library, mapped[0], rootHasThem ? QStringLiteral("has") : QStringLiteral("lacks"))));
    }
    for (const QString &library : mappedFiles(program.pid(), QStringLiteral("\\.so[.0-9]*$"))) {
        if (alwaysTheDiscs(library))
            QVERIFY2(library.startsWith(folder + QLatin1Char('/')) || library.startsWith(root + discPath + QLatin1Char('/')),
                     qPrintable(QStringLiteral("maps %1, not the disc's").arg(library)));
    }
}

void DiscPlayerTest::playsWhereNothingIsInstalled_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("discPath");
    QTest::addColumn<int>("uid");
    QTest::addColumn<QString>("home");
    QTest::addColumn<bool>("homeWritable");
    QTest::newRow("mounted by the desktop, as root") << rootfs() << "/media/user/LUMETRA" << 0 << "/root" << true;
    QTest::newRow("a space and Cyrillic letters") << rootfs() << "/media/user/Диск Лумет ра" << 0 << "/root" << true;
    QTest::newRow("a colon, as a user") << rootfs() << "/run/media/user/LUMETRA:2" << 1000 << "/home/listener" << true;
    QTest::newRow("a home that cannot be written")
        << rootfs() << "/media/listener/LUMETRA" << 1000 << "/home/listener" << false;
    QTest::newRow("a desktop's common libraries, as a user")
        << rootfsWithLibraries() << "/media/listener/LUMETRA" << 1000 << "/home/listener" << true;
    QTest::newRow("a desktop's common libraries, a space and Cyrillic letters")
        << rootfsWithLibraries() << "/media/user/Диск Лумет ра" << 0 << "/root" << true;
    QTest::newRow("Debian 13, as a user") << trixie() << "/media/listener/LUMETRA" << 1000 << "/home/listener" << true;
    QTest::newRow("Debian 13 with a desktop's common libraries, as a user")
        << trixieWithLibraries() << "/media/listener/LUMETRA" << 1000 << "/home/listener" << true;
}

void DiscPlayerTest::playsWhereNothingIsInstalled()
{
    QFETCH(QString, root);
    QFETCH(QString, discPath);
    QFETCH(int, uid);
    QFETCH(QString, home);
    QFETCH(bool, homeWritable);
    startInRoot(root, discPath, uid, home, homeWritable);
    if (QTest::currentTestFailed())
        return;
    const QString folder = memoryFolderOf(program.pid());
    QVERIFY2(!folder.isEmpty(), "the player does not run from a memory folder");
    expectLibrariesOf(root, discPath, folder);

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
    expectFolderGone(root, folder);
}

void DiscPlayerTest::leavesNoFolderWhenEndedBySignal_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<int>("signal");
    QTest::newRow("terminated, nothing of the libraries in the root") << rootfs() << int(SIGTERM);
    QTest::newRow("killed, nothing of the libraries in the root") << rootfs() << int(SIGKILL);
    QTest::newRow("killed, the common libraries in the root") << rootfsWithLibraries() << int(SIGKILL);
    QTest::newRow("terminated, Debian 13 with the common libraries") << trixieWithLibraries() << int(SIGTERM);
}

void DiscPlayerTest::leavesNoFolderWhenEndedBySignal()
{
    QFETCH(QString, root);
    QFETCH(int, signal);
    startInRoot(root, QStringLiteral("/media/listener/LUMETRA"), 1000, QStringLiteral("/home/listener"), true);
    if (QTest::currentTestFailed())
        return;
    const QString folder = memoryFolderOf(program.pid());
    QVERIFY2(!folder.isEmpty(), "the player does not run from a memory folder");
    const pid_t player = pid_t(program.pid());
    QCOMPARE(::kill(player, signal), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(::kill(player, 0) != 0, "the player still runs 10 s after the signal", 10000);
    expectFolderGone(root, folder);
}

// Started on this machine, which has its own Qt and GStreamer: it runs
// from a memory folder, every library it maps there or on the disc but
// glibc's and the common libraries it leaves to the machine (which it
// takes from here, since they are good for it), none of which draws; its
// plugin registry is the disc's, and its font cache is its own, in the
// cache folder it is given.
void DiscPlayerTest::mapsNothingOfTheMachine()
{
    const QString cache = work.filePath(QStringLiteral("cache"));
    program.setEnvironment(QStringLiteral("XDG_CACHE_HOME"), cache);
    program.start(discMount + QStringLiteral("/autorun.sh"), QStringLiteral("/"), work.path());
    if (QTest::currentTestFailed())
        return;
    chooseAndHear();
    const QString folder = memoryFolderOf(program.pid());
    QVERIFY2(folder.startsWith(work.path() + QLatin1Char('/')),
             qPrintable(QStringLiteral("runs from \"%1\", not from a memory folder in its runtime folder").arg(folder)));
    const QStringList libraries = mappedFiles(program.pid(), QStringLiteral("\\.so[.0-9]*$"));
    QVERIFY(!libraries.isEmpty());
    QStringList foreign, machines;
    for (const QString &library : libraries) {
        const bool discs = library.startsWith(folder + QLatin1Char('/')) || library.startsWith(discMount + QLatin1Char('/'));
        if (!discs && alwaysTheDiscs(library))
            foreign << library;
        else if (!discs && !glibcOwn(library))
            machines << library;
    }
    QVERIFY2(foreign.isEmpty(), qPrintable(QStringLiteral("maps the machine's %1").arg(foreign.join(QStringLiteral(", ")))));
    QVERIFY2(std::any_of(machines.begin(), machines.end(), [](const QString &l) { return l.contains(QLatin1String("/libstdc++.so.6")); }),
             qPrintable(QStringLiteral("takes none of the machine's common libraries: %1").arg(machines.join(QStringLiteral(", ")))));
    QVERIFY2(libraries.contains(folder + QStringLiteral("/player/lib/gstreamer-1.0/libgstpulseaudio.so")),
             "the disc's sound server plugin is not loaded from the memory folder");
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
    expectFolderGone({}, folder);
}

QTEST_GUILESS_MAIN(DiscPlayerTest)
#include "tst_discplayer.moc"
