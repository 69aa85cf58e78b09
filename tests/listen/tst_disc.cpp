// A track folder on a disc that misbehaves, met as a person meets it: the
// real program under a window manager, its track folder served by a test
// file system that fails reads as a scratch does and answers late as a
// drive spinning up does (tests/support/discfs.py), its sound recorded
// from a real sound server. After an error box the person closes it (with
// Return or its OK button), looks for the next box, then chooses a good
// track and listens.
//
// The test command mounts the disc and names its folder in LUMETRA_DISC
// (backing/: what the disc holds; Lumetra/: the disc; player/: the
// program's current directory), and the sound server in
// LUMETRA_PULSE_SERVER; without them, or without an X display, the test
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
    void expectTone(int track, SteadyTime after, milliseconds within);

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
        QSKIP("no test disc (scripts/test.sh mounts one in LUMETRA_DISC)");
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
    QTest::qWait(500);
    QTRY_VERIFY_WITH_TIMEOUT(!recording.soundBetween(recording.recordedUntil() - 500ms, recording.recordedUntil()),
                             15000);
}

void DiscTest::expectTone(int track, SteadyTime after, milliseconds within)
{
    QTRY_VERIFY_WITH_TIMEOUT(recording.recordedUntil() >= after + within, int((within + 10s).count()));
    const std::optional<SteadyTime> heard = recording.firstToneAfter(after, firstToneOf(track), after + within);
    QVERIFY2(heard, qPrintable(QStringLiteral("track %1 not heard; heard %2 Hz")
                                   .arg(track)
                                   .arg(recording.frequencyAt(after + within / 2))));
    qInfo("track %d heard %.3f s after the click", track, duration<double>(*heard - after).count());
}

enum class Box { None, One };
Q_DECLARE_METATYPE(Box)

void DiscTest::afterTheFirstChoice_data()
{
    // The first entry, a.mp3, is what the disc does wrong; the second,
    // b.mp3, is a good track (track 0) chosen afterwards.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Box>("box");
    QTest::addColumn<bool>("infoFirst");
    QTest::addColumn<QString>("closeBy");
    const QList<std::pair<const char *, Box>> kinds{
        {"folder named .mp3", Box::One},
        {"empty file", Box::One},
        {"random bytes", Box::One},
        {"tag longer than the file", Box::One},
        {"tag longer than the file, no audio", Box::One},
        {"scratched half-way", Box::One},
        {"slow disc", Box::None},
        {"scratched in the middle", Box::None},
        {"removed while it plays", Box::None},
    };
    for (const auto &[kind, box] : kinds) {
        QTest::addRow("%s, closed with Return", kind) << kind << box << false << "Return";
        QTest::addRow("%s, info window shown before, closed with OK", kind) << kind << box << true << "OK";
    }
}

void DiscTest::afterTheFirstChoice()
{
    QFETCH(QString, kind);
    QFETCH(Box, box);
    QFETCH(bool, infoFirst);
    QFETCH(QString, closeBy);

    // Met while playing: the tones of track 1 in a file larger than what
    // the preroll reads.
    const bool whilePlaying = kind == QLatin1String("scratched in the middle")
                              || kind == QLatin1String("removed while it plays");
    const QByteArray track1 = readAll(whilePlaying ? QStringLiteral(LUMETRA_LONG_TRACK) : toneTrack(1));
    QVERIFY(!track1.isEmpty());
    QJsonObject rules;
    if (kind == QLatin1String("folder named .mp3"))
        QVERIFY(disc.mkpath(QStringLiteral("backing/a.mp3")));
    else if (kind == QLatin1String("empty file"))
        QVERIFY(writeBacking(QStringLiteral("a.mp3"), {}));
    else if (kind == QLatin1String("random bytes"))
        QVERIFY(writeBacking(QStringLiteral("a.mp3"), randomBytes()));
    else if (kind.startsWith(QLatin1String("tag longer than the file")))
        QVERIFY(writeBacking(QStringLiteral("a.mp3"), overlongTag(!kind.endsWith(QLatin1String("no audio")))));
    else
        QVERIFY(writeBacking(QStringLiteral("a.mp3"), track1));
    if (kind == QLatin1String("scratched half-way"))
        rules.insert(QStringLiteral("a.mp3"), QJsonObject{{QStringLiteral("eio_after"), track1.size() / 2}});
    if (kind == QLatin1String("scratched in the middle"))
        rules.insert(QStringLiteral("a.mp3"), QJsonObject{{QStringLiteral("eio_after"), track1.size() * 7 / 10},
                                                          {QStringLiteral("eio_until"), track1.size() * 8 / 10}});
    if (kind == QLatin1String("slow disc"))
        rules.insert(QStringLiteral("a.mp3"), QJsonObject{{QStringLiteral("delay"), double(spinUp.count())}});
    QVERIFY(writeBacking(QStringLiteral(".rules"), QJsonDocument(rules).toJson()));
    QVERIFY(writeBacking(QStringLiteral("b.mp3"), readAll(toneTrack(0))));

    program.start(QStringLiteral(LUMETRA_EXECUTABLE), disc.filePath(QStringLiteral("player")),
                  disc.filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    waitForQuiet();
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
    if (kind == QLatin1String("scratched in the middle"))
        rules.insert(QStringLiteral("a.mp3"), QJsonObject{{QStringLiteral("eio_after"), track1.size() * 7 / 10},
                                                          {QStringLiteral("eio_until"), track1.size() * 8 / 10}});
    if (kind == QLatin1String("slow disc")) {
        // The busy pointer while the disc spins up, the usual one after;
        // then the track plays.
        QStringList shapes;
        const auto until = chosen + spinUp + 2s;
        while (steady_clock::now() < until) {
            shapes << pointerShape();
            QTest::qWait(100);
        }
        QVERIFY2(shapes.size() > 10 && shapes.mid(2, 10).count(pointerBefore) == 0,
                 qPrintable(QStringLiteral("no busy pointer while the disc spins up: ") + shapes.join(", ")));
        QCOMPARE(shapes.constLast(), pointerBefore);
        expectTone(1, chosen, spinUp + 2s);
    } else if (kind == QLatin1String("removed while it plays")) {
        expectTone(1, chosen, 1s);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::remove(disc.filePath(QStringLiteral("backing/a.mp3"))));
        QTest::qWait(3000);
    } else if (kind == QLatin1String("scratched in the middle")) {
        // The preroll reads the start and the end; the scratch is met while
        // the track plays, about 4.5 s into its 8 s: the sound stops there,
        // with no box.
        expectTone(1, chosen, 1s);
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(7000);
        QTRY_VERIFY(recording.recordedUntil() >= chosen + 7s);
        QVERIFY2(!recording.soundBetween(chosen + 6s, chosen + 7s), "the track played on past the scratch");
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
    expectTone(0, next, promptly + recordingGrain);
    QVERIFY2(program.boxes().isEmpty(), "a box came with the good track");
}

QTEST_GUILESS_MAIN(DiscTest)
#include "tst_disc.moc"
