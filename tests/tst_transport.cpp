// The transport commands and the progress bar, with the real player.
#include "support/programfixture.h"

#include "skin/progress.h"

#include <QTest>
#include <limits>

namespace {

// A click routed like the user's: to the topmost visible element there.
void clickAt(TControl *control)
{
    // The click goes to the form's window, not to the element, so Qt picks the receiver by what is
    // visible at that point. A caller has to show the element first, or whatever lies under its
    // centre takes the click.
    QWidget *element = widgetOf(control);
    const QPoint centre = element->mapTo(widgetOf(Form1), element->rect().center());
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, centre);
}

QColor pixel(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

} // namespace

// Every test drives a real form built by its fixture. Some go through the pointer with clickAt,
// where hit testing matters; others call the form's handlers directly, where only the player or
// the bar is of interest. Timing bounds are wide because real sound plays on a real clock: each
// one only has to tell the right behaviour from the wrong one.
class TransportTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init and cleanup around each data row too, not just around each test function,
    // so no row sees the tracks, look or player state left by the row before it.
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void looksAfterEachCommand_data();
    void looksAfterEachCommand();
    void stopThenPlayStartsAtBeginning();
    void pauseThenPlayContinues();
    void playedToEndThenPauseThenPlayStartsAgain();
    void nextAndPreviousRestartTrackWithoutVideo();
    void nextStepsInOnFileWithVideo();
    void commandsAfterTrackFileWasDeleted();
    void doubleClickIsOneClick_data();
    void doubleClickIsOneClick();

    void percentPlayed_data();
    void percentPlayed();
    void gaugeClampsAndRedrawsOnlyOnChange();
    void gaugeDrawing_data();
    void gaugeDrawing();
    void barFollowsTrackAndStaysFullAtEnd();
    void tickWithoutDeviceLeavesBarAndShowsNothing();
    void ticksGoOnWhileErrorBoxIsOpen();
    void timerRestsWhileNothingCanMove_data();
    void timerRestsWhileNothingCanMove();

private:
    // Holds a fixture only between init and cleanup. A test has to add its tracks before it calls
    // start on it.
    std::unique_ptr<ProgramFixture> program;
};

// The two looks a row can begin from. The data column holds them as int, hence the casts in the
// rows.
enum Look { Playing, Stopped };
void TransportTest::looksAfterEachCommand_data()
{
    // `after` is the set of look bits expected once the command has run, and `clickedStaysLit`
    // tells whether the clicked highlight image is still shown then. I5 | I27 is the playing look,
    // I29 | I19 the stopped one.
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("after");
    QTest::addColumn<bool>("clickedStaysLit");
    QTest::newRow("Previous, playing") << "Image18" << int(Playing) << (I5 | I27) << true;
    // Previous and Next in the stopped look give a mixture: I5 comes from the playing look while
    // I19 stays from the stopped one. In the playing look they change nothing.
    QTest::newRow("Previous, stopped") << "Image18" << int(Stopped) << (I5 | I19) << true;
    QTest::newRow("Play, playing") << "Image20" << int(Playing) << (I5 | I27) << false;
    QTest::newRow("Play, stopped") << "Image20" << int(Stopped) << (I5 | I27) << false;
    QTest::newRow("Stop, playing") << "Image22" << int(Playing) << (I29 | I19) << true;
    QTest::newRow("Stop, stopped") << "Image22" << int(Stopped) << (I29 | I19) << true;
    QTest::newRow("Next, playing") << "Image24" << int(Playing) << (I5 | I27) << true;
    QTest::newRow("Next, stopped") << "Image24" << int(Stopped) << (I5 | I19) << true;
    QTest::newRow("Pause, playing") << "Image28" << int(Playing) << (I29 | I19) << false;
    QTest::newRow("Pause, stopped") << "Image28" << int(Stopped) << (I29 | I19) << false;
}

// The command's highlight image is lit, as the pointer lights it, and
// clicked where the user clicks.
void TransportTest::looksAfterEachCommand()
{
    QFETCH(QString, command);
    QFETCH(int, from);
    QFETCH(int, after);
    QFETCH(bool, clickedStaysLit);
    program->addTrack(QStringLiteral("song.mp3"));
    program->start();
    chooseTrack(0);
    if (from == Stopped)
        Form1->Image28Click(Form1->Image28);
    // Proves the starting look before the command runs, so that a row whose look should stay the
    // same cannot pass from a wrong start.
    QCOMPARE(lookBits(), from == Stopped ? (I29 | I19) : (I5 | I27));
    auto *clicked = child<TImage>(Form1, command);
    clicked->setVisible(true);
    // Armed before the command, because a modal box would otherwise hold the test inside the
    // click. Here it also serves as proof that no box came up.
    auto seen = closeNextBox();
    // Play lies under the Pause slot in the playing look, out of the
    // pointer's reach; its handler is called as a click would.
    QWidget *widget = widgetOf(clicked);
    // childAt returns the topmost visible child at the centre. Only when that is the image itself
    // can a click reach it.
    if (widgetOf(Form1)->childAt(widget->mapTo(widgetOf(Form1), widget->rect().center())) == widget)
        clickAt(clicked);
    else
        clicked->OnClick(clicked);
    QVERIFY(!seen->shown);
    // The highlight bits of Play and Pause are taken out when they were the clicked image, as the
    // next check deals with them. Pause from the playing look must leave I29 | I19, whatever I28
    // says here.
    QCOMPARE(lookBits() & ~(clicked == Form1->Image20 ? I20 : clicked == Form1->Image28 ? I28 : 0), after);
    QCOMPARE(isShown(clicked), clickedStaysLit);
    // No command touches the other slots, the label or the list.
    QVERIFY(isShown(Form1->Image17) && isShown(Form1->Image21) && isShown(Form1->Image23));
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("song.mp3"));
    QCOMPARE(Form1->ListBox1->ItemIndex(), 0);
    // The player is given a path relative to the working directory, and the commands leave it as
    // chosen.
    QCOMPARE(asQString(Form1->MediaPlayer1->FileName), QStringLiteral("../Lumetra/song.mp3"));
}

void TransportTest::doubleClickIsOneClick_data()
{
    QTest::addColumn<QString>("element");
    QTest::newRow("Previous") << "Image18";
    QTest::newRow("Stop") << "Image22";
    QTest::newRow("Next") << "Image24";
    QTest::newRow("display picture") << "Image5";
}

// The second press of a double click raises no click of its own: the
// track is opened once, the info window shown once.
void TransportTest::doubleClickIsOneClick()
{
    QFETCH(QString, element);
    program->addTrack(QStringLiteral("song.mp3"));
    program->start();
    chooseTrack(0);
    auto *image = child<TImage>(Form1, element);
    image->setVisible(true);
    int clicks = 0;
    // The handler is copied before OnClick is replaced, so the wrapper can count the click and
    // still run the real command. Without the copy the wrapper would call itself. It refers to
    // locals of this test and is meant to be raised only while the test runs.
    const TNotifyEvent handler = image->OnClick;
    image->OnClick = [&](TObject *sender) {
        ++clicks;
        handler(sender);
    };
    auto seen = closeNextBox();
    const QPoint centre = widgetOf(image)->mapTo(widgetOf(Form1), widgetOf(image)->rect().center());
    // Sends two presses and two releases at the same spot. Were the second press taken for a
    // click, the count would be 2 here.
    QTest::mouseDClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicks, 1);
    QVERIFY(!seen->shown);
    // A click after it is a click again.
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, centre);
    QCOMPARE(clicks, 2);
}

void TransportTest::stopThenPlayStartsAtBeginning()
{
    // The second argument names the test medium that is stored under the track's name. Three
    // seconds leave room for the 500 ms of play and the waits that follow.
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    TMediaPlayer *player = Form1->MediaPlayer1;
    QTRY_VERIFY(player->Position() > 500);
    Form1->Image22Click(Form1->Image22);
    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    QCOMPARE(player->Position(), 0);
    // A device that was only reported as stopped but still ran would have moved on within these
    // 200 ms.
    QTest::qWait(200);
    QCOMPARE(player->Position(), 0);
    Form1->Image20Click(Form1->Image20);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    // The track had passed 500 ms before Stop, so a value below 300 can only come from a new start
    // and not from going on.
    QVERIFY(player->Position() < 300);
}

void TransportTest::pauseThenPlayContinues()
{
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    TMediaPlayer *player = Form1->MediaPlayer1;
    QTRY_VERIFY(player->Position() > 500);
    Form1->Image28Click(Form1->Image28);
    // Read after the pause, since the track plays on until the command takes effect. This is the
    // figure the later positions are measured against.
    const int32_t paused = player->Position();
    QVERIFY(paused > 500);
    QTest::qWait(200);
    QCOMPARE(player->Position(), paused);
    Form1->Image20Click(Form1->Image20);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    QVERIFY(player->Position() >= paused);
    // Together with the line above this allows 300 ms of play since the pause. Paused at 620, the
    // position must read from 620 to 919; a restart from 0 would fall below the lower bound.
    QVERIFY(player->Position() < paused + 300);
}

void TransportTest::playedToEndThenPauseThenPlayStartsAgain()
{
    program->addTrack(QStringLiteral("short.mp3"), QStringLiteral("tone-1s.mp3"));
    program->start();
    chooseTrack(0);
    TMediaPlayer *player = Form1->MediaPlayer1;
    // No command is given here: the player turns to stopped by itself when the track runs out, and
    // its position then equals its length.
    QTRY_VERIFY_WITH_TIMEOUT(player->Mode() == TMPModes::mpStopped, 5000);
    QCOMPARE(player->Position(), player->Length());
    // Nothing the device does changes the look.
    QCOMPARE(lookBits(), I5 | I27);
    Form1->Image28Click(Form1->Image28);
    // After the end, Play has nothing left to go on with, so here it starts from the beginning,
    // unlike a Play after a pause in mid-track.
    Form1->Image20Click(Form1->Image20);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    QVERIFY(player->Position() < 300);
}

void TransportTest::nextAndPreviousRestartTrackWithoutVideo()
{
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-3s.mp3"));
    // A second track is in the list so that a command which moved to another track would show in
    // the file name, the label and the list index.
    program->addTrack(QStringLiteral("b.mp3"));
    program->start();
    chooseTrack(0);
    TMediaPlayer *player = Form1->MediaPlayer1;
    QVERIFY(!player->hasVideoForTests());
    // Both handlers get a null sender, so they have to work without one. The wait at the top of
    // each round lets the track get past 500 ms again; without it the second command could pass by
    // doing nothing.
    for (auto command : {&TForm1::Image24Click, &TForm1::Image18Click}) {
        QTRY_VERIFY(player->Position() > 500);
        (Form1->*command)(nullptr);
        QCOMPARE(player->Mode(), TMPModes::mpPlaying);
        QVERIFY(player->Position() < 300);
        QCOMPARE(asQString(player->FileName), QStringLiteral("../Lumetra/a.mp3"));
        QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("a.mp3"));
        QCOMPARE(Form1->ListBox1->ItemIndex(), 0);
    }
}

void TransportTest::nextStepsInOnFileWithVideo()
{
    program->addTrack(QStringLiteral("clip.mp3"), QStringLiteral("video-1s.mp3"));
    program->start();
    chooseTrack(0);
    TMediaPlayer *player = Form1->MediaPlayer1;
    QVERIFY(player->hasVideoForTests());
    // Stop puts the position back to 0, so what is read after Next is the step itself and not play
    // time from before.
    Form1->Image22Click(Form1->Image22);
    Form1->Image24Click(Form1->Image24);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    // The 5 ms are slack for a position reported slightly short of the step. Only a lower bound is
    // checked, as play goes on after the step.
    QVERIFY2(player->Position() >= player->stepSizeForTests() - 5,
             qPrintable(QStringLiteral("%1 < %2").arg(player->Position()).arg(player->stepSizeForTests())));
    // Previous steps back from the start it reopened at, so play begins there.
    Form1->Image18Click(Form1->Image18);
    // Below one step means that play began at the start; had Previous kept the place Next reached,
    // the position would be at least about a step.
    QVERIFY(player->Position() < player->stepSizeForTests());
}

void TransportTest::commandsAfterTrackFileWasDeleted()
{
    const QString path = program->addTrack(QStringLiteral("gone.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    // Verified, because with the file still there the commands would succeed and the boxes would
    // never come.
    QVERIFY(QFile::remove(path));
    auto seen = closeNextBox();
    Form1->Image22->setVisible(true);
    clickAt(Form1->Image22);
    QTRY_VERIFY(seen->shown);
    QVERIFY(!seen->text.isEmpty());
    // Stop opens the track again and fails on the deleted file, which leaves no device open. The
    // look is changed only by a command that succeeds, so it is still the playing one.
    QVERIFY(!Form1->MediaPlayer1->deviceOpen());
    QCOMPARE(lookBits(), I5 | I27);
    seen = closeNextBox();
    Form1->Image28->setVisible(true);
    clickAt(Form1->Image28);
    QTRY_VERIFY(seen->shown);
    QCOMPARE(seen->text, QStringLiteral("No MCI device open."));
    // Pause now fails for want of a device, so its own highlight I28 stays lit, whereas a
    // successful Pause puts it out.
    QCOMPARE(lookBits(), I5 | I27 | I28);
}

void TransportTest::percentPlayed_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("percent");
    // 30000000 * 100 is 3000000000, more than a 32-bit int holds, so the product has to be formed
    // in a wider type.
    QTest::newRow("half of a long track") << 30000000 << 60000000 << 50;
    QTest::newRow("12.5 goes down to even") << 1 << 8 << 12;
    // 27 * 100 / 200 is 13.5 and goes to 14, while 12.5 in the row above goes to 12: halves go to
    // the even neighbour, not always up.
    QTest::newRow("13.5 goes up to even") << 27 << 200 << 14;
    QTest::newRow("0.5 to 0") << 1 << 200 << 0;
    QTest::newRow("1.5 to 2") << 3 << 200 << 2;
    QTest::newRow("a third") << 1 << 3 << 33;
    QTest::newRow("two thirds") << 2 << 3 << 67;
    QTest::newRow("start") << 0 << 1000 << 0;
    QTest::newRow("end") << 1000 << 1000 << 100;
    QTest::newRow("largest position") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << 100;
    // The function does not limit its result to 100; the gauge does that when the value is stored.
    QTest::newRow("beyond the length") << 3 << 2 << 150;
    // The true result, 214748364700, does not fit an int, so the largest int is returned instead
    // of a wrapped value.
    QTest::newRow("beyond 32 bits") << std::numeric_limits<int>::max() << 1 << std::numeric_limits<int>::max();
}

void TransportTest::percentPlayed()
{
    QFETCH(int, position);
    QFETCH(int, length);
    QFETCH(int, percent);
    // The leading :: picks the free function; without it the name would mean this test's own slot.
    QCOMPARE(::percentPlayed(position, length), percent);
}

void TransportTest::gaugeClampsAndRedrawsOnlyOnChange()
{
    TGauge gauge(nullptr);
    // `redraws` is the running total, not the count for one step. Setting 150 stores 100 and draws
    // once; setting 100 next stores the same value, so the total stays 1.
    const struct { int set, stored, redraws; } steps[] = {
        {150, 100, 1}, {100, 100, 1}, {-5, 0, 2}, {0, 0, 2}, {50, 50, 3}, {50, 50, 3}};
    for (const auto &step : steps) {
        gauge.setProgress(step.set);
        QCOMPARE(gauge.Progress(), step.stored);
        QCOMPARE(gauge.redrawCountForTests(), step.redraws);
    }
    // Limits keep the value inside them and never cross each other.
    gauge.setMaxValue(40);
    // Lowering the maximum to 40 pulls the stored 50 down with it.
    QCOMPARE(gauge.Progress(), 40);
    gauge.setMinValue(60);
    // A minimum of 60 would lie above the maximum of 40, so it is refused and the old 0 stays.
    QCOMPARE(gauge.MinValue(), 0);
    gauge.setMinValue(40);
    // With both limits at 40 the range is empty. The percentage is then defined as 0, as there is
    // nothing to divide by.
    QCOMPARE(gauge.PercentDone(), 0);
}

void TransportTest::gaugeDrawing_data()
{
    QTest::addColumn<int>("progress");
    QTest::addColumn<int>("lastBlue"); // last sky-blue interior column, 0 for none
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("1") << 1 << 2;
    // Columns 1 to 157 are blue at 50, one short of half of the 316 inner columns. At 99 four
    // white columns remain, 313 to 316; only 100 fills the bar to its edge.
    QTest::newRow("50") << 50 << 157;
    QTest::newRow("99") << 99 << 312;
    QTest::newRow("100") << 100 << 316;
}

void TransportTest::gaugeDrawing()
{
    QFETCH(int, progress);
    QFETCH(int, lastBlue);
    program->start();
    Form1->Gauge1->setProgress(progress);
    const QImage bar = widgetOf(Form1->Gauge1)->grab().toImage();
    // The size is compared in image pixels, so the column numbers below hold only where one widget
    // unit is one pixel.
    QCOMPARE(bar.size(), QSize(318, 4));
    const QColor black(0, 0, 0), white(255, 255, 255), skyBlue(166, 202, 240);
    for (int x = 0; x < 318; ++x) {
        QCOMPARE(pixel(bar, x, 0), black);
        QCOMPARE(pixel(bar, x, 3), black);
    }
    // Inside the one-pixel black frame lie two rows of 316 columns. With lastBlue 0 no column
    // qualifies, so all of them must be white.
    for (int y = 1; y <= 2; ++y) {
        QCOMPARE(pixel(bar, 0, y), black);
        QCOMPARE(pixel(bar, 317, y), black);
        for (int x = 1; x <= 316; ++x)
            QCOMPARE(pixel(bar, x, y), x <= lastBlue ? skyBlue : white);
    }
}

void TransportTest::barFollowsTrackAndStaysFullAtEnd()
{
    program->addTrack(QStringLiteral("short.mp3"), QStringLiteral("tone-1s.mp3"));
    program->start();
    chooseTrack(0);
    // Catching the bar between 10 and 90 shows that it moves along with the track and does not
    // jump from empty to full.
    QTRY_VERIFY(Form1->Gauge1->Progress() > 10 && Form1->Gauge1->Progress() < 90);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->Gauge1->Progress(), 100, 5000);
    // The bar redraws once per percentage at most.
    QVERIFY(Form1->Gauge1->redrawCountForTests() <= 2 * 101);
    // Stop reopens the track at its start: the next tick empties the bar.
    Form1->Image22Click(Form1->Image22);
    QTRY_COMPARE(Form1->Gauge1->Progress(), 0);
}

void TransportTest::tickWithoutDeviceLeavesBarAndShowsNothing()
{
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    QTRY_VERIFY(Form1->Gauge1->Progress() > 5);
    Form1->MediaPlayer1->Close();
    // Read right after Close with no event loop in between, so no tick can have changed the bar
    // yet.
    const int kept = Form1->Gauge1->Progress();
    auto seen = closeNextBox();
    // The wait runs the event loop, so ticks that are due are delivered and find no device.
    QTest::qWait(350);
    QVERIFY(!seen->shown);
    QCOMPARE(Form1->Gauge1->Progress(), kept);
}

void TransportTest::ticksGoOnWhileErrorBoxIsOpen()
{
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    chooseTrack(0);
    // -1 is no possible progress, so it marks a reading that was never taken.
    int atOpen = -1, atClose = -1;
    // All timers are set before the click, since clickAt does not return while the box is open;
    // they fire inside the box's own event loop. The order is: reopen at 20 ms, first reading at
    // 50 ms, second reading and closing of the box at 800 ms.
    QTimer::singleShot(50, [&] { atOpen = Form1->Gauge1->Progress(); });
    QTimer::singleShot(800, [&] {
        atClose = Form1->Gauge1->Progress();
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    Form1->MediaPlayer1->Close();
    Form1->Image28->setVisible(true);
    // Pause with no device open fails and opens the box; the device is
    // reopened behind it by a tick-independent timer, so the bar can move.
    QTimer::singleShot(20, [] {
        Form1->MediaPlayer1->Open();
        Form1->MediaPlayer1->Play();
    });
    clickAt(Form1->Image28);
    // Still -1 would mean that no event loop ran long enough during the click, so no box held it.
    QVERIFY(atOpen >= 0);
    QVERIFY2(atClose > atOpen, qPrintable(QStringLiteral("%1 -> %2").arg(atOpen).arg(atClose)));
}

void TransportTest::timerRestsWhileNothingCanMove_data()
{
    // `still` names how the track comes to rest and `wake` the command that follows. The test
    // compares these strings literally, so a new value needs a branch there.
    QTest::addColumn<QString>("still");
    QTest::addColumn<QString>("wake");
    QTest::newRow("start-up sound at its end") << "start-up sound ended" << "choose";
    QTest::newRow("track at its end") << "played to the end" << "choose";
    QTest::newRow("paused") << "Pause" << "Play";
    QTest::newRow("stopped") << "Stop" << "Play";
    QTest::newRow("nothing open") << "Close" << "choose";
}

// The progress timer rests only where every tick it skips would have
// changed nothing, and the next command wakes it.
void TransportTest::timerRestsWhileNothingCanMove()
{
    QFETCH(QString, still);
    QFETCH(QString, wake);
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-3s.mp3"));
    program->addTrack(QStringLiteral("b.mp3"), QStringLiteral("tone-1s.mp3"));
    program->start();
    if (still == QLatin1String("start-up sound ended")) {
        QTRY_COMPARE_WITH_TIMEOUT(Form1->MediaPlayer1->Mode(), TMPModes::mpStopped, 10000);
    } else {
        // Track 1 is the one-second one, the only row that waits for a natural end. It has no
        // branch further down, as the wait for the resting timer covers it.
        chooseTrack(still == QLatin1String("played to the end") ? 1 : 0);
        QTRY_VERIFY(Form1->Gauge1->Progress() > 10);
        // While the track plays the bar moves: the timer never rests.
        for (int i = 0; i < 10; ++i) {
            // Ten looks 20 ms apart take about 200 ms, which ends well before even the one-second
            // track does.
            QVERIFY(!Form1->Timer1->resting());
            QTest::qWait(20);
        }
        if (still == QLatin1String("Pause"))
            Form1->Image28Click(Form1->Image28);
        else if (still == QLatin1String("Stop"))
            Form1->Image22Click(Form1->Image22);
        else if (still == QLatin1String("Close"))
            Form1->MediaPlayer1->Close();
    }
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Timer1->resting(), 5000);
    // Resting is not the same as being disabled: the timer still counts as enabled for the
    // program.
    QVERIFY(Form1->Timer1->Enabled());

    // The ticks it skips: each would leave everything as it is.
    const int progress = Form1->Gauge1->Progress();
    const int redraws = Form1->Gauge1->redrawCountForTests();
    const int look = lookBits();
    const bool open = Form1->MediaPlayer1->deviceOpen();
    // The position is asked for only with a device open; the row that closes it works with 0 and
    // skips the comparison below.
    const int32_t position = open ? Form1->MediaPlayer1->Position() : 0;
    auto box = closeNextBox();
    for (int i = 0; i < 5; ++i) {
        // The handler is called by hand in place of the ticks the timer leaves out. If one changed
        // the bar, the look, the device or the position, resting would lose that change.
        Form1->Timer1Timer(Form1->Timer1);
        QCOMPARE(Form1->Gauge1->Progress(), progress);
        QCOMPARE(Form1->Gauge1->redrawCountForTests(), redraws);
        QCOMPARE(lookBits(), look);
        QCOMPARE(Form1->MediaPlayer1->deviceOpen(), open);
        if (open)
            QCOMPARE(Form1->MediaPlayer1->Position(), position);
    }
    QTest::qWait(250);
    QVERIFY(!box->shown);
    QVERIFY(Form1->Timer1->resting());
    QCOMPARE(Form1->Gauge1->Progress(), progress);
    // The box watch is ended before the waking command, as it was meant for the skipped ticks
    // only.
    stopBoxWatch();

    if (wake == QLatin1String("Play"))
        Form1->Image20Click(Form1->Image20);
    else
        chooseTrack(0);
    // Checked without waiting: the command itself has to wake the timer, as a resting timer cannot
    // do so by a tick.
    QVERIFY(!Form1->Timer1->resting());
    // The bar follows the track again.
    const int woken = Form1->Gauge1->Progress();
    // A change alone is not enough: a bar that merely falls from 100 to 0 for the new track must
    // also rise again.
    QTRY_VERIFY(Form1->Gauge1->Progress() != woken && Form1->Gauge1->Progress() > 0);
}

QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
