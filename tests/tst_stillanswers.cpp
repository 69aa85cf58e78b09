// A file that stands still answers Position and Length from what it said
// last; every command must make it answer afresh. Each case first asks
// twice while the file stands still, so that the kept answers exist, then
// gives the command and checks the answers that follow it.

#include "support/testbasics.h"
#include "linux/media/gstdevice.h"
#include "linux/system/filenames.h"
#include "playback/mediaplayer.h"
#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"

#include <QtTest>

#include <clocale>

// Brings a player to one of four standing states, gives it a command and checks that Position,
// Length and Error follow the command instead of repeating earlier answers. bringTo builds the
// state from a two-second file, and the data function crosses every state with every command,
// naming the kind of answer expected. A second test gives no command and checks that repeated
// answers stay equal and agree with what the device says once asked itself. Each row has its own
// player, made in init and destroyed in cleanup, so no answer carries over from one row to the
// next.
class TestStillAnswers : public QObject {
    Q_OBJECT
public:
    enum class Still { AtStart, Halted, Paused, AtEnd };
    // Makes the value names readable at run time, which the data function uses to build its row
    // names.
    Q_ENUM(Still)
    enum class Command { Play, PauseButton, Rewind, Next, OpenOther, Close };
    Q_ENUM(Command)
    // What the answers after the command show.
    enum class After { Moving, Unmoved, AtZero, AtLength, OtherFile, NoDevice };
    Q_ENUM(After)

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answersFollowEachCommand_data();
    void answersFollowEachCommand();
    void keptAnswersAreTheDevicesOwn_data();
    void keptAnswersAreTheDevicesOwn();

private:
    // Leaves the player open and not playing, in the state asked for. It is the first step of both
    // tests.
    void bringTo(Still still);

    std::unique_ptr<TMediaPlayer> player;
};

void TestStillAnswers::initTestCase()
{
    // Keeps translated library messages in their untranslated form, whatever the locale of the
    // machine.
    setlocale(LC_MESSAGES, "C");
    setExceptionHandler([](const std::exception &) {});
}

void TestStillAnswers::init()
{
    // The sink makes no sound, but sync=true holds it to the clock, so positions advance in real
    // time. Without it the file would run through almost at once and the waits for 400 ms would
    // mean nothing. It is set before the player that uses it is made.
    PipelineDevice::setAudioSink(QStringLiteral("fakesink sync=true"));
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(5000));
    player = std::make_unique<TMediaPlayer>(nullptr);
}

void TestStillAnswers::cleanup()
{
    player.reset();
}

void TestStillAnswers::bringTo(Still still)
{
    player->FileName = stdText(fixturePath(u"tone-2s.mp3"));
    player->Open();
    switch (still) {
    case Still::AtStart:
        break;
    // Stopped at 400 ms or a little later, well inside the two seconds, so the position differs
    // from both 0 and the length.
    case Still::Halted:
        player->Play();
        QTRY_VERIFY(player->Position() >= 400);
        player->Stop();
        break;
    case Still::Paused:
        player->Play();
        QTRY_VERIFY(player->Position() >= 400);
        // The pause has to come from the button itself, because the row that presses it again
        // expects playing to resume.
        player->press(TMPBtnType::btPause);
        QCOMPARE(player->Mode(), TMPModes::mpPaused);
        break;
    case Still::AtEnd:
        player->Play();
        // The player must reach mpStopped on its own by playing the file out. That takes about two
        // seconds, and ten are allowed for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(player->Mode(), TMPModes::mpStopped, 10000);
        break;
    }
}

// Four states by six commands give 24 rows. Only the Pause button's result depends on the state.
void TestStillAnswers::answersFollowEachCommand_data()
{
    QTest::addColumn<Still>("still");
    QTest::addColumn<Command>("command");
    QTest::addColumn<After>("after");
    const Still stills[] = {Still::AtStart, Still::Halted, Still::Paused, Still::AtEnd};
    for (Still still : stills) {
        // Gives row names such as "AtStart, play".
        const QByteArray name = QMetaEnum::fromType<Still>().valueToKey(int(still));
        // The Pause button resumes only what it paused itself.
        QTest::newRow(name + ", play") << still << Command::Play << After::Moving;
        QTest::newRow(name + ", pause button")
            << still << Command::PauseButton << (still == Still::Paused ? After::Moving : After::Unmoved);
        QTest::newRow(name + ", rewind") << still << Command::Rewind << After::AtZero;
        QTest::newRow(name + ", next") << still << Command::Next << After::AtLength;
        QTest::newRow(name + ", open another file") << still << Command::OpenOther << After::OtherFile;
        QTest::newRow(name + ", close") << still << Command::Close << After::NoDevice;
    }
}

void TestStillAnswers::answersFollowEachCommand()
{
    QFETCH(Still, still);
    QFETCH(Command, command);
    QFETCH(After, after);
    bringTo(still);
    // These values are both the kept answers and the measure for the checks after the command.
    const int32_t position = player->Position();
    const int32_t length = player->Length();
    QCOMPARE(player->Position(), position);
    QCOMPARE(player->Length(), length);
    QCOMPARE(player->Error(), 0);

    switch (command) {
    case Command::Play: player->Play(); break;
    case Command::PauseButton: player->press(TMPBtnType::btPause); break;
    case Command::Rewind: player->press(TMPBtnType::btPrev); break;
    case Command::Next: player->press(TMPBtnType::btNext); break;
    case Command::OpenOther:
        player->FileName = stdText(fixturePath(u"tone-1s.mp3"));
        player->Open();
        break;
    case Command::Close: player->Close(); break;
    }

    switch (after) {
    case After::Moving: {
        // Taken after the command, because Play may start from somewhere other than the old
        // position, as it must at the end. If a kept answer were still given, the position would
        // never pass this value and the wait would time out.
        const int32_t from = player->Position();
        QTRY_VERIFY(player->Position() > from);
        QCOMPARE(player->Length(), length);
        break;
    }
    case After::Unmoved:
        QCOMPARE(player->Position(), position);
        QCOMPARE(player->Length(), length);
        break;
    case After::AtZero:
        QCOMPARE(player->Position(), 0);
        QCOMPARE(player->Length(), length);
        break;
    case After::AtLength:
        // Next goes to the end of the same file, so the length asked before the command still
        // serves as the measure.
        QCOMPARE(player->Position(), length);
        break;
    case After::OtherFile:
        // The second file lasts one second against two, so a shorter length shows that the kept
        // one was given up.
        QVERIFY(player->Length() < length);
        QCOMPARE(player->Position(), 0);
        break;
    case After::NoDevice:
        // With the device closed the two queries fail differently: Position returns and leaves its
        // failure in Error, whereas Length throws. The value Position returns isn't checked.
        player->Position();
        QVERIFY(player->Error() != 0);
        QVERIFY_THROWS_EXCEPTION(EMCIDeviceError, player->Length());
        break;
    }
}

void TestStillAnswers::keptAnswersAreTheDevicesOwn_data()
{
    QTest::addColumn<Still>("still");
    QTest::newRow("at the start") << Still::AtStart;
    QTest::newRow("halted in the middle") << Still::Halted;
    QTest::newRow("paused in the middle") << Still::Paused;
    QTest::newRow("at the end") << Still::AtEnd;
}

// Mode asks the device itself, and so makes the next answers fresh ones.
void TestStillAnswers::keptAnswersAreTheDevicesOwn()
{
    QFETCH(Still, still);
    bringTo(still);
    const int32_t position = player->Position();
    const int32_t length = player->Length();
    // Several rounds, with Error asked in each, show that asking doesn't itself disturb the
    // answers.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(player->Position(), position);
        QCOMPARE(player->Length(), length);
        QCOMPARE(player->Error(), 0);
    }
    QVERIFY(player->Mode() != TMPModes::mpPlaying);
    // Fresh answers after Mode must equal the kept ones, or the kept ones were not the device's.
    QCOMPARE(player->Position(), position);
    QCOMPARE(player->Length(), length);
    // Equal answers could still all be wrong, so each state also has to show the position it
    // stands for: 0 at the start, the length at the end and something strictly between when halted
    // or paused.
    if (still == Still::AtStart)
        QCOMPARE(position, 0);
    if (still == Still::AtEnd)
        QCOMPARE(position, length);
    if (still == Still::Halted || still == Still::Paused)
        QVERIFY(position > 0 && position < length);
}

QTEST_MAIN(TestStillAnswers)
#include "tst_stillanswers.moc"
