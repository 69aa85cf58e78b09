// An opening begun ahead on its own thread must end exactly as an open of
// its own would (the same success, length, error code and text, no hang),
// must really be taken over by the open of the same file, and must be
// dropped by any other open.

#include "support/testbasics.h"
#include "linux/media/gstdevice.h"
#include "linux/system/filenames.h"

#include <QtTest>

#include <clocale>
#include <sys/stat.h>

namespace {

struct Outcome {
    bool opened = false;
    int code = 0;
    QString text;
    int32_t length = 0;
    int videoStreams = 0;
};

Outcome outcomeOf(MediaDevice &device, const QString &path)
{
    Outcome outcome;
    outcome.opened = device.open(stdText(path), {});
    outcome.code = device.lastError().code;
    outcome.text = qtText(device.lastError().text);
    outcome.length = device.durationMs();
    outcome.videoStreams = device.videoStreams();
    return outcome;
}

const char *const fakeSink = "fakesink sync=true";

// Whether this process holds the file open, as the kernel lists it.
bool heldOpenHere(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo &fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            return true;
    return false;
}

} // namespace

class TestBeginOpening : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void outcomeIsThatOfAnOpenAlone_data();
    void outcomeIsThatOfAnOpenAlone();
    void theOpenTakesTheBegunPipelineOver();
    void anythingElseDropsIt_data();
    void anythingElseDropsIt();
    void untakenOpeningGoesWithItsHandle();

private:
    QTemporaryDir dir;
};

void TestBeginOpening::initTestCase()
{
    setlocale(LC_MESSAGES, "C");
    QVERIFY(dir.isValid());
    PipelineDevice::setOpenTimeout(std::chrono::milliseconds(5000));
}

void TestBeginOpening::init()
{
    PipelineDevice::setAudioSink(QString::fromLatin1(fakeSink));
}

void TestBeginOpening::outcomeIsThatOfAnOpenAlone_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");

    const QString text = dir.filePath(QStringLiteral("notes.mp3"));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("these are no sounds\n");
    notes.close();
    const QString fifo = dir.filePath(QStringLiteral("pipe.mp3"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QTest::newRow("WAV") << fixturePath(u"tone-1500ms.wav") << true;
    QTest::newRow("MP3 with a header") << fixturePath(u"tone-1s.mp3") << true;
    QTest::newRow("MP3 whose length is estimated") << fixturePath(u"bare-2s.mp3") << true;
    QTest::newRow("file with pictures") << fixturePath(u"video-1s.mp3") << true;
    QTest::newRow("missing file") << dir.filePath(QStringLiteral("gone.wav")) << false;
    QTest::newRow("text named .mp3") << text << false;
    QTest::newRow("folder") << dir.path() << false;
    QTest::newRow("FIFO") << fifo << false;
}

void TestBeginOpening::outcomeIsThatOfAnOpenAlone()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);

    PipelineDevice alone;
    const Outcome expected = outcomeOf(alone, path);
    QCOMPARE(expected.opened, opens);

    const auto opening = PipelineDevice::openAhead(path);
    PipelineDevice device;
    const Outcome outcome = outcomeOf(device, path);
    QCOMPARE(outcome.opened, expected.opened);
    QCOMPARE(outcome.code, expected.code);
    QCOMPARE(outcome.text, expected.text);
    QCOMPARE(outcome.length, expected.length);
    QCOMPARE(outcome.videoStreams, expected.videoStreams);
    if (!opens)
        return;
    QCOMPARE(device.positionMs(), 0);
    device.play();
    QCOMPARE(device.lastError().code, 0);
    QTRY_VERIFY(device.positionMs() > 0);
    QCOMPARE(device.state(), MediaState::Playing);
}

// Once begun, the file is open: the name may go, and the open of that
// name still finds the sound the opening began with.
void TestBeginOpening::theOpenTakesTheBegunPipelineOver()
{
    const QString path = dir.filePath(QStringLiteral("taken.wav"));
    QVERIFY(QFile::copy(fixturePath(u"tone-1500ms.wav"), path));
    const auto opening = PipelineDevice::openAhead(path);
    QTRY_VERIFY(heldOpenHere(path));
    QVERIFY(QFile::remove(path));

    PipelineDevice device;
    QVERIFY2(device.open(stdText(path), {}), qPrintable(qtText(device.lastError().text)));
    QCOMPARE(device.durationMs(), 1500);
    device.play();
    QTRY_COMPARE_WITH_TIMEOUT(device.state(), MediaState::Stopped, 5000);
    QCOMPARE(device.positionMs(), 1500);

    // Taken once: a second open of the name opens it afresh.
    PipelineDevice again;
    QVERIFY(!again.open(stdText(path), {}));
}

void TestBeginOpening::anythingElseDropsIt_data()
{
    QTest::addColumn<bool>("otherFile");
    QTest::addColumn<QString>("sink");
    QTest::newRow("another file") << true << QString::fromLatin1(fakeSink);
    QTest::newRow("the same file into another sink") << false << QStringLiteral("fakesink sync=false");
}

// An open of anything but what was begun opens on its own, and the begun
// pipeline is not kept for later: the begun file's name, gone meanwhile,
// then fails to open.
void TestBeginOpening::anythingElseDropsIt()
{
    QFETCH(bool, otherFile);
    QFETCH(QString, sink);

    const QString other = fixturePath(u"tone-1s.mp3");
    PipelineDevice alone;
    QVERIFY(alone.open(stdText(other), {}));
    const QString path = dir.filePath(QStringLiteral("dropped %1.wav").arg(QLatin1String(QTest::currentDataTag())));
    QVERIFY(QFile::copy(fixturePath(u"tone-1500ms.wav"), path));
    const auto opening = PipelineDevice::openAhead(path);
    QTRY_VERIFY(heldOpenHere(path));
    PipelineDevice::setAudioSink(sink);
    PipelineDevice device;
    if (otherFile) {
        QVERIFY(device.open(stdText(other), {}));
        QCOMPARE(device.durationMs(), alone.durationMs());
        QVERIFY(QFile::remove(path));
        QVERIFY(!device.open(stdText(path), {}));
    } else {
        QVERIFY(QFile::remove(path));
        QVERIFY(!device.open(stdText(path), {}));
    }
    QVERIFY(device.lastError().code != 0);
}

// Nothing opens the begun file: the handle stops the thread and drops the
// pipeline, and opens after it are on their own.
void TestBeginOpening::untakenOpeningGoesWithItsHandle()
{
    const QString path = dir.filePath(QStringLiteral("untaken.wav"));
    QVERIFY(QFile::copy(fixturePath(u"tone-1500ms.wav"), path));
    auto opening = PipelineDevice::openAhead(path);
    QTRY_VERIFY(heldOpenHere(path));
    opening.reset();
    QVERIFY(!heldOpenHere(path));
    QVERIFY(QFile::remove(path));
    PipelineDevice device;
    QVERIFY(!device.open(stdText(path), {}));
    QVERIFY(device.open(stdText(fixturePath(u"tone-1s.mp3")), {}));
}

QTEST_GUILESS_MAIN(TestBeginOpening)
#include "tst_beginopening.moc"
