// The player heard through a real sound server: however long a file stood
// opened, stepped, paused or at its end, Play is heard within 0.3 s, from
// the position the player reports. A fakesink shows none of the delays a
// PulseAudio stream can add, so these cases play into the server the test
// command names in LUMETRA_PULSE_SERVER (skipped without one).
#include "linux/media/gstdevice.h"
#include "linux/system/filenames.h"
#include "playback/mediaplayer.h"
#include "toolkit/exceptions.h"
#include "recording.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {

// Long enough for a stale sound stream to show: it would be heard this
// late, far later than "at once".
constexpr int standingMs = 3500;

// A four-second track, 1500 Hz rising by 100 Hz a second; and the same
// tones with pictures (steps move it), 2500 Hz rising by 100 Hz.
const QString audioTrack = QStringLiteral(LUMETRA_TONE_TRACKS "/Mixed CASE Tones.mp3");
const QString videoTrack = QStringLiteral(LUMETRA_TONE_TRACKS "/Кадри.ogg");

enum class Before { Opened, Stepped, SteppedBack, PlayedToTheEnd, Paused };

} // namespace

Q_DECLARE_METATYPE(Before)

class ListenPlayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void playIsHeardAtOnce_data();
    void playIsHeardAtOnce();
    void volumeIsHeard_data();
    void volumeIsHeard();
    void outputFollowsTheSoundServer();
    void longTagsPlay_data();
    void longTagsPlay();

private:
    SoundRecording recording;
};

void ListenPlayerTest::initTestCase()
{
    const QByteArray server = qgetenv("LUMETRA_PULSE_SERVER");
    if (server.isEmpty())
        QSKIP("no sound server to listen to (scripts/test.sh starts one in LUMETRA_PULSE_SERVER)");
    qputenv("PULSE_SERVER", server);
    QVERIFY2(recording.start(), qPrintable(recording.error()));
    PipelineDevice::setAudioSink(QStringLiteral("pulsesink"));
}

void ListenPlayerTest::cleanupTestCase()
{
    recording.stop();
}

void ListenPlayerTest::playIsHeardAtOnce_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Before>("before");
    QTest::addColumn<double>("tone");
    QTest::newRow("opened") << audioTrack << Before::Opened << 1500.0;
    // Three steps of 400 ms: second 1.
    QTest::newRow("stepped") << videoTrack << Before::Stepped << 2600.0;
    // Seven steps and one back: 2400 ms, second 2.
    QTest::newRow("stepped back") << videoTrack << Before::SteppedBack << 2700.0;
    // AutoRewind takes it to the start.
    QTest::newRow("played to the end") << audioTrack << Before::PlayedToTheEnd << 1500.0;
    // Paused 1.3 s in: second 1.
    QTest::newRow("paused") << audioTrack << Before::Paused << 1600.0;
}

void ListenPlayerTest::playIsHeardAtOnce()
{
    QFETCH(QString, file);
    QFETCH(Before, before);
    QFETCH(double, tone);
    TMediaPlayer player(nullptr);
    player.FileName = stdText(file);
    player.Open();
    switch (before) {
    case Before::Opened:
        break;
    case Before::Stepped:
        for (int step = 0; step < 3; ++step)
            player.Step();
        break;
    case Before::SteppedBack:
        for (int step = 0; step < 7; ++step)
            player.Step();
        player.Back();
        break;
    case Before::PlayedToTheEnd:
        player.Play();
        QTRY_COMPARE_WITH_TIMEOUT(player.Mode(), TMPModes::mpStopped, 10000);
        QCOMPARE(player.Position(), player.Length());
        break;
    case Before::Paused:
        player.Play();
        QTest::qWait(1300);
        player.Pause();
        break;
    }
    QTest::qWait(standingMs);
    const SteadyTime click = steady_clock::now();
    if (before == Before::Paused)
        player.Pause();
    else
        player.Play();
    QCOMPARE(player.Error(), 0);
    recording.expectTone(click, tone, QStringLiteral("%1 Hz, after Play,").arg(tone));
    if (QTest::currentTestFailed())
        return;
    // What the bar shows follows: the position moves on from there.
    const int32_t at = player.Position();
    QTRY_VERIFY(player.Position() >= at + 300);
}

void ListenPlayerTest::volumeIsHeard_data()
{
    QTest::addColumn<double>("volume");
    QTest::newRow("half") << 0.5;
    QTest::newRow("a quarter") << 0.25;
    QTest::newRow("silence") << 0.0;
}

// A volume set while a track plays is heard at once, and the next file
// opened plays at it too.
void ListenPlayerTest::volumeIsHeard()
{
    QFETCH(double, volume);
    // Each level is read over 400 ms from when the sound must have
    // followed what changed it.
    constexpr auto span = 400ms;
    TMediaPlayer player(nullptr);
    player.FileName = stdText(audioTrack);
    player.Open();
    const SteadyTime started = steady_clock::now();
    player.Play();
    const std::optional<SteadyTime> heard = recording.expectTone(started, 1500, QStringLiteral("1500 Hz, after Play,"));
    if (QTest::currentTestFailed())
        return;
    const SteadyTime fullFrom = *heard + 100ms;
    recording.waitUntilRecorded(fullFrom + span);
    const SteadyTime changed = steady_clock::now();
    player.setVolume(volume);
    recording.waitUntilRecorded(changed + atOnce + span);
    player.FileName = stdText(QStringLiteral(LUMETRA_TONE_TRACKS "/Пісня Сонця.mp3"));
    player.Open();
    const SteadyTime reopened = steady_clock::now();
    player.Play();
    recording.waitUntilRecorded(reopened + atOnce + span);
    player.Close();

    const double full = recording.levelBetween(fullFrom, fullFrom + span);
    QVERIFY2(full > 1000, qPrintable(QStringLiteral("level %1 at full volume").arg(full)));
    const double set = recording.levelBetween(changed + atOnce, changed + atOnce + span);
    const double next = recording.levelBetween(reopened + atOnce, reopened + atOnce + span);
    qInfo("level %.0f at 1, %.0f at %.2f, %.0f in the next file", full, set, volume, next);
    for (const double level : {set, next})
        QVERIFY2(qAbs(level / full - volume) < 0.05,
                 qPrintable(QStringLiteral("heard at %1 of full, set %2").arg(level / full).arg(volume)));
}

// With no sink named, the player plays into the desktop's sound server when
// one answers. When none does and the machine has no sound device, the
// track still plays, silently and in real time, with no error, and no other
// kind of output was tried on the way (each stays loaded for good). A
// server that answers again is used from the next file opened.
void ListenPlayerTest::outputFollowsTheSoundServer()
{
    const QByteArray server = qgetenv("PULSE_SERVER");
    QTemporaryDir nowhere;
    QVERIFY(nowhere.isValid());
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(nowhere.filePath(QStringLiteral("native"))));
    PipelineDevice::setAudioSink(QString());
    auto restore = qScopeGuard([&] {
        qputenv("PULSE_SERVER", server);
        PipelineDevice::setAudioSink(QStringLiteral("pulsesink"));
    });

    TMediaPlayer player(nullptr);
    player.FileName = stdText(audioTrack);
    player.Open();
    QCOMPARE(player.Error(), 0);
    const SteadyTime silent = steady_clock::now();
    player.Play();
    QCOMPARE(player.Error(), 0);
    QTRY_VERIFY(player.Position() >= 500);
    QCOMPARE(player.Mode(), TMPModes::mpPlaying);
    QTRY_VERIFY(recording.recordedUntil() > silent + 1s);
    QVERIFY(!recording.firstToneAfter(silent, 1500, silent + 1s));
    const bool soundDevice = !QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcm*")}, QDir::System).isEmpty();
    if (!soundDevice) {
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray loaded = maps.readAll();
        for (const char *other : {"libgstjack", "libgstoss"})
            QVERIFY2(!loaded.contains(other), other);
    }
    player.Close();

    qputenv("PULSE_SERVER", server);
    player.Open();
    const SteadyTime click = steady_clock::now();
    player.Play();
    QCOMPARE(player.Error(), 0);
    recording.expectTone(click, 1500, QStringLiteral("1500 Hz, once the server answers, after Play,"));
    player.Close();
}

void ListenPlayerTest::longTagsPlay_data()
{
    // Track 0's tones under a title or an artist of that many bytes
    // (tests/listen/CMakeLists.txt).
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("bytes");
    const QList<std::pair<const char *, int>> sizes{
        {"10 KB", 10240}, {"70 KB", 71680}, {"130 KB", 133120}, {"1 MB", 1048576}};
    for (const char *field : {"title", "artist"})
        for (const auto &[size, bytes] : sizes)
            QTest::addRow("%s of %s", field, size) << QString::fromLatin1(field) << bytes;
}

// The tags travel to the sound server as the stream's name and properties.
// However long they are, the track plays as any other, and the server holds
// short properties that begin as the tag does.
void ListenPlayerTest::longTagsPlay()
{
    QFETCH(QString, field);
    QFETCH(int, bytes);
    TMediaPlayer player(nullptr);
    player.FileName = stdText(QStringLiteral(LUMETRA_LONG_TAG_TRACKS "/%1-%2.mp3").arg(field).arg(bytes));
    try {
        player.Open();
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QStringLiteral("Open failed: ") + qtText(exceptionMessage(e))));
    }
    const SteadyTime click = steady_clock::now();
    player.Play();
    QCOMPARE(player.Error(), 0);
    const std::optional<SteadyTime> heard = recording.expectTone(click, 1500, QStringLiteral("1500 Hz, after Play,"));
    if (QTest::currentTestFailed())
        return;

    const QMap<QString, QString> properties = streamProperties(QCoreApplication::applicationPid());
    QVERIFY2(!properties.isEmpty(), "the sound server holds no stream of ours");
    for (auto property = properties.cbegin(); property != properties.cend(); ++property)
        QVERIFY2(property.value().toUtf8().size() <= 1024,
                 qPrintable(QStringLiteral("%1 is %2 bytes long").arg(property.key()).arg(property.value().toUtf8().size())));
    const QString begins = field == QLatin1String("title") ? QStringLiteral("Пісня довга") : QStringLiteral("Гурт довгий");
    QVERIFY2(properties.value(QStringLiteral("media.") + field).startsWith(begins),
             qPrintable(properties.value(QStringLiteral("media.") + field)));
    // It plays on, as any other track: its second second is heard.
    QVERIFY2(recording.waitForTone(*heard + 500ms, 1600, *heard + 2s), "1600 Hz not heard in the second second");
    QCOMPARE(player.Error(), 0);
}

QTEST_MAIN(ListenPlayerTest)
#include "tst_listenplayer.moc"
