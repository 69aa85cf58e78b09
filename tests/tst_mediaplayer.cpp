// The player against real GStreamer, played into a silent sink that runs in
// real time, on tiny files made at build time.

#include "support/elements.h"
#include "support/testbasics.h"
#include "linux/media/gstdevice.h"
#include "linux/media/teardowns.h"
#include "playback/mediaplayer.h"
#include "toolkit/dispatch.h"
#include "toolkit/exceptions.h"

#include <QFile>
#include <QListWidget>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <clocale>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Drives one TMediaPlayer through its methods, buttons and keys, and checks mode, position,
// length, stored error and events after each. init() gives every row a new player, the silent sink
// and a five-second open limit; a test that wants another sink or limit sets it before calling
// Open(), which is when it must be in place. bringTo() prepares a starting state, perform() runs
// one operation, raised() turns an exception into text and expectUnmovedAt() proves that the
// position stands still. The event handlers and the exception handler write to one shared log, so
// its order shows what came first. Tests of slow media need the disc named in LUMETRA_DISC and are
// skipped without it.
Q_DECLARE_METATYPE(TMPModes)
Q_DECLARE_METATYPE(TMPBtnType)

namespace {

// Without a period at the end: this is the exception's own message, compared before any box adds
// punctuation.
const QString noDevice = QStringLiteral("No MCI device open");
// With sync=true the sink waits for the clock, so a one-second file takes a second and the
// position can be caught on the way. A plain fakesink would rush to the end.
const QString silentSink = QStringLiteral("fakesink sync=true");

// The message of the EMCIDeviceError that the call raises; empty when none.
template <class F>
QString raised(F &&call)
{
    // Just EMCIDeviceError becomes text. An exception of another type leaves the helper and fails
    // the test, so it cannot pass for a device error.
    try {
        call();
    } catch (const EMCIDeviceError &error) {
        return asQString(error.Message());
    }
    return QString();
}

const char *buttonName(TMPBtnType button)
{
    // Indexed by the enum's number, so the names must stand in the order of TMPBtnType's values.
    static const char *names[] = {"btPlay", "btPause", "btStop", "btNext", "btPrev",
                                  "btStep", "btBack", "btRecord", "btEject"};
    return names[int(button)];
}

const char *modeName(TMPModes mode)
{
    // There is no default branch, so a compiler that checks switches can point out a mode added to
    // the enum and forgotten here.
    switch (mode) {
    case TMPModes::mpNotReady: return "mpNotReady";
    case TMPModes::mpStopped: return "mpStopped";
    case TMPModes::mpPlaying: return "mpPlaying";
    case TMPModes::mpPaused: return "mpPaused";
    }
    return "?";
}

// A copy of the one-second tone on the test disc (tests/support/own-disc.sh
// mounts it and names it in LUMETRA_DISC), in a folder of this test's own, whose
// first read answers `delaySeconds` late, as a drive spinning up does;
// empty when it cannot be made.
QString slowDiscFile(const QString &name, double delaySeconds)
{
    // The disc has two sides: files are written under "backing" and read through "Lumetra", where
    // the delay applies. The path returned is on the reading side.
    const QDir disc(qEnvironmentVariable("LUMETRA_DISC"));
    const QString file = QStringLiteral("mediaplayer/") + name;
    QDir(disc.filePath(QStringLiteral("backing"))).mkpath(QStringLiteral("mediaplayer"));
    const QString backing = disc.filePath(QStringLiteral("backing/") + file);
    // QFile::copy() refuses to overwrite, so the copy from an earlier row has to go first.
    QFile::remove(backing);
    QFile rules(disc.filePath(QStringLiteral("backing/.rules")));
    if (!QFile::copy(fixturePath(u"tone-1s.mp3"), backing) || !rules.open(QIODevice::WriteOnly))
        return {};
    // For slow.mp3 and 1.2 seconds this writes {"mediaplayer/slow.mp3": {"delay": 1.2}}. Opening
    // with WriteOnly has emptied the file, so no earlier rule remains, and the file closes on
    // return, before the caller opens the track.
    rules.write(QStringLiteral("{\"%1\": {\"delay\": %2}}").arg(file).arg(delaySeconds).toUtf8());
    return disc.filePath(QStringLiteral("Lumetra/") + file);
}

// Whether a descriptor of this process has the file open.
bool openHere(const QString &path)
{
    // Each entry here is a link to what the descriptor has open. QDir::System is needed to list
    // links whose target is no ordinary path as well, such as pipes and sockets.
    const QFileInfoList descriptors = QDir(QStringLiteral("/proc/self/fd"))
                                          .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    // The kernel gives the full resolved path, so the path asked for must be absolute and free of
    // links to match.
    return std::any_of(descriptors.cbegin(), descriptors.cend(),
                       [&](const QFileInfo &descriptor) { return descriptor.symLinkTarget() == path; });
}

} // namespace

// The rows combine these enums: a state to start from, one operation, and where the position
// should stand afterwards. Q_ENUM lets the values be turned into row names and be carried as test
// data.
class TestMediaPlayer : public QObject {
    Q_OBJECT
public:
    // NoDevice has a file name set but nothing open. AtStart, Middle and AtEnd are all stopped and
    // differ in position; Playing and Paused stand somewhere past the start.
    enum class Start { NoDevice, AtStart, Middle, AtEnd, Playing, Paused };
    Q_ENUM(Start)
    enum class Op { Open, Close, Play, Stop, Pause, Step, Back, Rewind, Position, Length, Mode };
    Q_ENUM(Op)
    // Where the position stands after an operation, against where it stood before.
    enum class Where { NoFile, AtZero, Unmoved, Onward, FromStart, HaltedOnward };
    // HaltedOnward means stopped at or past the earlier position, since a playing file moves on
    // between the reading and the operation. Onward means still moving from there, FromStart means
    // moving again after a return to the beginning.
    Q_ENUM(Where)

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void operations_data();
    void operations();
    void openFailures_data();
    void openFailures();
    void openGivesUpOnAFileThatNeverGetsReady();
    void openWaitsForAMediumStillReading_data();
    void openWaitsForAMediumStillReading();
    void givenUpOpenIsTakenDownInTheBackground();
    void relativeNameOpensWhatTheKernelReaches_data();
    void relativeNameOpensWhatTheKernelReaches();
    void openedFile_data();
    void openedFile();
    void autoRewind_data();
    void autoRewind();
    void stepAndBack_data();
    void stepAndBack();
    void playbackErrorIsStoredAndPlayGoesOnFromThere();
    void destroyingThePlayerSilencesIt();
    void loaded_data();
    void loaded();
    void arrowKeys_data();
    void arrowKeys();
    void spacePresses_data();
    void spacePresses();
    void pressesOfUnshownButtons_data();
    void pressesOfUnshownButtons();
    void tabReachesTheButtonBar();

private:
    // Its checks return just from the helper when they fail, so the caller has to look at
    // QTest::currentTestFailed() before going on.
    void bringTo(Start start);
    void expectUnmovedAt(int32_t position);
    void perform(Op op);
    void focusBy(const QString &keys);

    // Made by init() and destroyed by cleanup(). One test destroys it earlier, after which it is
    // null.
    std::unique_ptr<TMediaPlayer> player;
    // Events and dispatched errors in the order they came. Emptied by init() once the new player
    // exists.
    QStringList log;
};

void TestMediaPlayer::initTestCase()
{
    // GStreamer's messages are compared as written, untranslated.
    setlocale(LC_MESSAGES, "C");
    // Set once for the whole run. It receives errors raised while an event is handled, which have
    // no caller in the test to catch them, and notes them in the same log as the click events.
    setExceptionHandler([this](const std::exception &error) {
        log << QStringLiteral("error: ") + asQString(exceptionMessage(error));
    });
}

void TestMediaPlayer::init()
{
    // The sink and the open limit are static settings of PipelineDevice, not of the player, so a
    // value set by one test would last into the next if it were not set again here.
    PipelineDevice::setAudioSink(silentSink);
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(5000));
    // Made without an owner, so this pointer alone decides when the player is destroyed.
    player = std::make_unique<TMediaPlayer>(nullptr);
    log.clear();
}

void TestMediaPlayer::cleanup()
{
    player.reset();
}

// A one-second MP3 in the given state.
void TestMediaPlayer::bringTo(Start start)
{
    // Set for NoDevice as well: the rows that call Open from that state need a file to open.
    player->FileName = asStdString(fixturePath(u"tone-1s.mp3"));
    if (start == Start::NoDevice)
        return;
    player->Open();
    switch (start) {
    case Start::Middle:
        player->Play();
        // Positions are in milliseconds and the file lasts about 1000, so stopping from 300 on
        // leaves plenty to play before and after.
        QTRY_VERIFY(player->Position() >= 300);
        player->Stop();
        break;
    case Start::AtEnd:
        player->Play();
        // Nobody calls Stop here: the mode must change by itself when the file runs out, and the
        // position must then equal the length.
        QTRY_COMPARE(player->Mode(), TMPModes::mpStopped);
        QCOMPARE(player->Position(), player->Length());
        break;
    case Start::Playing:
        player->Play();
        // Waits until the position has moved, so the operation under test meets a file that is
        // really playing and not one about to start.
        QTRY_VERIFY(player->Position() > 0);
        break;
    case Start::Paused:
        player->Play();
        QTRY_VERIFY(player->Position() >= 200);
        player->Pause();
        break;
    default:
        break;
    }
}

// Stands at the position and stays there while time passes.
void TestMediaPlayer::expectUnmovedAt(int32_t position)
{
    // Checked twice with the event loop running in between: a single reading would also pass for a
    // position that is still moving or is reset a moment later.
    QCOMPARE(player->Position(), position);
    QTest::qWait(120);
    QCOMPARE(player->Position(), position);
}

void TestMediaPlayer::perform(Op op)
{
    switch (op) {
    case Op::Open: player->Open(); break;
    case Op::Close: player->Close(); break;
    case Op::Play: player->Play(); break;
    case Op::Stop: player->Stop(); break;
    case Op::Pause: player->Pause(); break;
    case Op::Step: player->Step(); break;
    case Op::Back: player->Back(); break;
    case Op::Rewind: player->Rewind(); break;
    // The query's result is dropped on purpose. These rows check that asking neither raises nor
    // disturbs the state.
    case Op::Position: player->Position(); break;
    case Op::Length: player->Length(); break;
    case Op::Mode: player->Mode(); break;
    }
}

void TestMediaPlayer::operations_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<Op>("op");
    QTest::addColumn<QString>("raises");
    QTest::addColumn<TMPModes>("mode");
    QTest::addColumn<Where>("where");

    using M = TMPModes;
    using W = Where;
    const QString none;
    struct Row {
        Start start;
        Op op;
        QString raises;
        M mode;
        W where;
    };
    // Queries change nothing, an audio file does not step, Open and Close
    // act alike from every state.
    auto fromState = [&](Start start, M mode, W where, M play, W playWhere, M stop, W stopWhere,
                         M pause, W pauseWhere) {
        // Eleven operations for one starting state. The parameters cover just what depends on that
        // state: the outcome of Play, Stop and Pause, and the untouched mode and position for the
        // rest.
        return std::vector<Row>{
            {start, Op::Open, none, M::mpStopped, W::AtZero},
            {start, Op::Close, none, M::mpNotReady, W::NoFile},
            {start, Op::Play, none, play, playWhere},
            {start, Op::Stop, none, stop, stopWhere},
            {start, Op::Pause, none, pause, pauseWhere},
            {start, Op::Step, none, mode, where},
            {start, Op::Back, none, mode, where},
            {start, Op::Rewind, none, M::mpStopped, W::AtZero},
            {start, Op::Position, none, mode, where},
            {start, Op::Length, none, mode, where},
            {start, Op::Mode, none, mode, where},
        };
    };
    // With nothing open, Close, Position and Mode stay quiet while Length raises like the playing
    // commands do.
    std::vector<Row> rows{
        {Start::NoDevice, Op::Open, none, M::mpStopped, W::AtZero},
        {Start::NoDevice, Op::Close, none, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Play, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Stop, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Pause, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Step, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Back, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Rewind, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Position, none, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Length, noDevice, M::mpNotReady, W::NoFile},
        {Start::NoDevice, Op::Mode, none, M::mpNotReady, W::NoFile},
    };
    auto add = [&](std::vector<Row> more) { rows.insert(rows.end(), more.begin(), more.end()); };
    //                          untouched              Play                      Stop                          Pause
    add(fromState(Start::AtStart, M::mpStopped, W::Unmoved, M::mpPlaying, W::Onward, M::mpStopped, W::Unmoved, M::mpStopped, W::Unmoved));
    add(fromState(Start::Middle, M::mpStopped, W::Unmoved, M::mpPlaying, W::Onward, M::mpStopped, W::Unmoved, M::mpStopped, W::Unmoved));
    // Play at the end begins again from the start. The test leaves AutoRewind as the player was
    // made with it; autoRewind() covers both settings.
    add(fromState(Start::AtEnd, M::mpStopped, W::Unmoved, M::mpPlaying, W::FromStart, M::mpStopped, W::Unmoved, M::mpStopped, W::Unmoved));
    add(fromState(Start::Playing, M::mpPlaying, W::Onward, M::mpPlaying, W::Onward, M::mpStopped, W::HaltedOnward, M::mpPaused, W::HaltedOnward));
    // Pause on a paused file resumes it, so it acts as a toggle here. In the stopped states above
    // it changes nothing.
    add(fromState(Start::Paused, M::mpPaused, W::Unmoved, M::mpPlaying, W::Onward, M::mpStopped, W::Unmoved, M::mpPlaying, W::Onward));

    // Gives the enum values their names, so a row is called "Playing, Pause" and can be run alone
    // by that name.
    const QMetaEnum starts = QMetaEnum::fromType<Start>();
    const QMetaEnum ops = QMetaEnum::fromType<Op>();
    for (const Row &row : rows)
        QTest::addRow("%s, %s", starts.valueToKey(int(row.start)), ops.valueToKey(int(row.op)))
            << row.start << row.op << row.raises << row.mode << row.where;
}

void TestMediaPlayer::operations()
{
    QFETCH(Start, start);
    QFETCH(Op, op);
    QFETCH(QString, raises);
    QFETCH(TMPModes, mode);
    QFETCH(Where, where);

    bringTo(start);
    // A check that failed in bringTo() has returned just from there. Going on would test the
    // operation from the wrong state and bury the first failure.
    if (QTest::currentTestFailed())
        return;
    // Read before the operation. From Playing, the file may move on between this line and the
    // call, which is why the cases that follow a playing file compare with >= and not for
    // equality.
    const int32_t before = player->Position();

    QCOMPARE(raised([&] { perform(op); }), raises);

    QCOMPARE(player->Mode(), mode);
    switch (where) {
    case Where::NoFile:
        QVERIFY(!player->deviceOpen());
        // Length is asked because it raises when nothing is open, whereas Position and Mode answer
        // quietly and would not show it.
        QCOMPARE(raised([&] { player->Length(); }), noDevice);
        break;
    case Where::AtZero:
        expectUnmovedAt(0);
        break;
    case Where::Unmoved:
        expectUnmovedAt(before);
        break;
    case Where::HaltedOnward: {
        // The exact place of the halt cannot be known beforehand, so it is read first and then has
        // to hold.
        const int32_t halted = player->Position();
        QVERIFY2(halted >= before, qPrintable(QStringLiteral("%1 < %2").arg(halted).arg(before)));
        expectUnmovedAt(halted);
        break;
    }
    case Where::Onward: {
        // Goes on from where it stood, not from the start.
        const int32_t first = player->Position();
        QVERIFY2(first >= before, qPrintable(QStringLiteral("%1 < %2").arg(first).arg(before)));
        // The first reading shows that the position did not fall back, this one that it advances.
        QTRY_VERIFY(player->Position() > first);
        break;
    }
    case Where::FromStart:
        // The start state stood at the full length, so a smaller position shows that playing left
        // the end.
        QVERIFY(player->Position() < player->Length());
        QTRY_VERIFY(player->Position() > 0);
        // A position above zero would be true of a file standing at its end too, so the mode has
        // to confirm that it is playing.
        QCOMPARE(player->Mode(), TMPModes::mpPlaying);
        break;
    }
}

void TestMediaPlayer::openFailures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    // %1: the name as the player was given it.
    QTest::newRow("missing") << "missing" << "Resource not found.";
    QTest::newRow("empty") << "empty" << "Stream contains no data.";
    QTest::newRow("text") << "text" << "Could not determine type of stream.";
    QTest::newRow("folder") << "folder" << "\"%1\" is a directory.";
    QTest::newRow("fifo") << "fifo" << "«%1» не є звичайним файлом.";
    QTest::newRow("socket") << "socket" << "«%1» не є звичайним файлом.";
    // The link itself points to a device, so the kind of file has to be judged by where the link
    // leads.
    QTest::newRow("link to a device") << "device link" << "«%1» не є звичайним файлом.";
}

void TestMediaPlayer::openFailures()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("track.mp3"));
    const QByteArray localPath = QFile::encodeName(path);
    // Opening for writing creates the file. For "empty" nothing is written, and the file is closed
    // at the end of this block, before the player sees it.
    if (kind == "empty" || kind == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == "text")
            file.write("These are words, not sound.\n");
    } else if (kind == "folder") {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(localPath.constData(), 0600), 0);
    } else if (kind == "socket") {
        // Binding a local socket creates its file at the path, and that file stays after the
        // descriptor is closed.
        const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(socket >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path is a small fixed array. Strictly less leaves room for the zero that ends the
        // string; a long temporary path fails here instead of running over the array.
        QVERIFY(size_t(localPath.size()) < sizeof address.sun_path);
        qstrcpy(address.sun_path, localPath.constData());
        const int bound = ::bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::close(socket);
        // Checked after the close, so that a failed bind does not leave the descriptor open when
        // the check returns.
        QCOMPARE(bound, 0);
    } else if (kind == "device link") {
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    }
    // Only the messages that name the file contain the marker; the others are GStreamer's texts
    // and are compared as they stand.
    const QString expected = message.contains("%1") ? message.arg(path) : message;

    // A failed Open closes what was open before.
    bringTo(Start::Playing);
    // Changing the name does not matter to the file that is playing until Open is called, and the
    // failing Open must then leave nothing open.
    player->FileName = asStdString(path);
    QCOMPARE(raised([&] { player->Open(); }), expected);

    QVERIFY(!player->deviceOpen());
    QCOMPARE(asQString(player->FileName), path);
    QVERIFY(player->Error() != 0);
    QCOMPARE(asQString(player->ErrorMessage()), expected);
    // Position and Mode neither raise without a device nor wipe the stored error, as the check on
    // Error() after them shows. A caller may therefore poll both and still read what went wrong.
    QCOMPARE(raised([&] { player->Position(); }), QString());
    QCOMPARE(raised([&] { player->Mode(); }), QString());
    QVERIFY(player->Error() != 0);
    QCOMPARE(raised([&] { player->Length(); }), noDevice);
    QCOMPARE(raised([&] { player->Play(); }), noDevice);
    // The same name is tried again by the next Open.
    QCOMPARE(raised([&] { player->Open(); }), expected);
}

void TestMediaPlayer::openGivesUpOnAFileThatNeverGetsReady()
{
    // A sink that throws everything away never gets the first buffer.
    PipelineDevice::setAudioSink(QStringLiteral("valve drop=true ! fakesink"));
    // Short, so the test does not sit out the five seconds from init(). The same number appears in
    // the expected message.
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(300));
    player->FileName = asStdString(fixturePath(u"tone-1s.mp3"));

    QCOMPARE(raised([&] { player->Open(); }),
             QStringLiteral("Файл «%1» не був готовий до відтворення протягом 300 мс.")
                 .arg(asQString(player->FileName)));
    QVERIFY(!player->deviceOpen());

    // A player that gave up must still be usable. The sink is read again by the next Open, which
    // here has the same 300 ms limit and meets it.
    PipelineDevice::setAudioSink(silentSink);
    player->Open();
    QVERIFY(player->deviceOpen());
}

// The first read of a file on the test disc (tests/support/own-disc.sh
// mounts it and names it in LUMETRA_DISC) answers late, as a drive spinning up does. The
// quick limit is far below that delay: only a medium that is still
// reading is waited for, up to the slow medium's limit.
void TestMediaPlayer::openWaitsForAMediumStillReading_data()
{
    QTest::addColumn<double>("delaySeconds");
    QTest::addColumn<int>("slowLimitMs");
    QTest::addColumn<bool>("opens");
    // 1.2 seconds is four times the quick limit of 300 ms but well inside 5000, so the open
    // succeeds just when the slower limit is applied.
    QTest::newRow("spins up within the limit") << 1.2 << 5000 << true;
    // The read takes 3 seconds and the limit is 1, so the open must give up about two seconds
    // before the answer comes.
    QTest::newRow("never answers within the limit") << 3.0 << 1000 << false;
}

void TestMediaPlayer::openWaitsForAMediumStillReading()
{
    QFETCH(double, delaySeconds);
    QFETCH(int, slowLimitMs);
    QFETCH(bool, opens);
    if (qEnvironmentVariableIsEmpty("LUMETRA_DISC"))
        QSKIP("no test disc (tests/support/own-disc.sh mounts one in LUMETRA_DISC)");
    // init() does not set this limit again, so the guard puts it back to 20 seconds however the
    // test ends, a failed check or a skipped rest included.
    const auto restore = qScopeGuard([] { PipelineDevice::setSlowMediumTimeout(std::chrono::milliseconds(20000)); });
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(300));
    PipelineDevice::setSlowMediumTimeout(std::chrono::milliseconds(slowLimitMs));
    player->FileName = asStdString(slowDiscFile(QStringLiteral("slow.mp3"), delaySeconds));
    // An empty name means the copy or the rules file could not be made; without this check the
    // open would fail for a reason that has nothing to do with the delay.
    QVERIFY(!player->FileName.empty());

    QElapsedTimer waited;
    waited.start();
    const QString error = raised([&] { player->Open(); });
    if (opens) {
        QCOMPARE(error, QString());
        // Had the open been quicker than the delay, the slow read would not have taken place and
        // the row would prove nothing.
        QVERIFY(waited.elapsed() >= qint64(delaySeconds * 1000));
        QVERIFY(player->Length() > 900);
        player->Play();
        QTRY_VERIFY(player->Position() > 100);
    } else {
        // The message must name the slow medium's limit, here 1000, and not the quick one of 300:
        // that shows which limit ran out.
        QCOMPARE(error, QStringLiteral("Файл «%1» не був готовий до відтворення протягом %2 мс.")
                            .arg(asQString(player->FileName))
                            .arg(slowLimitMs));
        QVERIFY(!player->deviceOpen());
        // The read that never answered holds nothing of the program's.
        QVERIFY(waited.elapsed() < qint64(delaySeconds * 1000));
    }
}

// An open given up while a read of the disc still hangs leaves the
// pipeline's teardown waiting for that read on a thread of its own. The
// program's end waits for it only up to a bound; once the read answers,
// the teardown finishes, its thread is joined and the file is let go.
void TestMediaPlayer::givenUpOpenIsTakenDownInTheBackground()
{
    if (qEnvironmentVariableIsEmpty("LUMETRA_DISC"))
        QSKIP("no test disc (tests/support/own-disc.sh mounts one in LUMETRA_DISC)");
    // Those of the tests before, which hold other files.
    QVERIFY(Teardowns::instance().finish(std::chrono::seconds(30)));
    // As in the test before, the limit outlives the player and has to be put back on every way
    // out.
    const auto restore = qScopeGuard([] { PipelineDevice::setSlowMediumTimeout(std::chrono::milliseconds(20000)); });
    // Half a second of waiting against a read that hangs for four leaves over three seconds in
    // which the teardown can be watched still waiting.
    PipelineDevice::setSlowMediumTimeout(std::chrono::milliseconds(500));
    player->FileName = asStdString(slowDiscFile(QStringLiteral("hanging.mp3"), 4.0));
    QVERIFY(!player->FileName.empty());

    QCOMPARE(raised([&] { player->Open(); }),
             QStringLiteral("Файл «%1» не був готовий до відтворення протягом 500 мс.")
                 .arg(asQString(player->FileName)));
    QVERIFY(!player->deviceOpen());
    // Open() has failed and the player has no device, yet the abandoned pipeline keeps its
    // descriptor until the read returns.
    QVERIFY(openHere(asQString(player->FileName)));

    // About 0.5 + 0.2 seconds have passed of the read's four, so finish() must report that it ran
    // out of time instead of blocking until the read ends.
    QVERIFY2(!Teardowns::instance().finish(std::chrono::milliseconds(200)),
             "the teardown finished while the read still hung");
    QVERIFY(openHere(asQString(player->FileName)));

    // The bound is far above the four seconds, so this returns true as soon as the read has
    // answered and the thread is joined. The file must be closed after that.
    QVERIFY(Teardowns::instance().finish(std::chrono::seconds(30)));
    QVERIFY(!openHere(asQString(player->FileName)));
}

// Real enters the directory by its own path, ThroughLink by the symbolic link, and Removed deletes
// the directory after entering it.
enum class WorkingDir { Real, ThroughLink, Removed };
Q_DECLARE_METATYPE(WorkingDir)

void TestMediaPlayer::relativeNameOpensWhatTheKernelReaches_data()
{
    QTest::addColumn<WorkingDir>("workingDir");
    QTest::newRow("PWD names the directory") << WorkingDir::Real;
    QTest::newRow("PWD through a symbolic link") << WorkingDir::ThroughLink;
    QTest::newRow("directory removed, PWD names it") << WorkingDir::Removed;
}

// cd/real/player is the current directory and cd/p a link to it. From
// there "../Lumetra/x.mp3" is cd/real/Lumetra/x.mp3 for the kernel (and
// for the folder search); a same-named file in cd/Lumetra, where the text
// of "cd/p/../Lumetra" leads, must not be the one opened.
void TestMediaPlayer::relativeNameOpensWhatTheKernelReaches()
{
    QFETCH(WorkingDir, workingDir);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString cd = root.filePath(QStringLiteral("cd"));
    QDir().mkpath(cd + QStringLiteral("/real/player"));
    QDir().mkpath(cd + QStringLiteral("/real/Lumetra"));
    QDir().mkpath(cd + QStringLiteral("/Lumetra"));
    // The right file lasts three seconds and the decoy one second, so the length alone tells which
    // of the two was opened.
    QVERIFY(QFile::copy(fixturePath(u"tone-3s.mp3"), cd + QStringLiteral("/real/Lumetra/x.mp3")));
    QVERIFY(QFile::copy(fixturePath(u"tone-1s.mp3"), cd + QStringLiteral("/Lumetra/x.mp3")));
    // The link's target is relative and is resolved from the folder that holds the link.
    QVERIFY(QFile::link(QStringLiteral("real/player"), cd + QStringLiteral("/p")));

    const QString previousDir = QDir::currentPath();
    const QByteArray previousPwd = qgetenv("PWD");
    // Declared after the temporary folder and so run before that is deleted: the process has left
    // the folder by then. Both values belong to the whole process and would mislead later tests.
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(previousDir);
        qputenv("PWD", previousPwd);
    });
    const QString shellDir = workingDir == WorkingDir::ThroughLink ? cd + QStringLiteral("/p")
                                                                   : cd + QStringLiteral("/real/player");
    QVERIFY(QDir::setCurrent(shellDir));
    // QDir::setCurrent() does not touch PWD, so it is set by hand, as a shell would after a cd. In
    // the link row it holds cd/p while the kernel has cd/real/player.
    qputenv("PWD", QFile::encodeName(shellDir));
    // The process keeps a removed directory as its current one, and ".." still leads from there to
    // the parent, so the file remains reachable by its relative name.
    if (workingDir == WorkingDir::Removed)
        QCOMPARE(::rmdir(QFile::encodeName(cd + QStringLiteral("/real/player")).constData()), 0);

    player->FileName = "../Lumetra/x.mp3";
    QCOMPARE(raised([&] { player->Open(); }), QString());
    // The tolerance allows for the encoder's padding. The one-second decoy would be off by about
    // 2000.
    QVERIFY2(qAbs(player->Length() - 3000) < 150, qPrintable(QString::number(player->Length())));
}

void TestMediaPlayer::openedFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("exactLength");
    QTest::addColumn<bool>("video");

    // -1: the encoder decides the exact length.
    QTest::newRow("MP3 with a header") << fixturePath(u"tone-1s.mp3") << -1 << false;
    QTest::newRow("MP3 without a header") << fixturePath(u"bare-2s.mp3") << -1 << false;
    QTest::newRow("WAV") << fixturePath(u"tone-1500ms.wav") << 1500 << false;
    // Five milliseconds in ten steps is 5 / 10 = 0 in whole numbers: the step size is zero and the
    // file must open and play all the same.
    QTest::newRow("WAV shorter than ten steps") << fixturePath(u"blip-5ms.wav") << 5 << false;
    QTest::newRow("Ogg with pictures") << fixturePath(u"video-1s.mp3") << 1000 << true;
}

// Open stands at the start with the length, step size and flags known,
// and the length holds up to the end of the file.
void TestMediaPlayer::openedFile()
{
    QFETCH(QString, file);
    QFETCH(int, exactLength);
    QFETCH(bool, video);

    player->FileName = asStdString(file);
    player->Open();
    const int32_t length = player->Length();
    // A negative value marks the files whose length is not compared exactly; they have to be
    // longer than zero.
    if (exactLength >= 0)
        QCOMPARE(length, exactLength);
    QVERIFY(length > 0);
    // Whole-number division: 1500 gives steps of 150.
    QCOMPARE(player->stepSizeForTests(), length / 10);
    QCOMPARE(player->hasVideoForTests(), video);
    // A file has no door to open: Eject changes nothing.
    player->press(TMPBtnType::btEject);
    QCOMPARE(player->Position(), 0);
    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    QCOMPARE(player->Error(), 0);

    player->Play();
    // Plays the file out. Length and position are compared with the length read at the start, so a
    // length that was a guess and is corrected during playing shows up here.
    QTRY_COMPARE(player->Mode(), TMPModes::mpStopped);
    QCOMPARE(player->Length(), length);
    QCOMPARE(player->Position(), length);
    QCOMPARE(player->Error(), 0);
}

void TestMediaPlayer::autoRewind_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("autoRewind");
    QTest::addColumn<Op>("op");
    QTest::addColumn<TMPModes>("mode");
    // In steps from the start; -1: at the end.
    QTest::addColumn<int>("steps");

    QTest::newRow("Play, rewinding") << fixturePath(u"tone-1s.mp3") << true << Op::Play << TMPModes::mpPlaying << 0;
    // Already at the end and not allowed to go back, Play has nothing left to play and the player
    // is stopped again.
    QTest::newRow("Play, not rewinding") << fixturePath(u"tone-1s.mp3") << false << Op::Play << TMPModes::mpStopped << -1;
    // From the end it first returns to the start and then takes its step, so it stands at step 1.
    QTest::newRow("Step, rewinding") << fixturePath(u"video-1s.mp3") << true << Op::Step << TMPModes::mpStopped << 1;
    QTest::newRow("Step, not rewinding") << fixturePath(u"video-1s.mp3") << false << Op::Step << TMPModes::mpStopped << -1;
    // Ten steps make up the file, so one back from the end is step 9: at 1000 ms and steps of 100
    // that is 900. AutoRewind is on and must not matter.
    QTest::newRow("Back never rewinds") << fixturePath(u"video-1s.mp3") << true << Op::Back << TMPModes::mpStopped << 9;
}

// From the end of the file.
void TestMediaPlayer::autoRewind()
{
    QFETCH(QString, file);
    QFETCH(bool, autoRewind);
    QFETCH(Op, op);
    QFETCH(TMPModes, mode);
    QFETCH(int, steps);

    player->FileName = asStdString(file);
    player->AutoRewind = autoRewind;
    player->Open();
    player->Play();
    // The test needs the end reached by playing, so it waits for the player to stop by itself
    // before it performs the operation.
    QTRY_COMPARE(player->Mode(), TMPModes::mpStopped);
    QCOMPARE(player->Position(), player->Length());

    perform(op);

    QCOMPARE(player->Mode(), mode);
    // Three outcomes: still at the end, playing again from somewhere before it, or standing at a
    // given step. A playing file has no fixed position to compare.
    if (steps < 0)
        expectUnmovedAt(player->Length());
    else if (mode == TMPModes::mpPlaying)
        QVERIFY(player->Position() < player->Length());
    else
        expectUnmovedAt(steps * player->stepSizeForTests());
}

void TestMediaPlayer::stepAndBack_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("ops");
    // Where the position ends, in steps from the start.
    QTest::addColumn<int>("steps");

    const QString video = fixturePath(u"video-1s.mp3");
    const QString audio = fixturePath(u"tone-1500ms.wav");
    QTest::newRow("video: Step") << video << QStringList{"Step"} << 1;
    QTest::newRow("video: Step Step Step") << video << QStringList{"Step", "Step", "Step"} << 3;
    QTest::newRow("video: Step Step Back") << video << QStringList{"Step", "Step", "Back"} << 1;
    QTest::newRow("video: Back at the start") << video << QStringList{"Back"} << 0;
    // Ten steps of 100 reach the end of the 1000 ms file. The eleventh would be 1100 and has to
    // stay at 1000.
    QTest::newRow("video: eleven Steps stop at the end") << video << QStringList(11, "Step") << 10;
    QTest::newRow("audio: Step") << audio << QStringList{"Step"} << 0;
    QTest::newRow("audio: Step Step Back") << audio << QStringList{"Step", "Step", "Back"} << 0;
}

void TestMediaPlayer::stepAndBack()
{
    QFETCH(QString, file);
    QFETCH(QStringList, ops);
    QFETCH(int, steps);

    player->FileName = asStdString(file);
    // With rewinding on, the eleventh Step would start over from the beginning and stand at step 1
    // instead of the end.
    player->AutoRewind = false;
    player->Open();
    // With a step size of zero every expected position would be 0 and the rows would pass without
    // a step being taken.
    QVERIFY(player->stepSizeForTests() > 0);
    for (const QString &op : ops)
        perform(op == "Step" ? Op::Step : Op::Back);

    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    expectUnmovedAt(std::min(steps * player->stepSizeForTests(), player->Length()));
    QCOMPARE(player->Error(), 0);
}

void TestMediaPlayer::playbackErrorIsStoredAndPlayGoesOnFromThere()
{
    // This sink fails after a few hundred milliseconds of playing.
    PipelineDevice::setAudioSink(QStringLiteral("identity error-after=15 ! ") + silentSink);
    player->FileName = asStdString(fixturePath(u"tone-2s.mp3"));
    player->Open();

    // Play itself raises nothing: the failure comes later, while the file is playing, and there is
    // no call left to raise it from. It shows in the mode and in the stored message.
    QCOMPARE(raised([&] { player->Play(); }), QString());
    QTRY_COMPARE(player->Mode(), TMPModes::mpStopped);
    QCOMPARE(asQString(player->ErrorMessage()), QStringLiteral("Failed after iterations as requested."));
    QVERIFY(player->Error() != 0);
    // Unlike a failed Open, an error during playing leaves the device open, with the position
    // where the sound broke off.
    QVERIFY(player->deviceOpen());
    const int32_t failedAt = player->Position();
    QVERIFY(failedAt > 0 && failedAt < player->Length());
    expectUnmovedAt(failedAt);

    // Asked again after the position has been read twice: queries must not wipe the stored error.
    QCOMPARE(asQString(player->ErrorMessage()), QStringLiteral("Failed after iterations as requested."));

    QCOMPARE(raised([&] { player->Play(); }), QString());
    // A new Play clears the stored error, and the position must then pass the point of failure, so
    // playing resumed there and did not begin again.
    QCOMPARE(player->Error(), 0);
    QTRY_VERIFY(player->Position() > failedAt);
}

void TestMediaPlayer::destroyingThePlayerSilencesIt()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString recording = folder.filePath(QStringLiteral("heard.wav"));
    // Records what is heard, in real time, as it comes.
    PipelineDevice::setAudioSink(
        QStringLiteral("wavenc ! filesink sync=true buffer-mode=unbuffered location=") + recording);
    player->FileName = asStdString(fixturePath(u"tone-3s.mp3"));
    player->Open();
    player->Play();
    // A WAV header takes a few dozen bytes, so this size means that sound is arriving in the file.
    QTRY_VERIFY(QFileInfo(recording).size() > 8000);

    // Destroyed in the middle of a three-second tone, with no Stop or Close before it.
    player.reset();
    // Read straight after the destructor returns. If the pipeline were still running then, the
    // unbuffered file would grow during the wait below.
    const qint64 heard = QFileInfo(recording).size();
    QTest::qWait(200);
    QCOMPARE(QFileInfo(recording).size(), heard);
}

void TestMediaPlayer::loaded_data()
{
    QTest::addColumn<bool>("autoOpen");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("raises");
    QTest::addColumn<bool>("open");

    QTest::newRow("AutoOpen") << true << fixturePath(u"tone-1s.mp3") << QString() << true;
    QTest::newRow("no AutoOpen") << false << fixturePath(u"tone-1s.mp3") << QString() << false;
    // The error must come out of Loaded() itself, so that whoever builds the window learns of it,
    // and no device is left open.
    QTest::newRow("AutoOpen, missing file") << true << fixturePath(u"missing.wav") << "Resource not found." << false;
}

void TestMediaPlayer::loaded()
{
    QFETCH(bool, autoOpen);
    QFETCH(QString, file);
    QFETCH(QString, raises);
    QFETCH(bool, open);

    player->AutoOpen = autoOpen;
    player->FileName = asStdString(file);
    // Called by hand, because this player is not built from a window definition. Both properties
    // have to be set before it, as it acts on them at once.
    QCOMPARE(raised([&] { player->Loaded(); }), raises);
    QCOMPARE(player->deviceOpen(), open);
    // Nothing plays until asked.
    QCOMPARE(player->Position(), 0);
}

void TestMediaPlayer::focusBy(const QString &keys)
{
    // "R R L" gives three keys. Splitting an empty text would give one empty part, which
    // SkipEmptyParts drops, so that row sends no key.
    for (const QString &key : keys.split(' ', Qt::SkipEmptyParts)) {
        static const QHash<QString, Qt::Key> codes{
            {"L", Qt::Key_Left}, {"R", Qt::Key_Right}, {"U", Qt::Key_Up}, {"D", Qt::Key_Down}};
        QTest::keyClick(widgetOf(player.get()), codes.value(key));
    }
}

void TestMediaPlayer::arrowKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<TMPBtnType>("focused");

    QTest::newRow("at first") << "" << TMPBtnType::btPlay;
    QTest::newRow("Left on Play") << "L" << TMPBtnType::btPlay;
    QTest::newRow("Right") << "R" << TMPBtnType::btPause;
    QTest::newRow("Right Left") << "R L" << TMPBtnType::btPlay;
    // The bar's order is Play, Pause, Stop, Eject, so two steps to the right of Play is Stop.
    QTest::newRow("Right twice") << "R R" << TMPBtnType::btStop;
    QTest::newRow("past Stop to Eject") << "R R R" << TMPBtnType::btEject;
    // The focus stops at either end of the bar and does not wrap round.
    QTest::newRow("no further than Eject") << "R R R R" << TMPBtnType::btEject;
    QTest::newRow("Eject back to Stop") << "R R R L" << TMPBtnType::btStop;
    QTest::newRow("Up and Down do nothing") << "R U D U" << TMPBtnType::btPause;
}

void TestMediaPlayer::arrowKeys()
{
    QFETCH(QString, keys);
    QFETCH(TMPBtnType, focused);

    focusBy(keys);
    QCOMPARE(player->focusedButton(), focused);
}

void TestMediaPlayer::spacePresses_data()
{
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("doDefault");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<TMPModes>("mode");

    using S = Start;
    using M = TMPModes;
    // Each event with the mode it saw, which shows the order.
    QTest::newRow("Play") << S::AtStart << "" << true
                          << QStringList{"click btPlay mpStopped", "post btPlay mpPlaying"} << M::mpPlaying;
    // The handler's refusal holds back both the action and the event after it: the log has the
    // click alone and the mode is unchanged.
    QTest::newRow("Play, handler says no") << S::AtStart << "" << false
                                           << QStringList{"click btPlay mpStopped"} << M::mpStopped;
    QTest::newRow("Pause while playing") << S::Playing << "R" << true
                                         << QStringList{"click btPause mpPlaying", "post btPause mpPaused"} << M::mpPaused;
    QTest::newRow("Pause while paused") << S::Paused << "R" << true
                                        << QStringList{"click btPause mpPaused", "post btPause mpPlaying"} << M::mpPlaying;
    // Pause does nothing to a stopped file, but the press was carried out, so the event after it
    // still comes.
    QTest::newRow("Pause while stopped") << S::Middle << "R" << true
                                         << QStringList{"click btPause mpStopped", "post btPause mpStopped"} << M::mpStopped;
    QTest::newRow("Stop while playing") << S::Playing << "R R" << true
                                        << QStringList{"click btStop mpPlaying", "post btStop mpStopped"} << M::mpStopped;
    QTest::newRow("Eject cannot eject") << S::Playing << "R R R" << true
                                        << QStringList{"click btEject mpPlaying", "post btEject mpPlaying"} << M::mpPlaying;
    // The click comes first, then the action fails. The error goes to the exception handler and
    // the event after the action is left out.
    QTest::newRow("Play without a device") << S::NoDevice << "" << true
                                           << QStringList{"click btPlay mpNotReady", "error: " + noDevice} << M::mpNotReady;
    QTest::newRow("Eject without a device") << S::NoDevice << "R R R" << true
                                            << QStringList{"click btEject mpNotReady", "error: " + noDevice} << M::mpNotReady;
    // No error here: the action that would have raised it is not tried once the handler has
    // refused.
    QTest::newRow("handler says no, without a device") << S::NoDevice << "R R" << false
                                                       << QStringList{"click btStop mpNotReady"} << M::mpNotReady;
}

void TestMediaPlayer::spacePresses()
{
    QFETCH(Start, start);
    QFETCH(QString, keys);
    QFETCH(bool, doDefault);
    QFETCH(QStringList, events);
    QFETCH(TMPModes, mode);

    bringTo(start);
    if (QTest::currentTestFailed())
        return;
    player->OnClick = [&](TObject *sender, TMPBtnType button, bool &proceed) {
        QCOMPARE(sender, static_cast<TObject *>(player.get()));
        // The handler is handed true, so a handler that leaves the value alone lets the action
        // happen.
        QVERIFY(proceed);
        // Reads the mode inside the handler, which proves that the click is reported before the
        // action changes anything.
        log << QStringLiteral("click %1 %2").arg(buttonName(button), modeName(player->Mode()));
        proceed = doDefault;
    };
    player->OnPostClick = [&](TObject *sender, TMPBtnType button) {
        QCOMPARE(sender, static_cast<TObject *>(player.get()));
        log << QStringLiteral("post %1 %2").arg(buttonName(button), modeName(player->Mode()));
    };
    // The arrow keys are sent with the handlers already in place. They must cause no event, or the
    // log would have more lines than expected.
    focusBy(keys);

    QTest::keyClick(widgetOf(player.get()), Qt::Key_Space);

    QCOMPARE(log, events);
    QCOMPARE(player->Mode(), mode);
}

void TestMediaPlayer::pressesOfUnshownButtons_data()
{
    QTest::addColumn<TMPBtnType>("button");
    // Where the position ends, in steps from the start; -1: at the end.
    QTest::addColumn<int>("steps");

    // The file stands at step 2 when the button is pressed, so Step gives 3 here and Back gives 1
    // in the next row.
    QTest::newRow("btStep") << TMPBtnType::btStep << 3;
    QTest::newRow("btBack") << TMPBtnType::btBack << 1;
    QTest::newRow("btPrev") << TMPBtnType::btPrev << 0;
    QTest::newRow("btNext") << TMPBtnType::btNext << -1;
    // Recording changes nothing on a file: the position stays at step 2, though the event after
    // the press still comes.
    QTest::newRow("btRecord") << TMPBtnType::btRecord << 2;
}

// Presses that only the program can make, on a file with pictures that
// stands two steps in.
void TestMediaPlayer::pressesOfUnshownButtons()
{
    QFETCH(TMPBtnType, button);
    QFETCH(int, steps);

    // A file with pictures is needed, as an audio file ignores Step and would not leave the start.
    player->FileName = asStdString(fixturePath(u"video-1s.mp3"));
    player->Open();
    player->Step();
    player->Step();
    QCOMPARE(player->Position(), 2 * player->stepSizeForTests());
    player->OnPostClick = [&](TObject *, TMPBtnType pressed) { log << buttonName(pressed); };

    player->press(button);

    // The whole log is compared, so one press must give exactly one event, for the button that was
    // pressed.
    QCOMPARE(log, QStringList{buttonName(button)});
    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    expectUnmovedAt(steps < 0 ? player->Length() : steps * player->stepSizeForTests());
}

void TestMediaPlayer::tabReachesTheButtonBar()
{
    QWidget window;
    auto *list = new QListWidget(&window);
    QWidget *bar = widgetOf(player.get());
    bar->setParent(&window);
    // The window must not delete the bar, which the fixture's player owns.
    auto giveBack = qScopeGuard([&] { bar->setParent(nullptr); });
    window.show();
    // Keyboard focus needs an active window. Without this wait the focus checks below could run
    // before the window system has answered.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    list->setFocus();
    QVERIFY(list->hasFocus());

    QTest::keyClick(list, Qt::Key_Tab);
    QVERIFY(bar->hasFocus());
    QVERIFY(player->Focused());
    QCOMPARE(player->focusedButton(), TMPBtnType::btPlay);
    // One Tab leaves the bar again, so it counts as a single stop however many buttons it shows;
    // arrow keys move between those.
    QTest::keyClick(bar, Qt::Key_Tab);
    QVERIFY(list->hasFocus());
    QVERIFY(!player->Focused());
}

QTEST_MAIN(TestMediaPlayer)
#include "tst_mediaplayer.moc"
