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
// What assistive technology reads of the window comes from a reader of the
// test's own (tests/windows/programs/msaaclient.cpp, lumetra_msaaclient.exe),
// run under Wine beside the program, as a screen reader reads it through
// MSAA.
//
// CTest gives the Wine prefix (WINEPREFIX, made by the fixture wine_prefix)
// and the wrappers the display and the sound server; the test skips only
// where Wine or the Windows program is missing.
#include "desktop.h"
#include "pointersteps.h"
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
#include <climits>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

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

// The entries of the track list of the disc: the two tracks, then the text.
const QStringList listedNames{trackNames[0], trackNames[1], notSoundName};

// MSAA's roles and states that the checks read (oleacc.h).
constexpr int roleClient = 10;
constexpr int roleList = 33;
constexpr int roleListItem = 34;
constexpr int roleStaticText = 41;
constexpr int rolePushButton = 43;
constexpr int roleProgressBar = 48;
constexpr quint32 stateUnavailable = 0x1;
constexpr quint32 stateSelected = 0x2;
constexpr quint32 stateFocused = 0x4;
constexpr quint32 stateInvisible = 0x8000;

// One object of the main window as the reader tells it: its depth in the
// tree (the window's client area is 0), or the event it was told with.
struct Accessible {
    int depth = 0;
    QString event;
    int role = 0;
    quint32 state = 0;
    QRect place;
    QString name;
    QString value;
    QString action;
    // The name of the object found at the centre of its place.
    QString atCentre;
};

// The reader's lines: the tree's, or its events' ("event", the event's
// name, then the object).
QList<Accessible> accessiblesIn(const QString &output)
{
    QList<Accessible> objects;
    for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList fields = line.split(QLatin1Char('\t'));
        Accessible object;
        if (fields.value(0) == QLatin1String("event")) {
            object.event = fields.value(1);
            fields = fields.mid(1);
        } else {
            object.depth = fields.value(0).toInt();
        }
        if (fields.size() != 11)
            continue;
        object.role = fields[1].toInt();
        object.state = fields[2].toUInt(nullptr, 16);
        object.place = QRect(fields[3].toInt(), fields[4].toInt(), fields[5].toInt(), fields[6].toInt());
        object.name = fields[7];
        object.value = fields[8];
        object.action = fields[9];
        object.atCentre = fields[10];
        objects << object;
    }
    return objects;
}

QString lineOf(const Accessible &object)
{
    return QStringLiteral("%1role %2, state %3, at %4,%5 %6x%7, \"%8\" value \"%9\" action \"%10\", \"%11\" "
                          "at its centre")
        .arg(object.event.isEmpty() ? QString(object.depth * 2, QLatin1Char(' ')) : object.event + QLatin1Char(' '))
        .arg(object.role)
        .arg(object.state, 0, 16)
        .arg(object.place.x())
        .arg(object.place.y())
        .arg(object.place.width())
        .arg(object.place.height())
        .arg(object.name, object.value, object.action, object.atCentre);
}

// The glyphs as buttons, and where each stands in the panel: its
// highlight image, which takes the click.
struct Glyph {
    const char *name;
    QRect place;
};
const Glyph glyphs[] = {
    {"Попередній", {94, 40, 19, 19}},       {"Відтворити", {135, 40, 19, 19}},
    {"Призупинити", {136, 40, 19, 19}},     {"Зупинити", {176, 40, 19, 19}},
    {"Наступний", {217, 41, 19, 19}},       {"Режим \"компакт\"", {19, 7, 12, 12}},
    {"Режим \"основний\"", {19, 7, 12, 12}},
};
// The glyphs that each look offers: at start only the switch to compact
// mode, then the transport's of the playing and the paused looks.
const QStringList offeredAtStart{QStringLiteral("Режим \"компакт\"")};
const QStringList offeredPlaying = offeredAtStart + QStringList{"Попередній", "Призупинити", "Зупинити", "Наступний"};
const QStringList offeredPaused = offeredAtStart + QStringList{"Попередній", "Відтворити", "Зупинити", "Наступний"};

// The names of the folder of mixed names, in the order both programs list
// them (tests/fixtures/list-order.txt).
QStringList mixedNames()
{
    QFile file(QStringLiteral(LUMETRA_LIST_ORDER));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            names << line;
    return names;
}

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
// Where the display picture's corner lies (Image5, and Image29 in its place).
constexpr QPoint displayPictureCorner{5, -19};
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

// The pointer's shape as the X server shows it (tests/support/pointershape.cpp).
QString pointerShape()
{
    return runCommand(QStringLiteral(LUMETRA_POINTER_SHAPE), {}).trimmed();
}

} // namespace

class WineTest : public QObject {
    Q_OBJECT
public:
    WineTest();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void session_data();
    void session();
    void listOrder();
    void badInput_data();
    void badInput();
    void highDpi_data();
    void highDpi();

private:
    void makeDisc();
    void takeLinuxSkin();
    void startWine(StartupSound sound);
    void findClientArea();
    void expectStartupSound(StartupSound sound);
    void expectFatalBox();
    void expectTone(int track, int second);
    void expectSilence(milliseconds span);
    void expectExit(int code);
    void pressKey(const QString &key);
    int runHelper(const QStringList &arguments);
    void startHelper(QProcess &helper, const QStringList &arguments);
    void bringWindowToFront();
    void holdMediaKeys();
    void releaseMediaKeys();
    void sendAppCommand(const QString &name);
    void clickThumbButton(const QString &name);
    void expectSkin();
    void expectDesignedCorner();
    static bool onlyWineMovedIt(const QString &requests, QPoint place);
    QString placeRequests() const;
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
    void expectOneErrorBox(std::chrono::seconds within = 10s);
    void chooseExpectingBusyPointer(int entry);
    void plant(const QStringList &names, const QString &large);
    void takeSerialPort();
    void expectNoBox();
    void clickBoxButton(const QString &box);
    void closeBy(const QString &how);
    QString runReader(const QStringList &arguments, int *exitCode = nullptr);
    QList<Accessible> readTree();
    void expectTree(const QString &look);
    void expectBlocked();
    void pressByReader(const QString &name, bool offered);
    void startWatching();
    void expectEvent(const QString &what);

    QString path(const QString &relative) const { return root.filePath(relative); }
    // Pixels at 96 DPI as the program draws them at the prefix's DPI
    // (rounded as Windows' MulDiv does), and a place in the client area.
    int scaled(int pixels) const { return int(std::lround(pixels * dpi / 96.0)); }
    QPoint scaled(QPoint pixels) const { return {scaled(pixels.x()), scaled(pixels.y())}; }
    QRect scaled(const QRect &rect) const
    {
        return QRect(scaled(rect.topLeft()), scaled(rect.topLeft() + QPoint(rect.width(), rect.height())))
            .adjusted(0, 0, -1, -1);
    }
    QPoint at(QPoint client) const { return corner + scaled(client); }
    QImage scaledPicture(const QImage &picture, QSize size) const;
    QImage displayReference() const;
    void setPrefixDpi(int value);
    void expectDisplayScaled();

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
    QSize clientArea;
    // The caption's colour of the active window, read from the main window
    // at start.
    QColor activeCaption;
    WindowPointer pointer{[this](QPoint client) { return at(client); }};
    SteadyTime lastAction;
    SteadyTime silencedAt;
    int boxTextsSeen = 0;
    // The reader that listens to the program's WinEvents, and what it told.
    QProcess watcher;
    QString watched;
    // The prefix's DPI for the row (the registry's LogPixels).
    int dpi = 96;
    // The files a row put on the disc, removed after it.
    QStringList planted;
    // The prefix's COM1: a pseudo-terminal of the test's own that never
    // sends, in place of whatever the prefix had.
    int serialPort = -1;
    QString serialLinkBefore;
    StepLanguage language;
};

// The steps of session_data's rows.
WineTest::WineTest()
{
    addPointerSteps(language, pointer, lastAction);
    const std::pair<const char *, std::function<void()>> phrases[] = {
        {"front", [this] { bringWindowToFront(); }},
        {"hold keys", [this] { holdMediaKeys(); }},
        {"release keys", [this] { releaseMediaKeys(); }},
        {"taskbar created", [this] { QCOMPARE(runHelper({"taskbar-created"}), 0); }},
        {"resume", [this] { expectResumed(); }},
        {"skin", [this] { expectSkin(); }},
        {"display scaled", [this] { expectDisplayScaled(); }},
        {"bar grows", [this] { expectBarGrows(); }},
        {"bar empty", [this] { QTRY_COMPARE_WITH_TIMEOUT(barFillWidth(), 0, 3000); }},
        {"hover", [this] { expectHover(); }},
        {"compact", [this] { switchMode(compactHeight); }},
        {"full", [this] { switchMode(fullHeight); }},
        {"info", [this] { showAndCloseInfoWindow(); }},
        {"info again", [this] { showInfoWindowAgain(); }},
        {"no box", [this] { expectNoBox(); }},
        {"fatal box", [this] { expectFatalBox(); }},
        {"close", [this] { closeBy(QStringLiteral("close")); }},
        {"taskbar close", [this] { closeBy(QStringLiteral("taskbar close")); }},
        {"blocked", [this] { expectBlocked(); }},
        {"watch", [this] { startWatching(); }},
    };
    for (const auto &[phrase, action] : phrases)
        language.add(QString::fromUtf8(phrase), action);
    const std::pair<const char *, StepLanguage::ActionWithArgument> withArgument[] = {
        {"key", [this](const StepArgument &key) { pressKey(key.text()); }},
        {"appcommand", [this](const StepArgument &name) { sendAppCommand(name.text()); }},
        {"thumb", [this](const StepArgument &name) { clickThumbButton(name.text()); }},
        {"hear", [this](const StepArgument &at) { expectTone(at.track(), at.second()); }},
        {"silent", [this](const StepArgument &span) { expectSilence(span.span()); }},
        {"box",
         [this](const StepArgument &within) { expectOneErrorBox(within.isEmpty() ? 10s : seconds(within.number())); }},
        {"choose busy", [this](const StepArgument &entry) { chooseExpectingBusyPointer(entry.number()); }},
        {"exit", [this](const StepArgument &code) { expectExit(code.number()); }},
        {"tree", [this](const StepArgument &look) { expectTree(look.text()); }},
        {"press", [this](const StepArgument &name) { pressByReader(name.text(), true); }},
        {"refused", [this](const StepArgument &name) { pressByReader(name.text(), false); }},
        {"seen", [this](const StepArgument &what) { expectEvent(what.text()); }},
    };
    for (const auto &[phrase, action] : withArgument)
        language.add(QString::fromUtf8(phrase), action);
}

void WineTest::initTestCase()
{
    const QString wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
    wineServer = QStandardPaths::findExecutable(QStringLiteral("wineserver"));
    if (wine.isEmpty())
        QSKIP("Wine is not installed (scripts/setup.sh test installs wine and wine64)");
    if (!QFile::exists(QStringLiteral(LUMETRA_WINDOWS_EXE))) {
        if (!LUMETRA_HAVE_MINGW)
            QSKIP("x86_64-w64-mingw32-g++-posix is not installed, so the Windows program was not built "
                  "(scripts/setup.sh test installs it)");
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
    takeSerialPort();
    if (QTest::currentTestFailed())
        return;

    // Names that are not ASCII reach Wine through a UTF-8 locale; the texts
    // of the boxes come with Wine's trace of them.
    program.setEnvironment(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    program.setEnvironment(QStringLiteral("WINEDEBUG"), QStringLiteral("-all,trace+msgbox,trace+win"));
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
        if (serialPort >= 0) {
            const QString com1 = prefix + QStringLiteral("/dosdevices/com1");
            QFile::remove(com1);
            if (!serialLinkBefore.isEmpty())
                QFile::link(serialLinkBefore, com1);
        }
    }
    if (serialPort >= 0)
        ::close(serialPort);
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
    if (watcher.state() != QProcess::NotRunning) {
        watcher.kill();
        watcher.waitForFinished();
    }
    watched.clear();
    program.stop();
    if (dpi != 96)
        setPrefixDpi(96);
    for (QProcess *helper : {&frontWindow, &keyHolder}) {
        helper->kill();
        helper->waitForFinished(5000);
    }
    QProcess::execute(wineServer, {"-k"});
    QProcess::execute(wineServer, {"-w"});
    QFile::remove(path(QStringLiteral("cd/Lumetra/")) + addedName);
    const QString tones = path(QStringLiteral("cd/Lumetra.tones"));
    if (QFile::exists(tones)) {
        QDir(path(QStringLiteral("cd/Lumetra"))).removeRecursively();
        QFile::rename(tones, path(QStringLiteral("cd/Lumetra")));
    }
    for (const QString &name : std::as_const(planted))
        QFile::remove(path(QStringLiteral("cd/Lumetra/")) + name);
    planted.clear();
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
    // exit C (the exit code). Read as assistive technology reads it (MSAA):
    // tree LOOK [N] (the tree's names, roles, places and states in the look
    // start, playing or paused, entry N chosen); press NAME (the default
    // action of the button NAME, at once after which the checks listen);
    // refused NAME (the button is not offered and its default action is
    // refused); blocked (an error box is open: every shown button is
    // unavailable, and Stop's default action is refused); watch (a reader listens to the WinEvents from now on);
    // seen EVENT NAME (it heard EVENT of the object NAME: show, hide,
    // state, value, selection, focus).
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
    QTest::newRow("assistive technology: the tree, Pause and Play by their default action, the events")
        << StartupSound::Beside
        << "tree start, watch, choose 1, hear 1:0, seen selection Пісня Сонця.mp3, seen focus Пісня Сонця.mp3, "
           "seen value Трек, seen show Призупинити, tree playing 1, wait 1.1, refused Відтворити, "
           "press Призупинити, silent 3, seen hide Призупинити, seen show Відтворити, tree paused 1, "
           "press Відтворити, resume, seen show Призупинити";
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
        << StartupSound::Beside
        << "choose 1, hear 1:0, choose 2, blocked, box, silent 2, choose 0, hear 0:0, no box";
}

void WineTest::session()
{
    QFETCH(StartupSound, startupSound);
    QFETCH(QString, steps);
    // Steps before "start" are done before the program starts.
    const QStringList list = StepLanguage::split(steps);
    const qsizetype start = list.indexOf(QStringLiteral("start"));
    language.performAll(list.mid(0, std::max<qsizetype>(start, 0)));
    if (QTest::currentTestFailed())
        return;
    startWine(startupSound);
    if (QTest::currentTestFailed())
        return;
    language.performAll(list.mid(start + 1));
}

// Input that has held the program, each met as the Linux program meets it:
// one box, and the next choice plays. The rows plant their files on the
// disc before the start; the list then begins with them, in its order.
void WineTest::badInput_data()
{
    // planted: empty files put into Lumetra/; large: a 2 GB sparse file.
    QTest::addColumn<QStringList>("planted");
    QTest::addColumn<QString>("large");
    QTest::addColumn<QString>("steps");
    // Names the system keeps for devices are the devices: AUX and COM1 the
    // prefix's serial port, which never sends. Listed 0 and 1; the tone
    // tracks 2 and 3.
    QTest::newRow("a serial port's names: one box each, then a track")
        << QStringList{QStringLiteral("AUX.mp3"), QStringLiteral("COM1.mp3")} << QString()
        << "choose 0, box, choose 2, hear 0:0, choose 1, box, choose 3, hear 1:0, no box";
    // MCI reads the whole file before it refuses it (about 10 s under
    // Wine): the busy pointer shows meanwhile. Listed 1, after track 0.
    QTest::newRow("2 GB that is no sound: the busy pointer, one box, then a track")
        << QStringList() << QStringLiteral("Великий.mp3")
        << "choose busy 1, box 60, choose 0, hear 0:0, no box";
}

void WineTest::badInput()
{
    QFETCH(QStringList, planted);
    QFETCH(QString, large);
    QFETCH(QString, steps);
    plant(planted, large);
    if (QTest::currentTestFailed())
        return;
    startWine(StartupSound::Beside);
    if (QTest::currentTestFailed())
        return;
    language.performAll(steps);
}

void WineTest::plant(const QStringList &names, const QString &large)
{
    const QString folder = path(QStringLiteral("cd/Lumetra/"));
    for (const QString &name : names) {
        QFile file(folder + name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(folder + name));
        planted << name;
    }
    if (!large.isEmpty()) {
        QFile file(folder + large);
        QVERIFY2(file.open(QIODevice::WriteOnly) && file.resize(qint64(2) << 30), qPrintable(folder + large));
        planted << large;
    }
}

// COM1 of the prefix becomes a pseudo-terminal of the test's own, which
// never sends: the machine's own ports are never opened.
void WineTest::takeSerialPort()
{
    serialPort = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY2(serialPort >= 0 && grantpt(serialPort) == 0 && unlockpt(serialPort) == 0, "no pseudo-terminal");
    const char *terminal = ptsname(serialPort);
    QVERIFY(terminal);
    const QString com1 = prefix + QStringLiteral("/dosdevices/com1");
    serialLinkBefore = QFile::symLinkTarget(com1);
    QFile::remove(com1);
    QVERIFY2(QFile::link(QString::fromLocal8Bit(terminal), com1), "could not make COM1 the test's terminal");
}

// A click on a list entry whose open takes long: the pointer turns busy
// while it lasts, looked at from the second second on.
void WineTest::chooseExpectingBusyPointer(int entry)
{
    moveTo(at(listEntry(entry)));
    const QString before = pointerShape();
    lastAction = click();
    QStringList shapes;
    bool busy = false;
    while (!busy && steady_clock::now() < lastAction + 5s) {
        QTest::qWait(200);
        const QString shape = pointerShape();
        shapes << shape;
        busy = steady_clock::now() > lastAction + 1s && shape != before;
    }
    qInfo("pointer: %s before the click, then %s", qPrintable(before), qPrintable(shapes.join(", ")));
    QVERIFY2(busy, "no busy pointer while the open lasted");
}

// The prefix told a DPI of 144 (150 %) and of 192 (200 %): the window is
// drawn at that scale, its places scaled; a hover and a click at the
// scaled places light and play; the info window is centred.
void WineTest::highDpi_data()
{
    QTest::addColumn<int>("prefixDpi");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QString>("steps");
    const QString steps = QStringLiteral("display scaled, choose 1, hear 1:0, hover, stop, silent 1.5, info again");
    QTest::newRow("150 %") << 144 << QSize(494, 579) << steps;
    QTest::newRow("200 %") << 192 << QSize(658, 772) << steps;
}

void WineTest::highDpi()
{
    QFETCH(int, prefixDpi);
    QFETCH(QSize, client);
    QFETCH(QString, steps);
    setPrefixDpi(prefixDpi);
    if (QTest::currentTestFailed())
        return;
    startWine(StartupSound::Beside);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(clientArea, client);
    language.performAll(steps);
}

// Wine tells every program the prefix's DPI, read when a program starts.
void WineTest::setPrefixDpi(int value)
{
    const QStringList key{QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
                          QStringLiteral("LogPixels")};
    const QStringList arguments = value == 96 ? QStringList{"reg", "delete"} + key + QStringList{"/f"}
                                              : QStringList{"reg", "add"} + key
                                                    + QStringList{"/t", "REG_DWORD", "/d", QString::number(value), "/f"};
    QProcess reg;
    reg.start(QStringLiteral("wine"), arguments);
    QVERIFY(reg.waitForFinished(30000));
    if (value != 96)
        QCOMPARE(reg.exitCode(), 0);
    dpi = value;
}

// The display picture is the Linux window's, scaled: at 200 % each pixel
// a block of four, exactly; at 150 % resampled smoothly, which two
// resamplings do alike but for a few shades along sharp edges: drawn in
// blocks there, or a pixel out of place, hundreds of pixels are far off.
void WineTest::expectDisplayScaled()
{
    moveTo({1, 1});
    const QImage screen = screenshot(root.path());
    QVERIFY(!screen.isNull());
    const QImage reference = displayReference();
    const SkinRegion display{displayRegion.name, reference.rect(), {}};
    const QPoint place = corner + scaled(displayRegion.rect.topLeft());
    const int differing = differingPixels(screen, place, reference, display);
    const int far = differingPixels(screen, place, reference, display, 64);
    const int pixels = display.rect.width() * display.rect.height();
    qInfo("display picture at %d DPI: %d of its %d pixels differ from the Linux window's scaled, %d by more than "
          "8 shades, %d by more than 64",
          dpi, differing, pixels, differingPixels(screen, place, reference, display, 8), far);
    if (dpi % 96 == 0)
        QCOMPARE(differing, 0);
    else
        QVERIFY2(far <= pixels / 1000, "the display picture is not the Linux window's scaled smoothly");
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
    expectDesignedCorner();
    if (QTest::currentTestFailed())
        return;
    outer = screenRect(program.mainWindow());
    findClientArea();
    if (QTest::currentTestFailed())
        return;
    activeCaption = captionColour(program.mainWindow());
    expectStartupSound(sound);
    lastAction = steady_clock::now();
}

// The window manager maps the window in its frame before it moves the
// frame to the window's place: a look in between reads the screen's corner
// for a moment, and a loaded machine makes the moment longer. The places
// read on the way are told, with when they were read.
//
// Under load the window manager's notice of the frame's first place (the
// screen's corner, before it places the frame) can reach Wine first, and
// Wine then takes it for a move by the user: the window stays there, as it
// would after a drag. That is Wine's and the window manager's, not the
// program's: the program is right when it asked for its place before it
// showed the window and for no other place afterwards, every later move in
// Wine's trace being one that carries the window's size, as Wine's own moves
// after the window manager's do (the program's own moves give none).
// Anything else fails, with what the program asked for and what the window
// manager made of it.
void WineTest::expectDesignedCorner()
{
    const QPoint place = scaled(designedCorner);
    QStringList seen;
    QPoint last(INT_MIN, INT_MIN);
    const SteadyTime until = steady_clock::now() + 10s;
    for (;;) {
        const QPoint at = screenRect(program.mainWindow()).topLeft();
        if (at != last) {
            seen << QStringLiteral("%1,%2 at %3 s")
                        .arg(at.x())
                        .arg(at.y())
                        .arg(secondsOf(steady_clock::now() - program.windowSeen()), 0, 'f', 2);
            last = at;
        }
        if (at == place)
            break;
        if (steady_clock::now() > until) {
            const QString requests = placeRequests();
            if (onlyWineMovedIt(requests, place)) {
                qInfo("the program asked for %d,%d before it showed the window; Wine followed the window "
                      "manager's frame from there to %d,%d (seen at %s)",
                      place.x(), place.y(), at.x(), at.y(),
                      qPrintable(seen.join(QStringLiteral("; "))));
                return;
            }
            const QString window = program.mainWindow();
            const QString parent = QRegularExpression(QStringLiteral("Parent window id: (0x[0-9a-f]+)"))
                                       .match(runCommand(QStringLiteral("xwininfo"), {"-tree", "-id", window}))
                                       .captured(1);
            QFAIL(qPrintable(
                QStringLiteral("the window never stood at %1,%2 in 10 s; seen at %3\n"
                               "the program asked (Wine's trace):\n%4"
                               "the window manager: %5, its frame %6 at %7\n%8")
                    .arg(place.x())
                    .arg(place.y())
                    .arg(seen.join(QStringLiteral("; ")), requests,
                         runCommand(QStringLiteral("xprop"), {"-id", window, "WM_NORMAL_HINTS", "_NET_FRAME_EXTENTS"})
                             .simplified(),
                         parent, parent.isEmpty() ? QString() : QStringLiteral("%1,%2").arg(clientCorner(parent).x()).arg(clientCorner(parent).y()),
                         program.seen())));
        }
        QTest::qWait(50);
    }
    if (seen.size() > 1)
        qInfo("the window stood at its place after: %s", qPrintable(seen.join(QStringLiteral("; "))));
}

// Whether, in Wine's trace of the main window (placeRequests()), the last
// place asked for before the window was shown is `place`, and
// every move after the showing carries the window's size: Wine's, after the
// window manager's.
bool WineTest::onlyWineMovedIt(const QString &requests, QPoint place)
{
    const QRegularExpression move(
        QStringLiteral("NtUserSetWindowPos hwnd \\S+, after \\S+, (-?\\d+),(-?\\d+) \\((\\d+)x(\\d+)\\), flags ([0-9a-f]+)"));
    constexpr unsigned noMove = 0x2;
    bool shown = false;
    std::optional<QPoint> askedBeforeShowing;
    for (const QString &line : requests.split(QLatin1Char('\n'))) {
        if (line.contains(QLatin1String("show_window"))) {
            shown = true;
            continue;
        }
        const auto match = move.match(line);
        if (!match.hasMatch() || (match.captured(5).toUInt(nullptr, 16) & noMove))
            continue;
        const QPoint asked(match.captured(1).toInt(), match.captured(2).toInt());
        if (!shown)
            askedBeforeShowing = asked;
        else if (match.captured(3).toInt() == 0)
            return false;
    }
    return askedBeforeShowing == place;
}

// The places and showings that the program asked for its main window, as
// Wine's trace (channel win) has them.
QString WineTest::placeRequests() const
{
    QFile log(path(QStringLiteral("wine.log")));
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text))
        return QStringLiteral("(no trace)\n");
    QString requests;
    QString form;
    bool formNext = false;
    while (!log.atEnd()) {
        const QString line = QString::fromUtf8(log.readLine());
        if (line.contains(QLatin1String("L\"LumetraForm\"")) && form.isEmpty()) {
            formNext = true;
            requests += line;
            continue;
        }
        const auto hwnd = QRegularExpression(QStringLiteral("NtUserCreateWindowEx hwnd (0x[0-9a-f]+) cs")).match(line);
        if (formNext && hwnd.hasMatch()) {
            form = hwnd.captured(1);
            formNext = false;
        }
        // Wine's own moves, when the window manager moved the X window, are
        // among them.
        if (!form.isEmpty() && line.contains(form)
            && (line.contains(QLatin1String("NtUserSetWindowPos")) || line.contains(QLatin1String("show_window"))
                || line.contains(QLatin1String("NtUserCreateWindowEx hwnd"))))
            requests += line;
    }
    return requests;
}

// Wine draws the frame in the window: the client area is where the skin
// is, found by the display picture of the Linux window (recognised, not
// judged: a shade or two of difference is the skin check's to tell). The
// border is as wide on the left, right and bottom.
void WineTest::findClientArea()
{
    // Recognised, not judged (the display check judges it): a resampled
    // picture is some shades off along its details, and found where the
    // fewest are.
    constexpr int shades = 16;
    const QImage reference = displayReference();
    const SkinRegion display{displayRegion.name, reference.rect(), {}};
    const QPoint offset = scaled(displayRegion.rect.topLeft());
    const int allowed = display.rect.width() * display.rect.height() / (dpi % 96 == 0 ? 100 : 10);
    int best = INT_MAX;
    const auto found = [&] {
        const QImage screen = screenshot(root.path());
        best = INT_MAX;
        if (!screen.rect().contains(outer))
            return false;
        for (int top = 0; top <= 50; ++top) {
            for (int left = 0; left <= 10; ++left) {
                const int differing = differingPixels(screen, outer.topLeft() + QPoint(left, top) + offset, reference,
                                                      display, shades, std::min(best, allowed));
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
    qInfo("display picture found at %d, %d in the window (%d pixels off by more than %d shades)", frameCorner.x(),
          frameCorner.y(), best, shades);
    corner = outer.topLeft() + frameCorner;
    frameBottom = frameCorner.x();
    clientArea = QSize(outer.width() - 2 * frameCorner.x(), outer.height() - frameCorner.y() - frameBottom);
    QCOMPARE(clientArea, QSize(scaled(designedClient.width()), scaled(designedClient.height())));
}

// The display picture at the prefix's DPI: the start's picture, the one
// the 96-DPI window shows (the skin check finds them equal), scaled as a
// whole from its corner above the window's top, and seen in its place.
QImage WineTest::displayReference() const
{
    if (dpi == 96)
        return linuxClient.copy(displayRegion.rect);
    const QImage picture =
        QImage(QStringLiteral(LUMETRA_SKIN_DIR "/image5.jpg")).convertToFormat(QImage::Format_RGB32);
    const QRect place = scaled(QRect(displayPictureCorner, picture.size()));
    const QRect seen = scaled(displayRegion.rect);
    return scaledPicture(picture, place.size()).copy(seen.translated(-place.topLeft()));
}

// A picture as the program must draw it at the prefix's DPI into its
// place of `size` (its edges scaled): in blocks of whole pixels at a whole
// scale, smoothly otherwise.
QImage WineTest::scaledPicture(const QImage &picture, QSize size) const
{
    if (dpi == 96)
        return picture;
    return picture.scaled(size, Qt::IgnoreAspectRatio,
                          dpi % 96 == 0 ? Qt::FastTransformation : Qt::SmoothTransformation);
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
    program.expectExit(10s, code, QStringLiteral("the step that ends it"));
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
    while (width < scaled(barInsideWidth) && screen.pixelColor(at(barInside) + QPoint(width, 0)) == barFill)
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
    const QRect glyph = scaled(stopGlyph).translated(corner);
    moveTo(at(barePanel));
    const QImage bare = screenshot(root.path()).copy(glyph);
    moveTo(at(stopSlot));
    moveTo(at(stopSlot) + QPoint(1, 0));
    const QImage lit = screenshot(root.path()).copy(glyph);
    QVERIFY(!bare.isNull() && !lit.isNull());
    const QImage picture = scaledPicture(
        QImage(QStringLiteral(LUMETRA_SKIN_DIR "/image22.jpg")).convertToFormat(QImage::Format_RGB32), glyph.size());
    QCOMPARE(picture.size(), glyph.size());
    // At a scale that is not whole the picture is resampled: a few shades.
    const int tolerance = dpi % 96 == 0 ? 0 : 24;
    int differing = 0;
    int fromBare = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = lit.pixel(x, y);
            const QRgb b = picture.pixel(x, y);
            differing += std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance
                         || std::abs(qBlue(a) - qBlue(b)) > tolerance;
            fromBare += lit.pixel(x, y) != bare.pixel(x, y);
        }
    }
    qInfo("hover: %d pixels of the lit Stop glyph differ from its picture by more than %d shades, %d from the "
          "unlit glyph",
          differing, tolerance, fromBare);
    QVERIFY2(fromBare > glyph.width() * glyph.height() / 4, "the Stop glyph did not light");
    QCOMPARE(differing, 0);
    moveTo(at(barePanel));
    const auto stillLit = [&] {
        const QImage now = screenshot(root.path()).copy(glyph);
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
    const QPoint panel(0, outer.height() - frameCorner.y() - frameBottom - scaled(panelHeight));
    // Where the window stands (expectDesignedCorner() says why that may not
    // be its designed place under Wine).
    const QPoint standing = outer.topLeft();
    moveTo(corner + panel + scaled(PanelPlace::bare));
    moveTo(corner + panel + scaled(PanelPlace::toggle));
    moveTo(corner + panel + scaled(PanelPlace::toggleLit));
    click();
    QTRY_COMPARE_WITH_TIMEOUT(screenRect(program.mainWindow()).height(),
                              scaled(toHeight - frameCorner.y() - frameBottom) + frameCorner.y() + frameBottom, 5000);
    outer = screenRect(program.mainWindow());
    QCOMPARE(outer.topLeft(), standing);
    QCOMPARE(outer.width(), scaled(designedClient.width()) + 2 * frameCorner.x());
}

// Opens the info window by the display picture: it shows centred on the
// main window (outer rectangles) and active, in `info`.
void WineTest::openInfoWindow(QString &info)
{
    pointer.clickAt(displayPicture);
    QTRY_VERIFY_WITH_TIMEOUT(!(info = findWindow(program.pid(), QStringLiteral("^Player$"))).isEmpty(), 5000);
    QTRY_VERIFY2(captionColour(info) == activeCaption && captionColour(program.mainWindow()) != activeCaption,
                 "the info window is not the active one");
    const QRect infoRect = screenRect(info);
    const QRect mainRect = screenRect(program.mainWindow());
    const QPoint centred = mainRect.topLeft()
                           + QPoint((mainRect.width() - infoRect.width()) / 2,
                                    (mainRect.height() - infoRect.height()) / 2);
    if (dpi == 96) {
        QCOMPARE(infoRect.topLeft(), centred);
        return;
    }
    // Places are in pixels at 96 DPI: at a higher DPI the middle is met to
    // within one of those.
    const QPoint off = infoRect.topLeft() - centred;
    qInfo("info window: %d, %d from the exact middle", off.x(), off.y());
    QVERIFY2(std::abs(off.x()) <= scaled(1) && std::abs(off.y()) <= scaled(1),
             qPrintable(QStringLiteral("the info window is %1, %2 from the middle").arg(off.x()).arg(off.y())));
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
    pointer.clickAt(barePanel);
    QTRY_VERIFY2(captionColour(program.mainWindow()) == activeCaption && captionColour(info) != activeCaption,
                 "a click on the main window did not make it active");
    pointer.clickAt(displayPicture);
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
void WineTest::expectOneErrorBox(seconds within)
{
    const QString box = program.waitForBox(within);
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

// The reader run under Wine beside the program, with Wine's names in
// UTF-8; what it printed.
QString WineTest::runReader(const QStringList &arguments, int *exitCode)
{
    QProcess reader;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    reader.setProcessEnvironment(environment);
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QStringLiteral("wine"), QStringList{QStringLiteral(LUMETRA_MSAA_CLIENT)} + arguments);
    if (!reader.waitForFinished(30000)) {
        reader.kill();
        reader.waitForFinished();
        qWarning("the reader did not end within 30 s");
    }
    if (exitCode)
        *exitCode = reader.exitStatus() == QProcess::NormalExit ? reader.exitCode() : -1;
    return QString::fromUtf8(reader.readAllStandardOutput());
}

QList<Accessible> WineTest::readTree()
{
    int code = 0;
    const QString output = runReader({QStringLiteral("tree")}, &code);
    const QList<Accessible> tree = accessiblesIn(output);
    if (code != 0 || tree.isEmpty())
        qWarning("the reader (exit code %d) said: %s", code, qPrintable(output));
    for (const Accessible &object : tree)
        qInfo("tree: %s", qPrintable(lineOf(object)));
    return tree;
}

// The tree in a look ("start", "playing N", "paused N": entry N chosen):
// the window's client area; each glyph a button once, offered as the look
// offers it, where its highlight image stands and found there; the display
// picture, the progress bar and the track label; the list's entries in
// their order where they are shown and found there, the chosen one
// selected and focused.
void WineTest::expectTree(const QString &look)
{
    const QString name = look.section(QLatin1Char(' '), 0, 0);
    const int chosen = look.section(QLatin1Char(' '), 1).isEmpty() ? -1 : look.section(QLatin1Char(' '), 1).toInt();
    const QStringList &offered = name == QLatin1String("playing") ? offeredPlaying
                                 : name == QLatin1String("paused") ? offeredPaused
                                                                   : offeredAtStart;
    const QList<Accessible> tree = readTree();
    QVERIFY2(!tree.isEmpty(), "the reader found no accessible object in the main window");
    QCOMPARE(tree[0].role, roleClient);
    QCOMPARE(tree[0].name, caption);
    QCOMPARE(tree[0].place, QRect(corner, designedClient));
    const auto named = [&](const QString &wanted, int role) {
        QList<Accessible> found;
        for (const Accessible &object : tree)
            if (object.name == wanted && object.role == role)
                found << object;
        return found;
    };
    const QPoint panel = corner + PanelCorner;
    for (const Glyph &glyph : glyphs) {
        const QString glyphName = QString::fromUtf8(glyph.name);
        const QList<Accessible> found = named(glyphName, rolePushButton);
        QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 buttons \"%2\"").arg(found.size()).arg(glyphName)));
        const bool offeredNow = !(found[0].state & (stateInvisible | stateUnavailable));
        QVERIFY2(offeredNow == offered.contains(glyphName),
                 qPrintable(QStringLiteral("\"%1\" is %2offered (state %3)")
                                .arg(glyphName, offeredNow ? QString() : QStringLiteral("not "))
                                .arg(found[0].state, 0, 16)));
        if (offeredNow) {
            QCOMPARE(found[0].place, glyph.place.translated(panel));
            QCOMPARE(found[0].atCentre, glyphName);
        }
    }
    const QList<Accessible> picture = named(QStringLiteral("Про видання"), rolePushButton);
    QCOMPARE(picture.size(), 1);
    QCOMPARE(picture[0].place, QRect(corner + QPoint(5, 0), QSize(320, 181)));
    const QList<Accessible> bar = named(QStringLiteral("Прогрес"), roleProgressBar);
    QCOMPARE(bar.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,3}%$")).match(bar[0].value).hasMatch(),
             qPrintable(QStringLiteral("the progress bar's value is \"%1\"").arg(bar[0].value)));
    QCOMPARE(bar[0].place, QRect(panel + QPoint(5, 26), QSize(318, 4)));
    const QList<Accessible> label = named(QStringLiteral("Трек"), roleStaticText);
    QCOMPARE(label.size(), 1);
    QCOMPARE(label[0].value, chosen >= 0 ? listedNames[chosen] : QString());

    const auto list = std::find_if(tree.begin(), tree.end(), [](const Accessible &object) {
        return object.role == roleList && object.name == QStringLiteral("Треки");
    });
    QVERIFY2(list != tree.end(), "no list \"Треки\"");
    QStringList entries;
    for (auto entry = list + 1; entry != tree.end() && entry->depth > list->depth; ++entry) {
        QCOMPARE(entry->role, roleListItem);
        const int index = int(entries.size());
        entries << entry->name;
        QVERIFY2(entry->place.contains(corner + listEntry(index)) && entry->place.height() == 13,
                 qPrintable(QStringLiteral("entry %1 is not where it is shown: %2").arg(index).arg(lineOf(*entry))));
        QCOMPARE(entry->atCentre, entry->name);
        const quint32 chosenState = stateSelected | stateFocused;
        QCOMPARE(entry->state & chosenState, index == chosen ? chosenState : 0u);
    }
    QCOMPARE(entries, listedNames);
}

// While an error box is open nothing of the window can be pressed: the
// glyphs shown are unavailable, and a default action is refused.
void WineTest::expectBlocked()
{
    QVERIFY2(!program.waitForBox(10s).isEmpty(), "no error box");
    const QList<Accessible> tree = readTree();
    int shown = 0;
    for (const Accessible &object : tree) {
        if (object.role != rolePushButton || (object.state & stateInvisible))
            continue;
        ++shown;
        QVERIFY2(object.state & stateUnavailable,
                 qPrintable(QStringLiteral("\"%1\" can be pressed while a box is open").arg(object.name)));
    }
    QVERIFY2(shown >= 4, qPrintable(QStringLiteral("%1 buttons shown under the box").arg(shown)));
    pressByReader(QStringLiteral("Зупинити"), false);
}

// The default action of the button `name`, as a screen reader's user
// gives it: done when offered, refused when not.
void WineTest::pressByReader(const QString &name, bool offered)
{
    lastAction = steady_clock::now();
    int code = 0;
    const QString output = runReader({QStringLiteral("press"), name}, &code);
    qInfo("press \"%s\": %s", qPrintable(name), qPrintable(output.trimmed()));
    if (offered)
        QVERIFY2(code == 0, qPrintable(QStringLiteral("the default action of \"%1\" failed: %2").arg(name, output)));
    else
        QVERIFY2(code == 1 && output.contains(QLatin1String("default action: ")),
                 qPrintable(QStringLiteral("the default action of \"%1\" was not refused: %2").arg(name, output)));
}

// A reader that hears the program's WinEvents, out of its process, from
// now until the row ends.
void WineTest::startWatching()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
    watcher.setProcessEnvironment(environment);
    watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    watcher.start(QStringLiteral("wine"), {QStringLiteral(LUMETRA_MSAA_CLIENT), "events", "120"});
    const auto ready = [&] {
        watched += QString::fromUtf8(watcher.readAllStandardOutput());
        return watched.contains(QLatin1String("ready\n"));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(ready(), qPrintable(QStringLiteral("the event reader is not ready: %1").arg(watched)),
                              15000);
}

// The watching reader heard the event ("show Призупинити": the event, then
// the object's name).
void WineTest::expectEvent(const QString &what)
{
    const QString event = what.section(QLatin1Char(' '), 0, 0);
    const QString name = what.section(QLatin1Char(' '), 1);
    const auto heard = [&] {
        watched += QString::fromUtf8(watcher.readAllStandardOutput());
        const QList<Accessible> events = accessiblesIn(watched);
        return std::any_of(events.begin(), events.end(),
                           [&](const Accessible &object) { return object.event == event && object.name == name; });
    };
    QTRY_VERIFY2_WITH_TIMEOUT(
        heard(), qPrintable(QStringLiteral("no event %1 of \"%2\"; the reader heard:\n%3").arg(event, name, watched)),
        5000);
}

// A folder of mixed names lists in one order on both programs: read from
// the list as assistive technology reads it. The names are put into the
// folder last first, so that their order on disc is not the listed one.
void WineTest::listOrder()
{
    const QStringList names = mixedNames();
    QVERIFY2(names.size() > 10, "no names in " LUMETRA_LIST_ORDER);
    const QString folder = path(QStringLiteral("cd/Lumetra"));
    QVERIFY(QFile::rename(folder, folder + QStringLiteral(".tones")));
    QVERIFY(QDir().mkpath(folder));
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        QFile file(folder + QLatin1Char('/') + *name);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(*name));
    }
    startWine(StartupSound::Beside);
    if (QTest::currentTestFailed())
        return;
    const QList<Accessible> tree = readTree();
    QStringList listed;
    for (const Accessible &object : tree)
        if (object.role == roleListItem)
            listed << object.name;
    QCOMPARE(listed, names);
}

QTEST_GUILESS_MAIN(WineTest)
#include "tst_wine.moc"
