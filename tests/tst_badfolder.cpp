// A track folder full of what should not be there: broken, strange or
// hostile entries. Choosing any of them in the list either plays it or
// shows one error box with a clear text, quickly; the program goes on
// working afterwards, and the folder is left exactly as it was.
#include "support/folderstate.h"
#include "support/programfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTest>

#include <ftw.h>

namespace {

enum class Outcome { Plays, ErrorBox };

// Longest time from the choice to the sound or the error box: far above
// the working case (docs/timed-checks.md), and below what reading a whole
// 4 GB file, or waiting for the slow medium's 20 s, would take.
constexpr qint64 ChoiceBoundMs = 2000;

// A click on the entry as the user makes it: scrolled into view, then
// pressed where it is drawn.
void clickEntry(const QString &name)
{
    TListBox *list = Form1->ListBox1;
    const QList<QListWidgetItem *> found = listWidgetOf(list)->findItems(name, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(QStringLiteral("%1 listed %2 times").arg(name).arg(found.size())));
    listWidgetOf(list)->scrollToItem(found.first());
    const QRect place = listWidgetOf(list)->visualItemRect(found.first());
    QVERIFY(listWidgetOf(list)->viewport()->rect().contains(place.center()));
    QTest::mouseClick(listWidgetOf(list)->viewport(), Qt::LeftButton, {}, place.center());
}

// QTemporaryDir cannot remove a name that is not valid UTF-8.
void removeTree(const QString &path)
{
    nftw(
        QFile::encodeName(path).constData(),
        [](const char *entry, const struct stat *, int, FTW *) { return ::remove(entry) == 0 ? 0 : -1; }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Points of the Play/Pause slot in the control panel, a pixel apart: a
// second move to the same point would deliver nothing.
QPoint playPauseSlot(int nudge)
{
    return widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), QPoint(145 + nudge, 49));
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class BadFolderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void choosingAnEntry_data();
    void choosingAnEntry();
    void walkingTheListWithArrowKeys();

private:
    void expectProgramWorks();

    QTemporaryDir corpusRoot_;
    QString corpus_;
    FolderState corpusAtStart_;
    std::unique_ptr<ProgramFixture> program;
};

void BadFolderTest::initTestCase()
{
    QVERIFY(corpusRoot_.isValid());
    corpus_ = corpusRoot_.filePath(QStringLiteral("Lumetra"));
    QProcess maker;
    maker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    maker.start(QStringLiteral("sh"), {QStringLiteral(LUMETRA_SOURCE_DIR "/tests/corpus/make-corpus.sh"), corpus_});
    QVERIFY(maker.waitForFinished(120000));
    QCOMPARE(maker.exitStatus(), QProcess::NormalExit);
    QCOMPARE(maker.exitCode(), 0);
    corpusAtStart_ = folderState(corpus_);
    QVERIFY(corpusAtStart_.size() > 20);
}

// Each case gets a fresh program whose track folder is the corpus.
void BadFolderTest::init()
{
    program = std::make_unique<ProgramFixture>();
    program->removeTrackFolder();
    QVERIFY(QFile::link(corpus_, program->trackDir()));
}

void BadFolderTest::cleanup()
{
    program.reset();
    // Nothing in the folder was written to, moved or deleted.
    QCOMPARE(folderChanges(corpusAtStart_, folderState(corpus_)), QStringList());
}

void BadFolderTest::cleanupTestCase()
{
    // The sparse giant must never have been filled in.
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(corpus_ + QStringLiteral("/sparse-4g.mp3")).constData(), &info), 0);
    QVERIFY(info.st_blocks * 512 < 1024 * 1024);
    removeTree(corpus_);
}

namespace {

// Every entry of the corpus and what choosing it must do.
struct Entry {
    const char *row;
    QString name;
    Outcome outcome;
    QString text;  // a part of the box's text
    // Length of the sound the file was made from, as Open must find it; 0
    // where it cannot know it: a file cut short, or a VBR file without a
    // header (the parser tells its length only after a while of playing).
    int lengthMs;
};

const QList<Entry> &corpusEntries()
{
    const auto plays = [](const char *row, const QString &name, int lengthMs) {
        return Entry{row, name, Outcome::Plays, QString(), lengthMs};
    };
    const auto fails = [](const char *row, const QString &name, const QString &text) {
        return Entry{row, name, Outcome::ErrorBox, text, 0};
    };
    static const QList<Entry> entries{
        plays("good track", "good.mp3", 3000),
        fails("0-byte file", "empty.mp3", "Stream contains no data."),
        fails("text named .mp3", "text.mp3", "Could not determine type of stream."),
        plays("cut after 1 KB", "cut-after-1k.mp3", 0),
        plays("cut inside a frame", "cut-mid-frame.mp3", 0),
        plays("run of noise inside", "random-run-inside.mp3", 1000),
        fails("10 MB of noise", "random-10mb.mp3", "Could not determine type of stream."),
        plays("WAV named .mp3", "wav-inside.mp3", 1000),
        plays("Ogg named .mp3", "ogg-inside.mp3", 1000),
        plays("FLAC named .mp3", "flac-inside.mp3", 1000),
        fails("folder", "x.mp3", "/x.mp3\" is a directory."),
        fails("FIFO", "fifo.mp3", "/fifo.mp3» не є звичайним файлом."),
        fails("link to /dev/zero", "z.mp3", "/z.mp3» не є звичайним файлом."),
        fails("dangling link", "dangling.mp3", "Resource not found."),
        fails("link loop", "loop-a.mp3", "Could not open file"),
        fails("link loop, other end", "loop-b.mp3", "Could not open file"),
        plays("name not valid UTF-8", QStringLiteral("latin1-caf") + QChar(0xDCE9) + QStringLiteral(".mp3"), 1000),
        plays("255-byte name", QStringLiteral("long-") + QString(246, QLatin1Char('0')) + QStringLiteral(".mp3"), 1000),
        plays("newline in the name", "new\nline.mp3", 1000),
        plays("quotes in the name", "quotes \"double\" 'single'.mp3", 1000),
        plays("backslash in the name", "back\\slash.mp3", 1000),
        plays("leading dash", "-dash.mp3", 1000),
        plays("Cyrillic name", QStringLiteral("Пісня.mp3"), 1000),
        plays("URI characters in the name", "100% #1 why?.mp3", 1000),
        plays("nothing before .mp3", ".mp3", 1000),
        fails("sparse 4 GB of zeros", "sparse-4g.mp3", "Could not determine type of stream."),
        plays("1 MB ID3 tag", "id3-1mb.mp3", 1000),
        plays("1 MB ID3 tag, no length header", "id3-1mb-no-header.mp3", 1000),
        plays("VBR without a length header", "vbr-no-header.mp3", 0),
    };
    return entries;
}

} // namespace

void BadFolderTest::choosingAnEntry_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lengthMs");
    for (const Entry &entry : corpusEntries())
        QTest::newRow(entry.row) << entry.name << entry.outcome << entry.text << entry.lengthMs;
}

void BadFolderTest::choosingAnEntry()
{
    QFETCH(QString, entry);
    QFETCH(Outcome, outcome);
    QFETCH(QString, text);
    QFETCH(int, lengthMs);
    program->start();
    ErrorBoxWatch watch;

    watch.restartClock();
    clickEntry(entry);
    if (QTest::currentTestFailed())
        return;
    const qint64 returnedMs = watch.elapsed();
    TMediaPlayer *player = Form1->MediaPlayer1;
    QCOMPARE(asQString(Form1->Label1->Caption()), entry);
    QCOMPARE(asQString(player->FileName), QStringLiteral("../Lumetra/") + entry);
    if (outcome == Outcome::Plays) {
        QVERIFY2(watch.boxes().isEmpty(), qPrintable(watch.boxes().value(0).text));
        qInfo("the choice returned, playing, %lld ms after the click", returnedMs);
        QVERIFY2(returnedMs <= ChoiceBoundMs, qPrintable(QStringLiteral("%1 ms").arg(returnedMs)));
        QVERIFY(player->deviceOpen());
        // The length that Open found (the step size is made from it), near
        // enough for the bar; encoders add a little silence.
        const int32_t openedLength = player->stepSizeForTests() * 10;
        QVERIFY2(lengthMs == 0 || (openedLength >= lengthMs * 9 / 10 && openedLength <= lengthMs * 6 / 5),
                 qPrintable(QStringLiteral("length %1 ms").arg(openedLength)));
        // A short or damaged file may already be at its end.
        QVERIFY(player->Mode() == TMPModes::mpPlaying || player->Position() == player->Length());
        QTRY_VERIFY(player->Position() > 0);
    } else {
        QCOMPARE(watch.boxes().size(), 1);
        const ErrorBoxWatch::Box box = watch.boxes().first();
        QVERIFY2(box.text.contains(text), qPrintable(box.text));
        qInfo("the box %lld ms after the choice", box.afterMs);
        QVERIFY2(box.afterMs <= ChoiceBoundMs, qPrintable(QStringLiteral("%1 ms").arg(box.afterMs)));
        // The box belongs to the main window and stands over it.
        QCOMPARE(box.owner, QStringLiteral("Form1"));
        QVERIFY(!player->deviceOpen());
    }
    QVERIFY(isShown(Form1->Image5));
    QVERIFY(isShown(Form1->Image27));

    // Ticks of the progress timer, through the damaged part of a playing
    // file, add no box.
    const qsizetype boxes = watch.boxes().size();
    QTest::qWait(outcome == Outcome::Plays ? 700 : 300);
    QCOMPARE(watch.boxes().size(), boxes);

    expectProgramWorks();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(watch.boxes().size(), boxes);
}

// Down from the top through the whole list, as a user scans it: each
// entry plays or shows its one box, in turn, and every entry is listed.
void BadFolderTest::walkingTheListWithArrowKeys()
{
    program->start();
    ErrorBoxWatch watch;
    QMap<QString, const Entry *> expected;
    for (const Entry &entry : corpusEntries())
        expected.insert(entry.name, &entry);
    TListBox *list = Form1->ListBox1;
    QStringList names;
    for (int i = 0; i < list->Count(); ++i)
        names << asQString(list->itemText(i));
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()), QSet<QString>(expected.keyBegin(), expected.keyEnd()));

    for (const QString &name : names) {
        const qsizetype boxes = watch.boxes().size();
        sendKey(widgetOf(list), Qt::Key_Down);
        QCOMPARE(asQString(Form1->Label1->Caption()), name);
        const Entry &entry = *expected.value(name);
        if (entry.outcome == Outcome::Plays) {
            QVERIFY2(watch.boxes().size() == boxes, entry.row);
            QVERIFY2(Form1->MediaPlayer1->deviceOpen(), entry.row);
        } else {
            QVERIFY2(watch.boxes().size() == boxes + 1, entry.row);
            QVERIFY2(watch.boxes().last().text.contains(entry.text), qPrintable(watch.boxes().last().text));
            QVERIFY2(!Form1->MediaPlayer1->deviceOpen(), entry.row);
        }
    }
    const qsizetype boxes = watch.boxes().size();
    expectProgramWorks();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(watch.boxes().size(), boxes);
}

// A good track chosen by typing its name plays, the bar follows it, and
// hover and the transport commands answer the pointer.
void BadFolderTest::expectProgramWorks()
{
    TMediaPlayer *player = Form1->MediaPlayer1;
    for (const QChar letter : QStringLiteral("good"))
        sendKey(widgetOf(Form1->ListBox1), Qt::Key_unknown, QString(letter));
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("good.mp3"));
    QVERIFY(player->deviceOpen());
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    QVERIFY(qAbs(player->Length() - 3000) < 100);
    QTRY_VERIFY(Form1->Gauge1->Progress() > 0 && Form1->Gauge1->Progress() < 50);

    // Pause: the hot zone lights its glyph, a click on the glyph halts.
    QTest::mouseMove(widgetOf(Form1), playPauseSlot(0));
    QVERIFY(isShown(Form1->Image28));
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, playPauseSlot(1));
    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    QVERIFY(isShown(Form1->Image29) && isShown(Form1->Image19) && !isShown(Form1->Image27));
    const int32_t halted = player->Position();
    QTest::qWait(150);
    QCOMPARE(player->Position(), halted);

    // Play: on from where it halted.
    QTest::mouseMove(widgetOf(Form1), playPauseSlot(2));
    QVERIFY(isShown(Form1->Image20));
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, playPauseSlot(3));
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    QVERIFY(isShown(Form1->Image5) && isShown(Form1->Image27));
    QTRY_VERIFY(player->Position() > halted);
}

QTEST_MAIN(BadFolderTest)
#include "tst_badfolder.moc"
