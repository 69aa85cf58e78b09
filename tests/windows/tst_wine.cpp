// The Windows program (Lumetra.exe) as a person meets it under Wine: on a
// disc folder mapped as drive D:, started by `wine Lumetra.exe` from
// D:\player on an X display of its own with openbox, its sound recorded
// from a PulseAudio server of its own. Each row of the table is one start
// of the program: what its window shows, what it plays, how it ends.
//
// The disc: player/ holds Lumetra.exe and its start-up sound startup.wav;
// Lumetra/ the two tone tracks of tests/listen (the tone tells which track
// and which second plays) and a text named .mp3. The Linux program, started
// the same way on the same disc, shows the skin the Windows one must show.
//
// CTest gives the Wine prefix (WINEPREFIX, made by the fixture wine_prefix)
// and the wrappers the display and the sound server; the test skips only
// where Wine or the Windows program is missing.
#include "desktop.h"
#include "recording.h"

#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <climits>
#include <cmath>
#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

using namespace MainWindowPlace;

// Where the start-up sound comes from: the file beside the program, the
// system's (planted in the prefix), or nowhere.
enum class StartupSound { Beside, System, Missing };
Q_DECLARE_METATYPE(StartupSound)

namespace {

// A sound after a choice, a key or a click comes under Wine within this:
// Wine opens an MP3 through a decoder of its own, up to half a second for
// the first of a run on a loaded machine, and plays 0.2 s behind the
// device's position. The faults these checks catch leave the sound
// missing, or late by 3.5 s or more.
constexpr std::chrono::milliseconds wineAtOnce = atOnce + std::chrono::seconds(1);

const QString caption = QStringLiteral("Lumetra {П.\\CD}");
constexpr QSize designedClient{329, 386};
constexpr QPoint designedCorner{390, 166};
constexpr int compactHeight = 95;
constexpr int fullHeight = 420;
constexpr int panelHeight = 66;

// The track list in its order (names with their letters' case folded):
// track 0 lasts 4 s from 1500 Hz, track 1 8 s from 300 Hz, each second
// 100 Hz higher (tests/listen/CMakeLists.txt); then a text named .mp3.
const QString trackNames[] = {QStringLiteral("Mixed CASE Tones.mp3"), QStringLiteral("Пісня Сонця.mp3")};
const QString notSoundName = QStringLiteral("Текст.mp3");
// Put on the disc while the info window is open: a copy of track 0 whose
// name comes last. The listing on the return appends the names not listed
// yet: it becomes entry 3.
const QString addedName = QStringLiteral("Ясно.mp3");

// The system's start-up sound, planted in the prefix's Media folder for one
// row: a tone of its own, unlike anything of the disc.
const QString systemSoundName = QStringLiteral("Windows Vista Start.wav");
constexpr double systemSoundTone = 700;

// The start-up sound is dated against the moment the window was seen
// active, which the test notices up to one poll late.
constexpr auto windowPoll = 50ms;

// Sky blue, the progress bar's fill.
const QColor barFill(166, 202, 240);

double toneOf(int track, int second)
{
    return track == 0 ? 1500 + 100 * second : 300 + 100 * second;
}

double secondsOf(steady_clock::duration span)
{
    return duration<double>(span).count();
}

// Where the skin's pictures lie in the client area at start (Image4, Image6,
// Image2, Image5, and Image8 with the mode toggle): everything but the
// track list (a system control), the track label Label1 and Gauge1, which
// follows the start-up sound.
struct SkinRegion {
    const char *name;
    QRect rect;
    QList<QRect> without;
};
const SkinRegion skinRegions[] = {
    {"top frame strip", {0, 0, 329, 5}, {}},
    {"left frame strip", {0, 5, 5, 315}, {}},
    {"right frame strip", {325, 5, 4, 315}, {}},
    {"display picture", {5, 5, 320, 131}, {}},
    {"panel background", {0, 321, 329, 65}, {{56, 325, 225, 13}, {5, 346, 318, 4}}},
};
const SkinRegion &displayRegion = skinRegions[3];
// The Stop glyph's slot: its highlight image once lit.
const QRect stopGlyph{PanelCorner + QPoint(176, 40), QSize(19, 19)};
// The progress bar's upper inside row, from its first inside column.
constexpr QPoint barInside{6, 347};
constexpr int barInsideWidth = 316;

// How many pixels of a region of the client area differ between the
// screen (the client area at `corner`) and `client`, by more than
// `tolerance` in a colour; the count stops once it passes `stopAbove`.
int differingPixels(const QImage &screen, QPoint corner, const QImage &client, const SkinRegion &region,
                    int tolerance = 0, int stopAbove = INT_MAX)
{
    int differing = 0;
    for (int y = region.rect.top(); y <= region.rect.bottom(); ++y) {
        for (int x = region.rect.left(); x <= region.rect.right(); ++x) {
            const QPoint at(x, y);
            if (std::any_of(region.without.begin(), region.without.end(),
                            [&](const QRect &hole) { return hole.contains(at); }))
                continue;
            const QRgb a = screen.pixel(corner + at);
            const QRgb b = client.pixel(at);
            if (std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
                || std::abs(qBlue(a) - qBlue(b)) > tolerance) {
                if (++differing > stopAbove)
                    return differing;
            }
        }
    }
    return differing;
}

// Moves the pointer there unless it is there already: xdotool waits for a
// move to the place where the pointer stands until it gives up, seconds later.
void moveTo(QPoint screen)
{
    if (pointerPlace() != screen)
        movePointer(screen);
}

// The whole screen; null (with import's complaint printed) when it could
// not be taken.
QImage screenshot(const QString &folder)
{
    const QString file = QDir(folder).filePath(QStringLiteral("screen.png"));
    QFile::remove(file);
    QProcess import;
    import.start(QStringLiteral("import"), {"-window", "root", file});
    if (!import.waitForFinished(10000) || import.exitCode() != 0) {
        qWarning("import: %s", import.readAllStandardError().constData());
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

// A window's place and size on the screen. Wine draws a tool window's
// caption and border itself, inside its X window: for the program's two
// windows this is the outer rectangle.
QRect screenRect(const QString &window)
{
    return {clientCorner(window), clientSize(window)};
}

bool mapped(const QString &window)
{
    return runCommand(QStringLiteral("xwininfo"), {"-id", window}).contains(QLatin1String("IsViewable"));
}

bool exists(const QString &window)
{
    return QProcess::execute(QStringLiteral("sh"), {"-c", "xwininfo -id " + window + " >/dev/null 2>&1"}) == 0;
}

// The window's name as the window manager shows it, to the last space.
QString windowName(const QString &window)
{
    QString name = runCommand(QStringLiteral("xdotool"), {"getwindowname", window});
    if (name.endsWith(QLatin1Char('\n')))
        name.chop(1);
    return name;
}

// A mono WAV of `seconds` of a sine tone.
bool writeToneWav(const QString &path, double hz, double seconds)
{
    const int rate = 44100;
    const auto frames = quint32(seconds * rate);
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + frames * 2);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << quint32(frames * 2);
    for (quint32 i = 0; i < frames; ++i)
        out << qint16(std::lround(12000 * std::sin(2 * M_PI * hz * i / rate)));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The text of the message boxes Wine showed, from its trace (channel
// msgbox) in the program's error output: Wine's box offers no Copy
// command to read it by. The trace quotes it as L"..." with C escapes
// and \xHHHH for the other characters.
QStringList boxTextsIn(const QString &errorFile)
{
    QFile file(errorFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList texts;
    static const QRegularExpression line(QStringLiteral("trace:msgbox:\\w+ L\"(.*)\"$"),
                                         QRegularExpression::MultilineOption);
    for (auto match = line.globalMatch(QString::fromUtf8(file.readAll())); match.hasNext();) {
        const QString quoted = match.next().captured(1);
        QString text;
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i] != QLatin1Char('\\') || i + 1 == quoted.size()) {
                text += quoted[i];
                continue;
            }
            const QChar escaped = quoted[++i];
            if (escaped == QLatin1Char('n'))
                text += QLatin1Char('\n');
            else if (escaped == QLatin1Char('r'))
                text += QLatin1Char('\r');
            else if (escaped == QLatin1Char('t'))
                text += QLatin1Char('\t');
            else if (escaped == QLatin1Char('x')) {
                text += QChar(quoted.mid(i + 1, 4).toUShort(nullptr, 16));
                i += 4;
            } else
                text += escaped;
        }
        texts << text;
    }
    return texts;
}

// A shown error text ends as the program forms it: a message whose last
// character comes after "." gets a period; one that ends in ".", "!", ",",
// ")", a space... does not, so no media text ends in two periods.
void expectPeriodRule(const QString &shown, const QString &what)
{
    QVERIFY2(!shown.isEmpty(), qPrintable(what + " is empty"));
    QVERIFY2(shown.back().unicode() <= u'.',
             qPrintable(QStringLiteral("%1 \"%2\" ends in a character after \".\": no period was put to it")
                            .arg(what, shown)));
    QVERIFY2(!shown.endsWith(QLatin1String("..")),
             qPrintable(QStringLiteral("%1 \"%2\" has a period put after its own").arg(what, shown)));
}

} // namespace

class WineTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void session_data();
    void session();

private:
    void makeDisc();
    void takeLinuxSkin();
    void startWine(StartupSound sound);
    void findClientArea();
    void expectStartupSound(StartupSound sound);
    void expectFatalBox();
    void perform(const QString &step);
    void expectTone(int track, int second);
    void expectSilence(milliseconds span);
    void expectExit(int code);
    SteadyTime clickAt(QPoint client);
    SteadyTime clickSlot(QPoint slot);
    void pressKey(const QString &key);
    int runHelper(const QStringList &arguments);
    void startHelper(QProcess &helper, const QStringList &arguments);
    void bringWindowToFront();
    void holdMediaKeys();
    void releaseMediaKeys();
    void sendAppCommand(const QString &name);
    void clickThumbButton(const QString &name);
    void expectSkin();
    void expectResumed();
    int barFillWidth();
    void expectBarGrows();
    void expectHover();
    void switchMode(int toHeight);
    void openInfoWindow(QString &info);
    void expectInfoWindowHidden(const QString &info);
    void showAndCloseInfoWindow();
    void showInfoWindowAgain();
    QColor captionColour(const QString &window);
    void expectOneErrorBox();
    void expectNoBox();
    void clickBoxButton(const QString &box);
    void closeBy(const QString &how);

    QString path(const QString &relative) const { return root.filePath(relative); }

    // Programs of the test's own beside the player (remotehelper.cpp).
    QProcess frontWindow;
    QProcess keyHolder;

    SoundRecording recording;
    ListeningDesk desk;
    QTemporaryDir root;
    QString prefix;
    QString wineServer;
    QImage linuxClient;
    ProgramOnDisplay program;
    QString plantedMedia;
    bool madeMediaFolder = false;
    // The Windows window's outer rectangle and its client area's corner on
    // the screen, and Wine's frame around the client area.
    QRect outer;
    QPoint corner;
    QPoint frameCorner;
    int frameBottom = 0;
    // The caption's colour of the active window, read from the main window
    // at start.
    QColor activeCaption;
    SteadyTime lastAction;
    SteadyTime silencedAt;
    int boxTextsSeen = 0;
};

void WineTest::initTestCase()
{
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    wineServer = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    if (wine.isEmpty())
        QSKIP("Wine is not installed (scripts/setup.sh installs wine and wine64)");
    if (!QFile::exists(QStringLiteral(LUMETRA_WINDOWS_EXE))) {
        if (!LUMETRA_HAVE_MINGW)
            QSKIP("x86_64-w64-mingw32-g++-posix is not installed, so the Windows program was not built "
                  "(scripts/setup.sh installs it)");
        QFAIL("the Windows program was not built: " LUMETRA_WINDOWS_EXE);
    }
    prefix = qEnvironmentVariable("WINEPREFIX");
    QVERIFY2(!prefix.isEmpty() && QFile::exists(prefix + QStringLiteral("/system.reg")),
             "no Wine prefix in WINEPREFIX (CTest's fixture wine_prefix makes it)");
    const QString missing = ListeningDesk::missing();
    QVERIFY2(missing.isEmpty(), qPrintable(missing));
    QVERIFY(root.isValid());
    desk.setUp(recording);
    if (QTest::currentTestFailed())
        return;
    makeDisc();
    if (QTest::currentTestFailed())
        return;

    // Names that are not ASCII reach Wine through a UTF-8 locale; the texts
    // of the boxes come with Wine's trace of them.
    program.setEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    program.setEnvironment(QStringLiteral("WINEDEBUG"), QStringLiteral("-all,trace+msgbox"));
    program.setErrorFile(path(QStringLiteral("wine.log")));
    takeLinuxSkin();
}

// The disc folder, mapped as D: in the prefix.
void WineTest::makeDisc()
{
    QDir cd(path(QStringLiteral("cd")));
    QVERIFY(cd.mkpath(QStringLiteral("player")) && cd.mkpath(QStringLiteral("Lumetra")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(path(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QFile::copy(QStringLiteral(LUMETRA_WINDOWS_EXE), cd.filePath(QStringLiteral("player/Lumetra.exe"))));
    QVERIFY(QFile::copy(QStringLiteral(LUMETRA_STARTUP_SOUND), cd.filePath(QStringLiteral("player/startup.wav"))));
    for (const QString &name : trackNames)
        QVERIFY(QFile::copy(QDir(QStringLiteral(LUMETRA_TONE_TRACKS)).filePath(name),
                            cd.filePath(QStringLiteral("Lumetra/") + name)));
    QFile text(cd.filePath(QStringLiteral("Lumetra/") + notSoundName));
    QVERIFY(text.open(QIODevice::WriteOnly) && text.write("Not a song, a note.\n") > 0);
    text.close();
    const QString drive = prefix + QStringLiteral("/dosdevices/d:");
    QFile::remove(drive);
    QVERIFY2(QFile::link(cd.path(), drive), "could not map the disc as D:");
}

// The Linux program on the same disc, as it looks at start.
void WineTest::takeLinuxSkin()
{
    moveTo({1, 1});
    ProgramOnDisplay linuxProgram;
    linuxProgram.start(QStringLiteral(LUMETRA_EXECUTABLE), path(QStringLiteral("cd/player")),
                       path(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    const QRect client(linuxProgram.corner(), clientSize(linuxProgram.mainWindow()));
    QCOMPARE(client.size(), designedClient);
    // Painted once the display picture is there (an unpainted window is one colour).
    const auto painted = [&] {
        linuxClient = screenshot(root.path()).copy(client);
        return !linuxClient.isNull() && linuxClient.pixel(164, 60) != linuxClient.pixel(2, 200);
    };
    QTRY_VERIFY_WITH_TIMEOUT(painted(), 10000);
    linuxProgram.stop();
}

void WineTest::cleanupTestCase()
{
    program.stop();
    if (!wineServer.isEmpty() && !prefix.isEmpty()) {
        QProcess::execute(wineServer, {"-k"});
        QFile::remove(prefix + QStringLiteral("/dosdevices/d:"));
    }
    desk.tearDown();
    recording.stop();
}

// Each row has a server of the prefix's of its own, with Wine's services
// started before the program: each start of the program then takes about a
// second, and nothing that one row did to the prefix is still held by
// Wine's processes when the next row starts.
void WineTest::init()
{
    QElapsedTimer phase;
    phase.start();
    QCOMPARE(QProcess::execute(wineServer, {"-p"}), 0);
    QProcess boot;
    boot.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    boot.start(QStringLiteral("wine"), {"wineboot"});
    QVERIFY(boot.waitForFinished(60000));
    qInfo("prefix: Wine's server and services up in %.1f s", phase.elapsed() / 1000.0);
}

// Each row leaves the disc and the prefix as it found them, and ends every
// process of the prefix's.
void WineTest::cleanup()
{
    program.stop();
    for (QProcess *helper : {&frontWindow, &keyHolder}) {
        helper->kill();
        helper->waitForFinished(5000);
    }
    QProcess::execute(wineServer, {"-k"});
    QProcess::execute(wineServer, {"-w"});
    QFile::remove(path(QStringLiteral("cd/Lumetra/")) + addedName);
    const QString startupSound = path(QStringLiteral("cd/player/startup.wav"));
    if (QFile::exists(startupSound + QStringLiteral(".away")))
        QFile::rename(startupSound + QStringLiteral(".away"), startupSound);
    if (!plantedMedia.isEmpty()) {
        QFile::remove(plantedMedia + QLatin1Char('/') + systemSoundName);
        if (madeMediaFolder)
            QDir().rmdir(plantedMedia);
        plantedMedia.clear();
    }
}

void WineTest::session_data()
{
    // Steps, one after another, as in tests/listen/tst_listen.cpp. Actions:
    // choose N (a click on entry N of the list), play, pause, stop (the
    // panel's glyphs), key K, wait S (seconds). Checks: hear T:S (track T's
    // second S sounds at once after the last action); silent S (the sound
    // ends at once after the last action and stays off until S seconds
    // after it); resume (the second that sounded last before the silence
    // goes on at once after the last action, or the next one where the
    // silence came at its very end); skin (the picture regions equal the
    // Linux window's); bar grows, bar empty (Gauge1's fill); hover (the Stop
    // glyph lit under the pointer, put out on the bare panel); compact, full
    // (the outer height; the corner stays); info (the info window centred
    // and active; a track added to the disc meanwhile; a click on its text
    // hides it and the main window is active again); info again (the info
    // window, then the main window, then the info window active again in
    // its place; its close box hides it); box (one error box, its caption
    // and text, closed by its OK button); no box; fatal box (only the
    // "Application Error" box, its text, closed by its OK button); close
    // (the close box), taskbar close (the taskbar entry's Close command);
    // exit C (the exit code).
    QTest::addColumn<StartupSound>("startupSound");
    QTest::addColumn<QString>("steps");
    QTest::newRow("start-up: caption, skin, info window again, modes, close box")
        << StartupSound::Beside << "skin, info again, compact, full, close, exit 0";
    QTest::newRow("the system's start-up sound, taskbar close")
        << StartupSound::System << "taskbar close, exit 0";
    QTest::newRow("no start-up sound: the fatal box") << StartupSound::Missing << "fatal box, exit 1";
    QTest::newRow("Cyrillic track; Pause, Play, Stop, Play; progress; hover")
        << StartupSound::Beside
        << "choose 1, hear 1:0, wait 1.1, pause, silent 3, play, resume, bar grows, stop, bar empty, silent 2, "
           "play, hear 1:0, hover";
    QTest::newRow("info window: back to a file added and the paused track")
        << StartupSound::Beside << "choose 1, hear 1:0, wait 1.1, pause, silent 1.5, info, resume, choose 3, hear 0:0";
    QTest::newRow("keys: the list, Tab and Space on the button bar")
        << StartupSound::Beside
        << "key Down, hear 0:0, key Down, hear 1:0, wait 1.5, key Tab, key Right, key space, silent 2, "
           "key space, resume, key Left, key space, hear 1:0, key Tab, key Up, hear 0:0";
    // The media keys: refused before any choice (the start-up sound's
    // device is still open, and a Play would sound it again) and where the
    // list has no entry before; Play/Pause acts once per press.
    QTest::newRow("media keys with the player in front")
        << StartupSound::Beside
        << "key XF86AudioPlay, silent 2, key XF86AudioNext, hear 0:0, key XF86AudioNext, hear 1:0, wait 1.1, "
           "key XF86AudioPlay, silent 2, key XF86AudioPlay, resume, key XF86AudioPrev, hear 0:0, "
           "key XF86AudioStop, silent 2, key XF86AudioPrev, silent 2, key XF86AudioPlay, hear 0:0";
    QTest::newRow("media keys with a window of another program in front")
        << StartupSound::Beside
        << "choose 1, hear 1:0, front, wait 1.1, key XF86AudioPlay, silent 2, key XF86AudioPlay, resume, "
           "key XF86AudioPrev, hear 0:0, key XF86AudioNext, hear 1:0, key XF86AudioStop, silent 2";
    // Another program held the keys when the player started: with the
    // player in front they still work, once per press, as the system's
    // WM_APPCOMMAND, which the player answers TRUE.
    QTest::newRow("media keys that another program held at start")
        << StartupSound::Beside
        << "hold keys, start, release keys, key XF86AudioNext, hear 0:0, wait 1.1, key XF86AudioPlay, silent 2, "
           "key XF86AudioPlay, resume, appcommand stop, silent 2, appcommand pause, silent 2, appcommand play, "
           "hear 0:0, appcommand next, hear 1:0, appcommand previous, hear 0:0";
    // Wine's taskbar never tells that the button is there and only fakes
    // its calls: the test tells it, then clicks as Explorer would.
    QTest::newRow("taskbar: the thumbnail buttons")
        << StartupSound::Beside
        << "thumb playpause, silent 2, taskbar created, thumb next, hear 0:0, wait 1.1, thumb playpause, silent 2, "
           "thumb playpause, resume, thumb next, hear 1:0, thumb previous, hear 0:0, taskbar created, "
           "thumb next, hear 1:0, no box, close, exit 0";
    // Search by typing: a letter chooses the track it begins; Backspace
    // after a pause leaves no text, which chooses the first.
    QTest::newRow("typing in the list")
        << StartupSound::Beside << "choose 1, hear 1:0, key m, hear 0:0, wait 1, key BackSpace, hear 0:0";
    QTest::newRow("a file that is not sound: one box, then another track")
        << StartupSound::Beside << "choose 1, hear 1:0, choose 2, box, silent 2, choose 0, hear 0:0, no box";
}

void WineTest::session()
{
    QFETCH(StartupSound, startupSound);
    QFETCH(QString, steps);
    // Steps before "start" are done before the program starts.
    QStringList list = steps.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    const qsizetype start = list.indexOf(QStringLiteral("start"));
    for (const QString &step : list.mid(0, std::max<qsizetype>(start, 0))) {
        perform(step);
        if (QTest::currentTestFailed())
            return;
    }
    startWine(startupSound);
    if (QTest::currentTestFailed())
        return;
    for (const QString &step : list.mid(start + 1)) {
        perform(step);
        if (QTest::currentTestFailed())
            return;
    }
}

void WineTest::startWine(StartupSound sound)
{
    const QString startupSound = path(QStringLiteral("cd/player/startup.wav"));
    if (sound == StartupSound::Missing) {
        QVERIFY(QFile::rename(startupSound, startupSound + QStringLiteral(".away")));
    } else if (sound == StartupSound::System) {
        plantedMedia = prefix + QStringLiteral("/drive_c/windows/Media");
        madeMediaFolder = !QDir(plantedMedia).exists();
        QVERIFY(QDir().mkpath(plantedMedia));
        QVERIFY(writeToneWav(plantedMedia + QLatin1Char('/') + systemSoundName, systemSoundTone, 1.5));
    }
    moveTo({1, 1});
    boxTextsSeen = int(boxTextsIn(path(QStringLiteral("wine.log"))).size());
    const QStringList arguments{QStringLiteral("Lumetra.exe")};
    if (sound == StartupSound::Missing) {
        program.launch(QStringLiteral("wine"), path(QStringLiteral("cd/player")), path(QStringLiteral("runtime")),
                       arguments);
        return;
    }
    program.start(QStringLiteral("wine"), path(QStringLiteral("cd/player")), path(QStringLiteral("runtime")),
                  arguments);
    if (QTest::currentTestFailed())
        return;
    qInfo("start-up: window seen %.2f s after wine started", secondsOf(program.windowSeen() - program.launched()));
    QCOMPARE(windowName(program.mainWindow()), caption);
    QCOMPARE(windowsOf(program.pid()), QStringList{program.mainWindow()});
    // The window manager maps the window in its frame before it moves the
    // frame to the window's place: a look in between reads the screen's
    // corner for a moment.
    QTRY_COMPARE_WITH_TIMEOUT(screenRect(program.mainWindow()).topLeft(), designedCorner, 3000);
    outer = screenRect(program.mainWindow());
    findClientArea();
    if (QTest::currentTestFailed())
        return;
    activeCaption = captionColour(program.mainWindow());
    expectStartupSound(sound);
    lastAction = steady_clock::now();
}

// Wine draws the frame in the window: the client area is where the skin
// is, found by the display picture of the Linux window (recognised, not
// judged: a shade or two of difference is the skin check's to tell). The
// border is as wide on the left, right and bottom.
void WineTest::findClientArea()
{
    constexpr int shades = 16;
    const int allowed = displayRegion.rect.width() * displayRegion.rect.height() / 100;
    int best = INT_MAX;
    const auto found = [&] {
        const QImage screen = screenshot(root.path());
        best = INT_MAX;
        if (!screen.rect().contains(outer))
            return false;
        for (int top = 0; top <= 40; ++top) {
            for (int left = 0; left <= 10; ++left) {
                const int differing = differingPixels(screen, outer.topLeft() + QPoint(left, top), linuxClient,
                                                      displayRegion, shades, std::min(best, allowed));
                if (differing < best) {
                    best = differing;
                    frameCorner = {left, top};
                }
            }
        }
        return best <= allowed;
    };
    // Painted a moment after it is shown.
    QTRY_VERIFY2_WITH_TIMEOUT(found(), "the display picture is nowhere in the window", 10000);
    qInfo("display picture found at %d, %d in the window", frameCorner.x(), frameCorner.y());
    corner = outer.topLeft() + frameCorner;
    frameBottom = frameCorner.x();
    const QSize client(outer.width() - 2 * frameCorner.x(), outer.height() - frameCorner.y() - frameBottom);
    QCOMPARE(client, designedClient);
}

// The start-up sound plays when the window becomes active: the one beside
// the program, or the system's where it has one.
void WineTest::expectStartupSound(StartupSound sound)
{
    const SteadyTime seen = program.windowSeen();
    recording.waitUntilRecorded(seen + wineAtOnce + lateBy);
    const std::optional<SteadyTime> onset = recording.firstSoundAfter(program.launched());
    QVERIFY2(onset, "no start-up sound");
    const auto late = *onset - seen;
    qInfo("start-up sound heard %+.3f s after the window was seen active", secondsOf(late));
    QVERIFY2(late <= wineAtOnce + windowPoll, qPrintable(QStringLiteral("start-up sound %1 s late").arg(secondsOf(late))));
    // The system's sound is one steady tone, still there half a second on;
    // the disc's chime only passes near it while its bells fade into its
    // chord.
    std::optional<SteadyTime> systemTone = recording.firstToneAfter(*onset, systemSoundTone, *onset + 1s);
    if (systemTone && std::abs(recording.frequencyAt(*systemTone + 500ms, 100ms) - systemSoundTone) >= 30)
        systemTone.reset();
    if (sound == StartupSound::System) {
        QVERIFY2(systemTone && *systemTone - *onset < 100ms,
                 qPrintable(QStringLiteral("the start-up sound is not the system's (%1 Hz): %2 Hz")
                                .arg(systemSoundTone)
                                .arg(recording.frequencyAt(*onset + 200ms))));
    } else {
        QVERIFY2(!systemTone, "the system's start-up sound played where the system has none");
    }
    recording.waitForSoundToEnd(program.launched());
}

// Instead of the main window, only the fatal box, closed by its OK button.
void WineTest::expectFatalBox()
{
    const QString box = program.waitForBox(30s);
    QVERIFY2(!box.isEmpty(), "no box within 30 s");
    qInfo("start-up: fatal box seen %.2f s after wine started", secondsOf(steady_clock::now() - program.launched()));
    QCOMPARE(windowName(box), QStringLiteral("Application Error"));
    QVERIFY2(findWindow(program.pid(), QStringLiteral("^Lumetra")).isEmpty(), "the main window is shown");
    QCOMPARE(windowsOf(program.pid()).size(), 1);
    QStringList texts = boxTextsIn(path(QStringLiteral("wine.log"))).mid(boxTextsSeen);
    QCOMPARE(texts.size(), 1);
    qInfo("fatal box: %s", qPrintable(QString(texts[0]).replace(QLatin1Char('\n'), QLatin1String(" | "))));
    static const QRegularExpression format(
        QStringLiteral("^Exception EMCIDeviceError in module Lumetra\\.exe at [0-9A-F]{8}\\.\\n(.+)\\n$"));
    const auto match = format.match(texts[0]);
    QVERIFY2(match.hasMatch(), qPrintable(QStringLiteral("the fatal box says \"%1\"").arg(texts[0])));
    expectPeriodRule(match.captured(1), QStringLiteral("the media system's message"));
    clickBoxButton(box);
}

// A step is a phrase, or a verb and its argument ("choose 1", "wait 1.5").
void WineTest::perform(const QString &step)
{
    const QString argument = step.section(QLatin1Char(' '), 1);
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"choose", [&] { lastAction = clickAt(listEntry(argument.toInt())); }},
        {"play", [&] { lastAction = clickSlot(playPauseSlot); }},
        {"pause", [&] { lastAction = clickSlot(playPauseSlot); }},
        {"stop", [&] { lastAction = clickSlot(stopSlot); }},
        {"key", [&] { pressKey(argument); }},
        {"front", [&] { bringWindowToFront(); }},
        {"hold keys", [&] { holdMediaKeys(); }},
        {"release keys", [&] { releaseMediaKeys(); }},
        {"appcommand", [&] { sendAppCommand(argument); }},
        {"taskbar created", [&] { QCOMPARE(runHelper({"taskbar-created"}), 0); }},
        {"thumb", [&] { clickThumbButton(argument); }},
        {"wait", [&] { QTest::qWait(qRound(argument.toDouble() * 1000)); }},
        {"hear", [&] { expectTone(argument.section(QLatin1Char(':'), 0, 0).toInt(),
                                  argument.section(QLatin1Char(':'), 1).toInt()); }},
        {"silent", [&] { expectSilence(milliseconds(qRound(argument.toDouble() * 1000))); }},
        {"resume", [&] { expectResumed(); }},
        {"skin", [&] { expectSkin(); }},
        {"bar grows", [&] { expectBarGrows(); }},
        {"bar empty", [&] { QTRY_COMPARE_WITH_TIMEOUT(barFillWidth(), 0, 3000); }},
        {"hover", [&] { expectHover(); }},
        {"compact", [&] { switchMode(compactHeight); }},
        {"full", [&] { switchMode(fullHeight); }},
        {"info", [&] { showAndCloseInfoWindow(); }},
        {"info again", [&] { showInfoWindowAgain(); }},
        {"box", [&] { expectOneErrorBox(); }},
        {"no box", [&] { expectNoBox(); }},
        {"fatal box", [&] { expectFatalBox(); }},
        {"close", [&] { closeBy(step); }},
        {"taskbar close", [&] { closeBy(step); }},
        {"exit", [&] { expectExit(argument.toInt()); }},
    };
    const auto run = [&](const QString &name) {
        for (const auto &[phrase, action] : actions) {
            if (name == QLatin1String(phrase)) {
                action();
                return true;
            }
        }
        return false;
    };
    if (!run(step) && !run(step.section(QLatin1Char(' '), 0, 0)))
        QFAIL(qPrintable(QStringLiteral("unknown step \"%1\"").arg(step)));
}

// The tone of track `track`'s second `second` is heard at once after the
// last action.
void WineTest::expectTone(int track, int second)
{
    recording.expectTone(lastAction, toneOf(track, second),
                         QStringLiteral("track %1 second %2, after the last action,").arg(track).arg(second),
                         wineAtOnce);
}

// The sound ends at once after the last action and stays off for `span`
// from it.
void WineTest::expectSilence(milliseconds span)
{
    silencedAt = lastAction;
    recording.expectQuietAfter(lastAction, lastAction + span, QStringLiteral("the action that silenced it"));
}

void WineTest::expectExit(int code)
{
    const std::optional<int> exitCode = program.waitForExit(10s);
    QVERIFY2(exitCode, "the program did not end by itself");
    QCOMPARE(*exitCode, code);
}

SteadyTime WineTest::clickAt(QPoint client)
{
    moveTo(corner + client);
    return click();
}

// As a person does it: onto the bare panel, which puts every glyph out,
// then onto the slot, which lights its glyph, then a click there.
SteadyTime WineTest::clickSlot(QPoint slot)
{
    moveTo(corner + barePanel);
    moveTo(corner + slot);
    return clickAt(slot + QPoint(1, 0));
}

void WineTest::pressKey(const QString &key)
{
    lastAction = steady_clock::now();
    ::pressKey(key);
}

// The test's own Windows program (remotehelper.cpp) in the same prefix;
// returns its exit code, -1 when it did not end within 20 s.
int WineTest::runHelper(const QStringList &arguments)
{
    QProcess helper;
    startHelper(helper, arguments);
    if (!helper.waitForFinished(20000))
        return -1;
    return helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
}

void WineTest::startHelper(QProcess &helper, const QStringList &arguments)
{
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.start(QStringLiteral("wine"), QStringList{QStringLiteral(LUMETRA_REMOTE_HELPER)} + arguments);
    QVERIFY2(helper.waitForStarted(10000), "the test's helper did not start under Wine");
}

// A window of another program, the test's own, takes the focus: the
// player's window is no longer the active one.
void WineTest::bringWindowToFront()
{
    startHelper(frontWindow, {"front", "120000"});
    const auto inFront = [&] { return windowName(activeWindow()) == QLatin1String("In front"); };
    QTRY_VERIFY2_WITH_TIMEOUT(inFront(), qPrintable(QStringLiteral("the window in front is \"%1\"")
                                                        .arg(windowName(activeWindow()))), 15000);
}

// Another program holds the four media keys while the player starts, so
// the system refuses them to the player.
void WineTest::holdMediaKeys()
{
    keyHolder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    keyHolder.start(QStringLiteral("wine"), {QStringLiteral(LUMETRA_REMOTE_HELPER), "hold-keys", "6000"});
    QByteArray said;
    const auto held = [&] {
        keyHolder.waitForReadyRead(100);
        said += keyHolder.readAllStandardOutput();
        return said.contains("held");
    };
    QTRY_VERIFY2_WITH_TIMEOUT(held(), "the test's helper did not say that it holds the media keys", 15000);
}

// The other program lets the keys go: it had held all four.
void WineTest::releaseMediaKeys()
{
    QVERIFY2(keyHolder.waitForFinished(20000), "the program holding the media keys did not end");
    QCOMPARE(keyHolder.exitCode(), 0);
}

// WM_APPCOMMAND as the system sends it for a key, answered TRUE.
void WineTest::sendAppCommand(const QString &name)
{
    const std::pair<const char *, int> commands[] = {
        {"playpause", 14}, {"play", 46}, {"pause", 47}, {"stop", 13}, {"next", 11}, {"previous", 12},
    };
    const auto known = std::find_if(std::begin(commands), std::end(commands),
                                    [&](const auto &command) { return name == QLatin1String(command.first); });
    QVERIFY2(known != std::end(commands), qPrintable(QStringLiteral("no app command \"%1\"").arg(name)));
    lastAction = steady_clock::now();
    QCOMPARE(runHelper({"appcommand", QString::number(known->second)}), 0);
}

// A click on a thumbnail button of the taskbar, sent as Explorer sends it.
void WineTest::clickThumbButton(const QString &name)
{
    const QStringList buttons{QStringLiteral("previous"), QStringLiteral("playpause"), QStringLiteral("next")};
    QVERIFY2(buttons.contains(name), qPrintable(QStringLiteral("no thumbnail button \"%1\"").arg(name)));
    lastAction = steady_clock::now();
    QCOMPARE(runHelper({"thumb", QString::number(buttons.indexOf(name) + 1)}), 0);
}

// The picture regions equal the Linux window's, pixel for pixel: both
// decode the same JPEG pictures with libjpeg-turbo.
void WineTest::expectSkin()
{
    moveTo({1, 1});
    const QImage screen = screenshot(root.path());
    QVERIFY(!screen.isNull());
    int total = 0;
    for (const SkinRegion &region : skinRegions) {
        const int differing = differingPixels(screen, corner, linuxClient, region);
        const int clearly = differingPixels(screen, corner, linuxClient, region, 2);
        qInfo("skin: %d pixels of the %s differ from the Linux window's, %d by more than 2 shades", differing,
              region.name, clearly);
        total += differing;
    }
    QCOMPARE(total, 0);
}

// The tone that sounded last before the silence (track 1: 300 Hz and 100 Hz
// more each second) goes on at once after the last action.
void WineTest::expectResumed()
{
    recording.expectResumed(silencedAt, lastAction, toneOf(1, 0), toneOf(1, 1) - toneOf(1, 0), wineAtOnce);
}

// How many inside columns of the progress bar are filled, from the left.
int WineTest::barFillWidth()
{
    const QImage screen = screenshot(root.path());
    if (screen.isNull())
        return -1;
    int width = 0;
    while (width < barInsideWidth && screen.pixelColor(corner + barInside + QPoint(width, 0)) == barFill)
        ++width;
    return width;
}

// The bar follows the playing track.
void WineTest::expectBarGrows()
{
    const int first = barFillWidth();
    QTest::qWait(1000);
    const int later = barFillWidth();
    qInfo("progress bar: %d, a second later %d of %d columns filled", first, later, barInsideWidth);
    QVERIFY2(first > 0 && later > first,
             qPrintable(QStringLiteral("the bar did not grow: %1, then %2 columns").arg(first).arg(later)));
}

// The Stop glyph lights under the pointer, with the pixels of its
// highlight picture, and goes out on the bare panel.
void WineTest::expectHover()
{
    moveTo(corner + barePanel);
    const QImage bare = screenshot(root.path()).copy(stopGlyph.translated(corner));
    moveTo(corner + stopSlot);
    moveTo(corner + stopSlot + QPoint(1, 0));
    const QImage lit = screenshot(root.path()).copy(stopGlyph.translated(corner));
    QVERIFY(!bare.isNull() && !lit.isNull());
    const QImage picture =
        QImage(QStringLiteral(LUMETRA_SKIN_DIR "/image22.jpg")).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.size(), stopGlyph.size());
    int differing = 0;
    int fromBare = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            differing += lit.pixel(x, y) != picture.pixel(x, y);
            fromBare += lit.pixel(x, y) != bare.pixel(x, y);
        }
    }
    qInfo("hover: %d pixels of the lit Stop glyph differ from its picture, %d from the unlit glyph", differing,
          fromBare);
    QVERIFY2(fromBare > stopGlyph.width() * stopGlyph.height() / 4, "the Stop glyph did not light");
    QCOMPARE(differing, 0);
    moveTo(corner + barePanel);
    const auto stillLit = [&] {
        const QImage now = screenshot(root.path()).copy(stopGlyph.translated(corner));
        int unlike = 0;
        for (int y = 0; y < bare.height(); ++y)
            for (int x = 0; x < bare.width(); ++x)
                unlike += now.isNull() || now.pixel(x, y) != bare.pixel(x, y);
        return unlike;
    };
    // The count of pixels still unlike the unlit glyph.
    QTRY_COMPARE_WITH_TIMEOUT(stillLit(), 0, 3000);
}

// A click on the mode toggle (its hot zone first, then its highlight
// image): the outer height becomes `toHeight`, the outer corner stays.
void WineTest::switchMode(int toHeight)
{
    const QPoint panel(0, outer.height() - frameCorner.y() - frameBottom - panelHeight);
    moveTo(corner + panel + PanelPlace::bare);
    moveTo(corner + panel + PanelPlace::toggle);
    moveTo(corner + panel + PanelPlace::toggleLit);
    click();
    QTRY_COMPARE_WITH_TIMEOUT(screenRect(program.mainWindow()).height(), toHeight, 5000);
    outer = screenRect(program.mainWindow());
    QCOMPARE(outer.topLeft(), designedCorner);
    QCOMPARE(outer.width(), designedClient.width() + 2 * frameCorner.x());
}

// Opens the info window by the display picture: it shows centred on the
// main window (outer rectangles) and active, in `info`.
void WineTest::openInfoWindow(QString &info)
{
    clickAt(displayPicture);
    QTRY_VERIFY_WITH_TIMEOUT(!(info = findWindow(program.pid(), QStringLiteral("^Player$"))).isEmpty(), 5000);
    QTRY_VERIFY2(captionColour(info) == activeCaption && captionColour(program.mainWindow()) != activeCaption,
                 "the info window is not the active one");
    const QRect infoRect = screenRect(info);
    const QRect mainRect = screenRect(program.mainWindow());
    QCOMPARE(infoRect.topLeft(), mainRect.topLeft()
                                     + QPoint((mainRect.width() - infoRect.width()) / 2,
                                              (mainRect.height() - infoRect.height()) / 2));
}

// Closing hides the info window (it is still there, unmapped) and makes
// the main window active again.
void WineTest::expectInfoWindowHidden(const QString &info)
{
    QTRY_VERIFY_WITH_TIMEOUT(!mapped(info), 3000);
    QVERIFY2(exists(info), "the info window was destroyed, not hidden");
    QTRY_VERIFY2(captionColour(program.mainWindow()) == activeCaption, "the main window is not active again");
    QCOMPARE(activeWindow(), program.mainWindow());
}

// The info window; a track is added to the disc meanwhile; a click on its
// text closes it. The main window, active again, lists the folder again
// and plays the open file on.
void WineTest::showAndCloseInfoWindow()
{
    QString info;
    openInfoWindow(info);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(QFile::copy(QDir(QStringLiteral(LUMETRA_TONE_TRACKS)).filePath(trackNames[0]),
                        path(QStringLiteral("cd/Lumetra/")) + addedName));
    moveTo(screenRect(info).topLeft() + frameCorner + QPoint(60, 30));
    lastAction = click();
    expectInfoWindowHidden(info);
}

// The info window, left for the main window and opened again: the same
// window, active again where it was; its close box closes it.
void WineTest::showInfoWindowAgain()
{
    QString info;
    openInfoWindow(info);
    if (QTest::currentTestFailed())
        return;
    const QRect place = screenRect(info);
    clickAt(barePanel);
    QTRY_VERIFY2(captionColour(program.mainWindow()) == activeCaption && captionColour(info) != activeCaption,
                 "a click on the main window did not make it active");
    clickAt(displayPicture);
    QTRY_VERIFY2(captionColour(info) == activeCaption, "the info window shown already did not become active");
    QCOMPARE(screenRect(info), place);
    QCOMPARE(windowsOf(program.pid()).size(), 2);
    moveTo(place.topLeft() + QPoint(place.width() - 12, frameCorner.y() / 2 + 1));
    click();
    expectInfoWindowHidden(info);
}

// The colour of a window's caption bar, right of its text, as Wine draws
// it: one colour for the active window, another for the others. (Wine 8
// leaves the X focus to the window manager, which does not move it when
// the program activates its own info window: the caption shows what the
// program did.)
QColor WineTest::captionColour(const QString &window)
{
    const QRect rect = screenRect(window);
    const QImage screen = screenshot(root.path());
    if (screen.isNull())
        return {};
    return screen.pixelColor(rect.topLeft() + QPoint(rect.width() - 30, frameCorner.y() / 2 + 1));
}

// Exactly one error box comes, captioned with the title; its text ends as
// the period rule says. Closed by its OK button as a person does.
void WineTest::expectOneErrorBox()
{
    const QString box = program.waitForBox(10s);
    QVERIFY2(!box.isEmpty(), "no error box");
    QCOMPARE(windowName(box), caption);
    // The progress ticks go on under the box: none of them may add a box.
    QTest::qWait(1500);
    QCOMPARE(program.boxes().size(), 1);
    const QStringList texts = boxTextsIn(path(QStringLiteral("wine.log"))).mid(boxTextsSeen);
    QCOMPARE(texts.size(), 1);
    boxTextsSeen += 1;
    qInfo("error box: %s", qPrintable(texts[0]));
    expectPeriodRule(texts[0], QStringLiteral("the error box's text"));
    clickBoxButton(box);
    QTRY_COMPARE(activeWindow(), program.mainWindow());
}

void WineTest::expectNoBox()
{
    const QString box = program.waitForBox(1500ms);
    QVERIFY2(box.isEmpty(), qPrintable(QStringLiteral("a box \"%1\" came").arg(windowName(box))));
}

// Wine's box has its one button in the middle of its bottom row.
void WineTest::clickBoxButton(const QString &box)
{
    QTRY_COMPARE(activeWindow(), box);
    const QRect rect = screenRect(box);
    moveTo(rect.topLeft() + QPoint(rect.width() / 2, rect.height() - 22));
    click();
    QTRY_VERIFY_WITH_TIMEOUT(!windowsOf(program.pid()).contains(box), 3000);
}

// The close box at the right of the caption Wine draws, or the Close
// command that a taskbar sends to the window's entry.
void WineTest::closeBy(const QString &how)
{
    if (how == QLatin1String("close")) {
        moveTo(outer.topLeft() + QPoint(outer.width() - 12, frameCorner.y() / 2 + 1));
        click();
    } else {
        // The window has a taskbar entry: listed by the window manager,
        // and not asking to be left out of the taskbar.
        const QString id = QStringLiteral("0x%1").arg(program.mainWindow().toULongLong(), 8, 16, QLatin1Char('0'));
        QVERIFY2(runCommand(QStringLiteral("wmctrl"), {"-l"}).contains(id), "the window is not in the client list");
        QVERIFY(!runCommand(QStringLiteral("xprop"), {"-id", id, "_NET_WM_STATE"})
                     .contains(QLatin1String("SKIP_TASKBAR")));
        QCOMPARE(QProcess::execute(QStringLiteral("wmctrl"), {"-i", "-c", id}), 0);
    }
}

QTEST_GUILESS_MAIN(WineTest)
#include "tst_wine.moc"
