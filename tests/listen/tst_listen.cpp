// What a user hears: the real program under a window manager, played with
// the pointer (xdotool) as a person would, into a PulseAudio server whose
// null sink is recorded. Each case of the table is a short session, checked
// by ear: which track and which second sounds, how soon after the click,
// and where it is silent.
//
// The test command starts the server and names it in LUMETRA_PULSE_SERVER;
// without it, or without an X display, the test skips.
#include "desktop.h"
#include "pointersteps.h"
#include "recording.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

using namespace MainWindowPlace;

namespace {

// The start-up sound is dated against the moment the window was seen
// active, which the test notices up to one poll late.
constexpr auto windowPoll = 50ms;

// The tone of a second of a test track (see tests/listen/CMakeLists.txt).
double toneOf(int track, int second)
{
    return track == 0 ? 1500 + 100 * second : 300 + 100 * second;
}

double secondsOf(steady_clock::duration span)
{
    return duration<double>(span).count();
}

} // namespace

class ListenTest : public QObject {
    Q_OBJECT
public:
    ListenTest();

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void heard_data();
    void heard();

private:
    void startProgram();
    void expectStartupSound();
    void expectTone(int track, int second);
    void expectResumed();
    void expectSilence(duration<double> span);
    void expectFullBar();

    SoundRecording recording;
    ListeningDesk desk;
    QTemporaryDir root;
    ProgramOnDisplay program;
    SteadyTime launched;
    SteadyTime windowSeen;
    QPoint corner;
    WindowPointer pointer{[this](QPoint client) { return corner + client; }};
    SteadyTime lastClick;
    SteadyTime pausedAt;
    StepLanguage language;
};

ListenTest::ListenTest()
{
    addPointerSteps(language, pointer, lastClick);
    language.add(QStringLiteral("pause"), [this] { pausedAt = lastClick = pointer.clickSlot(playPauseSlot); });
    language.add(QStringLiteral("info"), [this] { lastClick = program.showAndCloseInfoWindow(); });
    language.add(QStringLiteral("hear"), [this](const StepArgument &at) { expectTone(at.track(), at.second()); });
    language.add(QStringLiteral("resume"), [this] { expectResumed(); });
    language.add(QStringLiteral("silent"), [this](const StepArgument &span) { expectSilence(span.span()); });
    language.add(QStringLiteral("full"), [this] { expectFullBar(); });
}

void ListenTest::initTestCase()
{
    if (const QString missing = ListeningDesk::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    desk.setUp(recording);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(root.isValid());
    ListeningDesk::makeCdFolder(root.path(), QStringLiteral(LUMETRA_TONE_TRACKS));
}

void ListenTest::cleanupTestCase()
{
    desk.tearDown();
    recording.stop();
}

void ListenTest::cleanup()
{
    program.stop();
}

void ListenTest::startProgram()
{
    launched = steady_clock::now();
    program.start(QStringLiteral(LUMETRA_EXECUTABLE), root.filePath(QStringLiteral("player")),
                  root.filePath(QStringLiteral("runtime")));
    // The start-up sound plays when the window becomes active.
    windowSeen = steady_clock::now();
    corner = program.corner();
}

// The start-up sound plays when the window becomes active; the cases begin
// once it has ended.
void ListenTest::expectStartupSound()
{
    recording.waitUntilRecorded(windowSeen + atOnce + lateBy);
    const std::optional<SteadyTime> onset = recording.firstSoundAfter(launched);
    QVERIFY2(onset, "no start-up sound");
    const auto late = *onset - windowSeen;
    qInfo("start-up sound heard %+.3f s after the window was seen active", secondsOf(late));
    QVERIFY2(late <= atOnce + windowPoll,
             qPrintable(QStringLiteral("start-up sound %1 s late").arg(secondsOf(late))));
    recording.waitForSoundToEnd(launched);
}

void ListenTest::heard_data()
{
    // Steps, one after another: choose N (an entry of the list), play,
    // pause, stop, previous, next (the panel's glyphs), info (the display
    // picture opens the info window, a click on its text closes it), wait
    // S (seconds), and what is checked by ear or by eye: hear T:S (track T's
    // second S sounds at once after the last click), resume (the second
    // that sounded last before the pause sounds at once after the last
    // click, or the next one where the pause came at its very end; the
    // pause lands when the pointer gets there, later on a loaded machine),
    // silent S (the sound
    // ends at once and stays off until S seconds after the last step), full
    // (the progress bar is full). Track 0 lasts 4 s, track 1 8 s. Where
    // a fault would leave the sound late by as long as the track had
    // played, it plays 3.5 s first, far more than "at once".
    QTest::addColumn<QString>("steps");
    // Pointing at a glyph takes about 0.45 s before its click: the pause
    // below lands about 1.6 s in, well after the first second, so that a
    // Play that starts the track again is heard as such.
    QTest::newRow("start-up sound") << "";
    QTest::newRow("choice plays its first second") << "choose 1, hear 1:0";
    QTest::newRow("Pause silent, Play on in the same second")
        << "choose 1, wait 1.1, pause, silent 3, play, resume";
    QTest::newRow("Stop silent, Play after 3 s from the start")
        << "choose 1, wait 3.5, stop, silent 3, play, hear 1:0";
    QTest::newRow("Previous restarts the track") << "choose 1, wait 1.5, previous, hear 1:0";
    QTest::newRow("Next restarts the track") << "choose 0, wait 1.5, next, hear 0:0";
    QTest::newRow("played to the end: silence, full bar") << "choose 0, hear 0:0, wait 3.6, silent 2.5, full";
    QTest::newRow("back from the info window after Stop plays at once")
        << "choose 1, wait 3.5, stop, wait 2, info, hear 1:0";
}

void ListenTest::heard()
{
    QFETCH(QString, steps);
    startProgram();
    if (QTest::currentTestFailed())
        return;
    expectStartupSound();
    if (QTest::currentTestFailed())
        return;
    language.performAll(steps);
}

// The tone of track `track`'s second `second` is heard at once after the
// last click.
void ListenTest::expectTone(int track, int second)
{
    recording.expectTone(lastClick, toneOf(track, second),
                         QStringLiteral("track %1 second %2, after the click,").arg(track).arg(second));
}

// The tone that sounded last before the pause took effect (track 1: 300 Hz
// and 100 Hz more each second) goes on at once after the last click.
void ListenTest::expectResumed()
{
    recording.expectResumed(pausedAt, lastClick, toneOf(1, 0), toneOf(1, 1) - toneOf(1, 0));
}

// From now, the sound ends at once and stays off for `span`.
void ListenTest::expectSilence(duration<double> span)
{
    const SteadyTime from = steady_clock::now();
    recording.expectQuietAfter(from, from + duration_cast<steady_clock::duration>(span),
                               QStringLiteral("the silence began"));
}

// The bar's last pixels are drawn in its fill colour.
void ListenTest::expectFullBar()
{
    const QString shot = root.filePath(QStringLiteral("screen.png"));
    QCOMPARE(QProcess::execute(QStringLiteral("import"), {"-window", "root", shot}), 0);
    const QImage screen(shot);
    QVERIFY(!screen.isNull());
    const QColor end = screen.pixelColor(corner + progressBarEnd);
    QVERIFY2(end == QColor(166, 202, 240), qPrintable(QStringLiteral("bar end is %1").arg(end.name())));
}

QTEST_GUILESS_MAIN(ListenTest)
#include "tst_listen.moc"
