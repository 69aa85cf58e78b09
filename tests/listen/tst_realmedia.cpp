// Real files that nobody here made (tests/media/), met as a person meets
// them: the real program under a window manager, a track folder holding
// the file and good tracks after it, walked with the Down key at a
// person's pace. An error box is closed as a person does it; every good
// track must be heard, and no box may come for it: an error of one file
// never reaches another file's open.
//
// The test command names the sound server in LUMETRA_PULSE_SERVER; without
// it, or without an X display, the test skips.
#include "desktop.h"
#include "recording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// The pace of the walk: one Down key every 1.5 s.
constexpr auto pace = 1500ms;
// How long a damaged file's own box, if any, is waited for before the walk
// goes on. The open gives up 1.5 s after the file was read through, so
// the box can come later than the pace, more so on a loaded machine (seen
// after more than 1.5 s with four tests at a time); 5 s is far from that.
constexpr auto boxWithin = 5s;

// A track of the walk: where it comes from and the tone of its first
// second (0 for the damaged file).
struct Track {
    QString source;
    double tone;
};

// Short tracks, 0.6 s each (tests/listen/CMakeLists.txt), and a longer
// one, 8 s.
const Track damaged{QStringLiteral(LUMETRA_REAL_MEDIA "/tag-longer-than-file.mp3"), 0};
const Track shortOne{QStringLiteral(LUMETRA_SHORT_TRACKS "/short-700.mp3"), 700};
const Track shortTwo{QStringLiteral(LUMETRA_SHORT_TRACKS "/short-1100.mp3"), 1100};
const Track longer{QStringLiteral(LUMETRA_TONE_TRACKS "/Пісня Сонця.mp3"), 300};

} // namespace

Q_DECLARE_METATYPE(QList<Track>)

class RealMediaTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void walkWithTheDownKey_data();
    void walkWithTheDownKey();

private:
    void makeTrackFolder(const QList<Track> &tracks);
    void waitForQuiet();

    SoundRecording recording;
    ListeningDesk desk;
    std::optional<QTemporaryDir> root;
    ProgramOnDisplay program;
};

void RealMediaTest::initTestCase()
{
    if (const QString missing = ListeningDesk::missing(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    desk.setUp(recording);
}

void RealMediaTest::cleanupTestCase()
{
    desk.tearDown();
    recording.stop();
}

void RealMediaTest::cleanup()
{
    program.stop();
    root.reset();
}

// A CD folder whose track list holds the tracks in this order.
void RealMediaTest::makeTrackFolder(const QList<Track> &tracks)
{
    root.emplace();
    QVERIFY(root->isValid());
    QDir cd(root->path());
    QVERIFY(cd.mkpath(QStringLiteral("player")) && cd.mkpath(QStringLiteral("Lumetra")));
    QVERIFY(cd.mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(cd.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (qsizetype i = 0; i < tracks.size(); ++i)
        QVERIFY(QFile::copy(tracks[i].source, cd.filePath(QStringLiteral("Lumetra/%1 track.mp3").arg(i + 1))));
}

// The start-up sound has ended.
void RealMediaTest::waitForQuiet()
{
    recording.waitForSoundToEnd(program.launched());
}

void RealMediaTest::walkWithTheDownKey_data()
{
    QTest::addColumn<QList<Track>>("tracks");
    QTest::addColumn<QString>("closeBy");
    QTest::newRow("two short tracks after it, box closed with Return")
        << QList<Track>{damaged, shortOne, shortTwo} << "Return";
    QTest::newRow("two short tracks after it, box closed with OK") << QList<Track>{damaged, shortOne, shortTwo} << "OK";
    QTest::newRow("a longer track after it") << QList<Track>{damaged, longer} << "Return";
    QTest::newRow("between good tracks") << QList<Track>{shortOne, damaged, shortTwo, longer} << "Return";
}

// A damaged file may show one box, its own, while it is the choice; a good
// track shows none and is heard at once after its key.
void RealMediaTest::walkWithTheDownKey()
{
    QFETCH(QList<Track>, tracks);
    QFETCH(QString, closeBy);
    makeTrackFolder(tracks);
    if (QTest::currentTestFailed())
        return;
    program.start(QStringLiteral(LUMETRA_EXECUTABLE), root->filePath(QStringLiteral("player")),
                  root->filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    waitForQuiet();
    if (QTest::currentTestFailed())
        return;

    for (qsizetype entry = 0; entry < tracks.size(); ++entry) {
        const Track &track = tracks[entry];
        QTRY_COMPARE(activeWindow(), program.mainWindow());
        const SteadyTime pressed = steady_clock::now();
        pressKey(QStringLiteral("Down"));
        if (track.tone == 0) {
            // Its own box, if any, comes while it is the choice.
            if (const QString box = program.waitForBox(boxWithin); !box.isEmpty()) {
                qInfo("entry %lld: a box, closed with %s", qlonglong(entry), qPrintable(closeBy));
                program.closeBox(box, closeBy);
            }
            if (QTest::currentTestFailed())
                return;
            continue;
        }
        recording.expectTone(pressed, track.tone, QStringLiteral("entry %1, after its key,").arg(entry));
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(int(std::max<milliseconds::rep>(0, duration_cast<milliseconds>(pressed + pace - steady_clock::now()).count())));
        QVERIFY2(program.boxes().isEmpty(), qPrintable(QStringLiteral("a box came with entry %1, a good track").arg(entry)));
        if (QTest::currentTestFailed())
            return;
    }
    // What a person does at the end: looks whether another box comes.
    QTest::qWait(int(pace.count()));
    QVERIFY2(program.boxes().isEmpty(), "a box came after the walk");
}

QTEST_GUILESS_MAIN(RealMediaTest)
#include "tst_realmedia.moc"
