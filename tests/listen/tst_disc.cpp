// A track folder on a disc that misbehaves, met as a person meets it: the
// real program under a window manager, its track folder served by a test
// file system that fails reads as a scratch does and answers late as a
// drive spinning up does (tests/support/discfs.py), its sound recorded
// from a real sound server. After an error box the person closes it (with
// Return or its OK button), looks for the next box, then chooses a good
// track and listens.
//
// tests/support/own-disc.sh mounts the disc and names its folder in
// LUMETRA_DISC (backing/: what the disc holds; Lumetra/: the disc;
// player/: the program's current directory), and own-sound.sh the sound
// server in LUMETRA_PULSE_SERVER; without them, or without an X display, the test
// skips.
#include "desktop.h"
#include "recording.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>

#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

using MainWindowPlace::listEntry;

namespace {

// How late the slow disc answers the first read of a file.
constexpr auto spinUp = 4s;

// The test tracks (tests/listen/CMakeLists.txt): track 0 lasts 4 s and
// sounds 1500 Hz in its first second, track 1 lasts 8 s from 300 Hz.
QString toneTrack(int track)
{
    return QDir(QStringLiteral(LUMETRA_TONE_TRACKS))
        .filePath(track == 0 ? QStringLiteral("Mixed CASE Tones.mp3") : QStringLiteral("Пісня Сонця.mp3"));
}
double firstToneOf(int track)
{
    return track == 0 ? 1500 : 300;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A size in four bytes, most significant first: of 8 bits each in an ID3v2.3
// frame header, of 7 bits each ("synchsafe") in the tag header.
QByteArray bytesOf(quint32 value, int bitsPerByte)
{
    QByteArray bytes;
    for (int shift = 3 * bitsPerByte; shift >= 0; shift -= bitsPerByte)
        bytes += char((value >> shift) & ((1u << bitsPerByte) - 1));
    return bytes;
}

QByteArray utf16Frame(const char *id, const QString &text)
{
    QByteArray body("\x01\xff\xfe", 3);
    body += QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    body += QByteArray(2, '\0');
    return QByteArray(id) + bytesOf(quint32(body.size()), 8) + QByteArray(2, '\0') + body;
}

// An MP3 whose ID3v2.3 tag (UTF-16 text frames) declares 30,000 bytes:
// the tag reader runs out of file. With audio, 20 KB of frames after the
// tag; without, the tag alone.
QByteArray overlongTag(bool withAudio)
{
    const QByteArray frames = utf16Frame("TIT2", QStringLiteral("Пісня")) + utf16Frame("TPE1", QStringLiteral("Гурт"));
    QByteArray file = QByteArray("ID3\x03\x00\x00", 6) + bytesOf(30000, 7) + frames;
    if (withAudio) {
        file += readAll(toneTrack(0));
        file.truncate(20 * 1024);
    }
    return file;
}

QByteArray randomBytes()
{
    QRandomGenerator generator(18);
    QByteArray bytes(20 * 1024, '\0');
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QString pointerShape()
{
    return runCommand(QStringLiteral(LUMETRA_POINTER_SHAPE), {}).trimmed();
}

} // namespace

class DiscTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void afterTheFirstChoice_data();
    void afterTheFirstChoice();

private:
    bool writeBacking(const QString &name, const QByteArray &bytes);
    void waitForQuiet();
    std::optional<SteadyTime> expectTone(int track, SteadyTime after, milliseconds within);

    SoundRecording recording;
    ListeningDesk desk;
    QDir disc;
    ProgramOnDisplay program;
};

void DiscTest::initTestCase()
{
    if (const QString missing = ListeningDesk::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (qEnvironmentVariableIsEmpty("LUMETRA_DISC"))
        QSKIP("no test disc (tests/support/own-disc.sh mounts one in LUMETRA_DISC)");
    disc.setPath(qEnvironmentVariable("LUMETRA_DISC"));
    QVERIFY(disc.exists(QStringLiteral("backing")) && disc.exists(QStringLiteral("Lumetra")));
    QVERIFY(disc.mkpath(QStringLiteral("player")) && disc.mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(disc.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    desk.setUp(recording);
}

void DiscTest::cleanupTestCase()
{
    desk.tearDown();
    recording.stop();
}

// Each case starts from an empty disc.
void DiscTest::init()
{
    QDir backing(disc.filePath(QStringLiteral("backing")));
    for (const QFileInfo &entry : backing.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void DiscTest::cleanup()
{
    program.stop();
}

bool DiscTest::writeBacking(const QString &name, const QByteArray &bytes)
{
    QFile file(disc.filePath(QStringLiteral("backing/") + name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The start-up sound has ended.
void DiscTest::waitForQuiet()
{
    recording.waitForSoundToEnd(program.launched());
}

std::optional<SteadyTime> DiscTest::expectTone(int track, SteadyTime after, milliseconds within)
{
    const std::optional<SteadyTime> heard =
        recording.expectTone(after, firstToneOf(track), QStringLiteral("track %1, after the click,").arg(track), within);
    if (!heard) {
        // What a person would see instead.
        qInfo("meanwhile: %lld boxes open, the pointer %s, the disc's log:\n%s", qlonglong(program.boxes().size()),
              qPrintable(pointerShape()), readAll(disc.filePath(QStringLiteral("reads.log"))).constData());
    }
    return heard;
}

enum class Box { None, One };
Q_DECLARE_METATYPE(Box)

// What the disc holds as a.mp3.
enum class Content { Folder, Nothing, RandomBytes, OverlongTag, OverlongTagNoAudio, Tones, LongTones };
Q_DECLARE_METATYPE(Content)

namespace {

// The bytes of a.mp3 (none for the folder); `track1` is what the two tone
// kinds hold.
QByteArray fileBytes(Content content, const QByteArray &track1)
{
    switch (content) {
    case Content::Folder:
    case Content::Nothing: return {};
    case Content::RandomBytes: return randomBytes();
    case Content::OverlongTag: return overlongTag(true);
    case Content::OverlongTagNoAudio: return overlongTag(false);
    case Content::Tones:
    case Content::LongTones: return track1;
    }
    return {};
}

} // namespace

void DiscTest::afterTheFirstChoice_data()
{
    // The first entry, a.mp3, is what the disc does wrong; the second,
    // b.mp3, is a good track (track 0) chosen afterwards.
    QTest::addColumn<Content>("content");
    // The scratch, in tenths of the file: reads from `scratchFrom` up to
    // `scratchUntil` fail (none below 0; to the end when `scratchUntil` is).
    QTest::addColumn<int>("scratchFrom");
    QTest::addColumn<int>("scratchUntil");
    // The first read of the file answers after the disc's spin-up, while
    // the pointer shows busy.
    QTest::addColumn<bool>("slow");
    QTest::addColumn<Box>("box");
    // Track 1 is heard within this time of the click (0: not at all).
    QTest::addColumn<int>("heardWithinMs");
    // The file goes from the disc once it is heard.
    QTest::addColumn<bool>("removedWhilePlaying");
    // The sound stops at the scratch while the track plays (6 to 7 s in).
    QTest::addColumn<bool>("stopsAtScratch");
    QTest::addColumn<bool>("infoFirst");
    QTest::addColumn<QString>("closeBy");

    struct Kind {
        const char *name;
        Content content;
        int scratchFrom;
        int scratchUntil;
        bool slow;
        Box box;
        int heardWithinMs;
        bool removedWhilePlaying;
        bool stopsAtScratch;
    };
    const int afterSpinUpMs = int(duration_cast<milliseconds>(spinUp + 2s).count());
    const int atOnceMs = int(atOnce.count());
    // The preroll reads the start and the end of the file: a scratch half
    // way is met there; one in the middle of the long track is met while
    // it plays, about 4.5 s into its 8 s, and stops the sound with no box.
    const Kind kinds[] = {
        {"folder named .mp3", Content::Folder, -1, -1, false, Box::One, 0, false, false},
        {"empty file", Content::Nothing, -1, -1, false, Box::One, 0, false, false},
        {"random bytes", Content::RandomBytes, -1, -1, false, Box::One, 0, false, false},
        {"tag longer than the file", Content::OverlongTag, -1, -1, false, Box::One, 0, false, false},
        {"tag longer than the file, no audio", Content::OverlongTagNoAudio, -1, -1, false, Box::One, 0, false, false},
        {"scratched half-way", Content::Tones, 5, -1, false, Box::One, 0, false, false},
        {"slow disc", Content::Tones, -1, -1, true, Box::None, afterSpinUpMs, false, false},
        {"scratched in the middle", Content::LongTones, 7, 8, false, Box::None, atOnceMs, false, true},
        {"removed while it plays", Content::LongTones, -1, -1, false, Box::None, atOnceMs, true, false},
    };
    for (const Kind &kind : kinds) {
        for (const bool infoFirst : {false, true}) {
            QTest::addRow(infoFirst ? "%s, info window shown before, closed with OK" : "%s, closed with Return",
                          kind.name)
                << kind.content << kind.scratchFrom << kind.scratchUntil << kind.slow << kind.box
                << kind.heardWithinMs << kind.removedWhilePlaying << kind.stopsAtScratch << infoFirst
                << QString::fromLatin1(infoFirst ? "OK" : "Return");
        }
    }
}

void DiscTest::afterTheFirstChoice()
{
    QFETCH(Content, content);
    QFETCH(int, scratchFrom);
    QFETCH(int, scratchUntil);
    QFETCH(bool, slow);
    QFETCH(Box, box);
    QFETCH(int, heardWithinMs);
    QFETCH(bool, removedWhilePlaying);
    QFETCH(bool, stopsAtScratch);
    QFETCH(bool, infoFirst);
    QFETCH(QString, closeBy);

    // Met while playing: the tones of track 1 in a file larger than what
    // the preroll reads.
    const QByteArray track1 = readAll(content == Content::LongTones ? QStringLiteral(LUMETRA_LONG_TRACK) : toneTrack(1));
    QVERIFY(!track1.isEmpty());
    if (content == Content::Folder)
        QVERIFY(disc.mkpath(QStringLiteral("backing/a.mp3")));
    else
        QVERIFY(writeBacking(QStringLiteral("a.mp3"), fileBytes(content, track1)));
    // Each read of a.mp3 is logged, for a failure to show.
    QFile::remove(disc.filePath(QStringLiteral("reads.log")));
    QJsonObject rule{{QStringLiteral("log"), disc.filePath(QStringLiteral("reads.log"))}};
    if (scratchFrom >= 0)
        rule.insert(QStringLiteral("eio_after"), track1.size() * scratchFrom / 10);
    if (scratchUntil >= 0)
        rule.insert(QStringLiteral("eio_until"), track1.size() * scratchUntil / 10);
    if (slow)
        rule.insert(QStringLiteral("delay"), double(spinUp.count()));
    QJsonObject rules;
    rules.insert(QStringLiteral("a.mp3"), rule);
    QVERIFY(writeBacking(QStringLiteral(".rules"), QJsonDocument(rules).toJson()));
    QVERIFY(writeBacking(QStringLiteral("b.mp3"), readAll(toneTrack(0))));

    program.start(QStringLiteral(LUMETRA_EXECUTABLE), disc.filePath(QStringLiteral("player")),
                  disc.filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    waitForQuiet();
    if (QTest::currentTestFailed())
        return;
    if (infoFirst) {
        program.showAndCloseInfoWindow();
        QTRY_COMPARE(activeWindow(), program.mainWindow());
    }
    if (QTest::currentTestFailed())
        return;
    const QPoint corner = program.corner();

    movePointer(corner + listEntry(0));
    const QString pointerBefore = pointerShape();
    const SteadyTime chosen = click();
    if (slow) {
        // The busy pointer while the disc spins up, the usual one after.
        // Each look at the pointer takes its own time on a loaded machine,
        // so the looks are judged by when they were taken: all those well
        // inside the spin-up must see the busy pointer.
        QStringList shapes;
        int busyLooks = 0;
        bool usualWhileSpinning = false;
        const auto until = chosen + spinUp + 2s;
        while (steady_clock::now() < until) {
            const auto before = steady_clock::now();
            const QString shape = pointerShape();
            shapes << shape;
            // The pointer turns busy a quarter of a second into the wait;
            // judged from 1.5 s on, by when each look was taken.
            if (before >= chosen + 1500ms && steady_clock::now() <= chosen + spinUp - 500ms) {
                ++busyLooks;
                usualWhileSpinning = usualWhileSpinning || shape == pointerBefore;
            }
            QTest::qWait(100);
        }
        QVERIFY2(busyLooks >= 3 && !usualWhileSpinning,
                 qPrintable(QStringLiteral("no busy pointer while the disc spins up: ") + shapes.join(", ")));
        QCOMPARE(shapes.constLast(), pointerBefore);
    }
    std::optional<SteadyTime> heard;
    if (heardWithinMs > 0) {
        heard = expectTone(1, chosen, milliseconds(heardWithinMs));
        if (QTest::currentTestFailed())
            return;
    }
    if (removedWhilePlaying) {
        QVERIFY(QFile::remove(disc.filePath(QStringLiteral("backing/a.mp3"))));
        // Nothing may come of it while the track would play on.
        QTest::qWait(3000);
    }
    if (stopsAtScratch) {
        // Timed from when the track was heard, however soon that was: it
        // would play on until 8 s.
        recording.waitUntilRecorded(*heard + 7s, 17s);
        QVERIFY2(!recording.soundBetween(*heard + 6s, *heard + 7s), "the track played on past the scratch");
    }

    if (box == Box::One) {
        const QString first = program.waitForBox(25s);
        QVERIFY2(!first.isEmpty(), "no error box");
        program.closeBox(first, closeBy);
    }
    if (QTest::currentTestFailed())
        return;
    // What a person does next: looks whether another box comes.
    QTest::qWait(1500);
    QVERIFY2(program.boxes().isEmpty(), "a further box came after the first was closed");

    movePointer(corner + listEntry(1));
    const SteadyTime next = click();
    expectTone(0, next, atOnce);
    QVERIFY2(program.boxes().isEmpty(), "a box came with the good track");
}

QTEST_GUILESS_MAIN(DiscTest)
#include "tst_disc.moc"
