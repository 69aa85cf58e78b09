// Files that change under the running program: the playing file deleted,
// cut short or replaced, the track folder removed or renamed, the current
// directory removed. The program reports what it must (a failed Open the
// media text, a command without a device "No MCI device open", a playback
// error nowhere), keeps working, and never touches a file of the folder.
#include "support/folderstate.h"
#include "support/panelplaces.h"
#include "support/programfixture.h"

#include <QFile>
#include <QMessageBox>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString noDevice = QStringLiteral("No MCI device open.");

// The pointer as the user moves it: onto the bare panel first, which puts
// every glyph out, then onto a slot, which lights its glyph, then a click
// there, which the lit glyph takes.
using Slot = PanelSlot;

void clickSlot(Slot slot)
{
    static int nudge = 0;
    nudge = (nudge + 1) % 2;
    const auto at = [](QPoint inPanel) { return widgetOf(Form1->Panel1)->mapTo(widgetOf(Form1), inPanel); };
    QTest::mouseMove(widgetOf(Form1), at(PanelPlace::bare + QPoint(nudge, 0)));
    QTest::mouseMove(widgetOf(Form1), at(slotPlace(slot) + QPoint(nudge, 0)));
    QTest::mouseClick(widgetOf(Form1)->windowHandle(), Qt::LeftButton, {}, at(slotPlace(slot) + QPoint(nudge + 1, 0)));
}

// A click on the entry as the user makes it.
void clickEntry(const QString &name)
{
    TListBox *list = Form1->ListBox1;
    const QList<QListWidgetItem *> found = listWidgetOf(list)->findItems(name, Qt::MatchExactly);
    QVERIFY2(!found.isEmpty(), qPrintable(name));
    listWidgetOf(list)->scrollToItem(found.first());
    QTest::mouseClick(listWidgetOf(list)->viewport(), Qt::LeftButton, {},
                      listWidgetOf(list)->visualItemRect(found.first()).center());
}

// Through the info window and back: the main window's activation runs
// as the info window closes.
void visitInfoWindow()
{
    Form1->Image5Click(Form1->Image5);
    QTRY_VERIFY(widgetOf(Form2)->isActiveWindow());
    widgetOf(Form2)->close();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(30);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

// A check made in a helper ends the test there too.
#define CHECKED(call)                   \
    do {                                \
        call;                           \
        if (QTest::currentTestFailed()) \
            return;                     \
    } while (false)

class ChangingFilesTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void playingFileChanges_data();
    void playingFileChanges();
    void trackFolderGoes_data();
    void trackFolderGoes();
    void currentDirectoryRemoved();

private:
    void startPlaying(const QString &name);
    void expectGoodTrackPlays();

    std::unique_ptr<ProgramFixture> program;
    std::unique_ptr<ErrorBoxWatch> boxes;
};

void ChangingFilesTest::init()
{
    program = std::make_unique<ProgramFixture>();
    program->addTrack(QStringLiteral("playing.mp3"), QStringLiteral("tone-10s-320k.mp3"));
    program->addTrack(QStringLiteral("other.mp3"), QStringLiteral("tone-2s.mp3"));
}

void ChangingFilesTest::cleanup()
{
    boxes.reset();
    program.reset();
}

void ChangingFilesTest::startPlaying(const QString &name)
{
    program->start();
    boxes = std::make_unique<ErrorBoxWatch>();
    CHECKED(clickEntry(name));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QTRY_VERIFY(Form1->MediaPlayer1->Position() > 300);
    QVERIFY(boxes->texts().isEmpty());
}

// The other track, chosen in the list, plays and the bar follows it.
void ChangingFilesTest::expectGoodTrackPlays()
{
    const qsizetype seen = boxes->texts().size();
    CHECKED(clickEntry(QStringLiteral("other.mp3")));
    TMediaPlayer *player = Form1->MediaPlayer1;
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    QCOMPARE(asQString(player->FileName), QStringLiteral("../Lumetra/other.mp3"));
    QTRY_VERIFY(Form1->Gauge1->Progress() > 0 && Form1->Gauge1->Progress() < 50);
    QCOMPARE(boxes->texts().size(), seen);
}

enum class Change { Delete, TruncateToNothing, TruncateTo32K, OverwriteWithNoise, ReplaceByTrack,
                    ReplaceByText, ReplaceByFifo, ReplaceByFolder };
Q_DECLARE_METATYPE(Change)

void ChangingFilesTest::playingFileChanges_data()
{
    QTest::addColumn<Change>("change");
    // Whether the sound stops early: the reader finds less, or other bytes,
    // than it had before. A file deleted or replaced by another of the same
    // name is still the one the player holds, and plays on.
    QTest::addColumn<bool>("endsEarly");
    // What Stop (which opens the file again) shows; empty: it opens.
    QTest::addColumn<QString>("stopShows");
    QTest::newRow("deleted") << Change::Delete << false << "Resource not found.";
    QTest::newRow("truncated to nothing") << Change::TruncateToNothing << true << "Stream contains no data.";
    QTest::newRow("truncated to 32 KB") << Change::TruncateTo32K << true << "";
    QTest::newRow("overwritten with noise")
        << Change::OverwriteWithNoise << true << "Could not determine type of stream.";
    QTest::newRow("replaced by another track") << Change::ReplaceByTrack << false << "";
    QTest::newRow("replaced by text") << Change::ReplaceByText << false << "Could not determine type of stream.";
    QTest::newRow("replaced by a FIFO") << Change::ReplaceByFifo << false << "не є звичайним файлом.";
    QTest::newRow("replaced by a folder") << Change::ReplaceByFolder << false << "is a directory.";
}

void ChangingFilesTest::playingFileChanges()
{
    QFETCH(Change, change);
    QFETCH(bool, endsEarly);
    QFETCH(QString, stopShows);
    const QString path = program->trackDir() + QStringLiteral("/playing.mp3");
    const QString aside = program->trackDir() + QStringLiteral("/.new");
    CHECKED(startPlaying(QStringLiteral("playing.mp3")));
    TMediaPlayer *player = Form1->MediaPlayer1;

    switch (change) {
    case Change::Delete:
        QVERIFY(QFile::remove(path));
        break;
    case Change::TruncateToNothing:
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 0), 0);
        break;
    case Change::TruncateTo32K:
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), 32 * 1024), 0);
        break;
    case Change::OverwriteWithNoise: {
        // In place: the file the player reads from changes under it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QCOMPARE(file.write(noise(file.size())), file.size());
        break;
    }
    case Change::ReplaceByTrack:
        QVERIFY(QFile::copy(fixturePath(u"tone-3s.mp3"), aside));
        QCOMPARE(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
        break;
    case Change::ReplaceByText:
        CHECKED(writeFile(aside, "Not a song any more.\n"));
        QCOMPARE(::rename(QFile::encodeName(aside).constData(), QFile::encodeName(path).constData()), 0);
        break;
    case Change::ReplaceByFifo:
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Change::ReplaceByFolder:
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
        break;
    }
    const FolderState changed = folderState(program->trackDir());

    // Whatever playing makes of the change, the ticks show nothing.
    if (endsEarly) {
        // Once it reads again, the stream ends where the bytes do.
        QTRY_COMPARE_WITH_TIMEOUT(player->Mode(), TMPModes::mpStopped, 5000);
        QCOMPARE(player->Position(), player->Length());
        QTRY_COMPARE(Form1->Gauge1->Progress(), 100);
    } else {
        const int32_t at = player->Position();
        QTRY_VERIFY(player->Position() > at + 500);
        QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    }
    QVERIFY2(boxes->texts().isEmpty(), qPrintable(boxes->texts().join('\n')));
    QVERIFY(player->deviceOpen());

    clickSlot(Slot::Stop);
    if (stopShows.isEmpty()) {
        QVERIFY2(boxes->texts().isEmpty(), qPrintable(boxes->texts().join('\n')));
        QCOMPARE(player->Mode(), TMPModes::mpStopped);
        QCOMPARE(player->Position(), 0);
        if (change == Change::ReplaceByTrack)
            QVERIFY(qAbs(player->Length() - 3000) < 150);
        clickSlot(Slot::PlayPause);
        QCOMPARE(boxes->texts().size(), 0);
        QVERIFY(player->Mode() == TMPModes::mpPlaying || player->Position() == player->Length());
    } else {
        QCOMPARE(boxes->texts().size(), 1);
        QVERIFY2(boxes->texts().first().contains(stopShows), qPrintable(boxes->texts().first()));
        QVERIFY(!player->deviceOpen());
        // The failed Stop left the playing look: Pause lies in its slot.
        QVERIFY(isShown(Form1->Image27));
        clickSlot(Slot::PlayPause);
        QCOMPARE(boxes->texts().size(), 2);
        QCOMPARE(boxes->texts().last(), noDevice);
        // No device: ticks stay quiet.
        QTest::qWait(300);
        QCOMPARE(boxes->texts().size(), 2);
    }

    CHECKED(expectGoodTrackPlays());
    QCOMPARE(folderChanges(changed, folderState(program->trackDir())), QStringList());
}

enum class FolderChange { Removed, Renamed };
Q_DECLARE_METATYPE(FolderChange)

void ChangingFilesTest::trackFolderGoes_data()
{
    QTest::addColumn<FolderChange>("change");
    QTest::newRow("removed") << FolderChange::Removed;
    QTest::newRow("renamed") << FolderChange::Renamed;
}

void ChangingFilesTest::trackFolderGoes()
{
    QFETCH(FolderChange, change);
    const QString folder = program->trackDir();
    const QString renamed = folder + QStringLiteral(".old");
    CHECKED(startPlaying(QStringLiteral("playing.mp3")));
    TMediaPlayer *player = Form1->MediaPlayer1;
    const QStringList names = listed();
    const FolderState before = folderState(folder);

    if (change == FolderChange::Removed)
        program->removeTrackFolder();
    else
        QVERIFY(QDir().rename(folder, renamed));
    QVERIFY(!QFileInfo::exists(folder));

    // What is open plays on; the ticks show nothing.
    const int32_t at = player->Position();
    QTRY_VERIFY(player->Position() > at + 300);
    QVERIFY(boxes->texts().isEmpty());

    // Next opens the track again, and it is gone.
    clickSlot(Slot::Next);
    QCOMPARE(boxes->texts(), QStringList{QStringLiteral("Resource not found.")});
    QVERIFY(!player->deviceOpen());
    // Back from the info window, Play has no device; the list stays.
    CHECKED(visitInfoWindow());
    QTRY_COMPARE(boxes->texts().size(), 2);
    QCOMPARE(boxes->texts().last(), noDevice);
    QCOMPARE(listed(), names);
    QTest::qWait(300);
    QCOMPARE(boxes->texts().size(), 2);

    if (change == FolderChange::Removed) {
        QVERIFY(QDir().mkdir(folder));
        program->addTrack(QStringLiteral("playing.mp3"), QStringLiteral("tone-10s-320k.mp3"));
        program->addTrack(QStringLiteral("other.mp3"), QStringLiteral("tone-2s.mp3"));
    } else {
        QCOMPARE(folderChanges(before, folderState(renamed)), QStringList());
        QVERIFY(QDir().rename(renamed, folder));
    }
    const FolderState back = folderState(folder);
    CHECKED(expectGoodTrackPlays());
    QCOMPARE(folderChanges(back, folderState(folder)), QStringList());
}

// The current directory is removed while the program runs. The track
// folder is still "../Lumetra" seen from it, as the folder search sees it:
// the list and the player must agree on which files those are.
void ChangingFilesTest::currentDirectoryRemoved()
{
    CHECKED(startPlaying(QStringLiteral("playing.mp3")));
    const FolderState before = folderState(program->trackDir());
    QCOMPARE(::rmdir(QFile::encodeName(program->playerDir()).constData()), 0);

    QTest::qWait(300);
    QVERIFY(boxes->texts().isEmpty());
    CHECKED(expectGoodTrackPlays());
    QVERIFY2(boxes->texts().isEmpty(), qPrintable(boxes->texts().join('\n')));
    QCOMPARE(folderChanges(before, folderState(program->trackDir())), QStringList());

    // A track added now is listed at the next activation, and plays.
    program->addTrack(QStringLiteral("new.mp3"), QStringLiteral("tone-3s.mp3"));
    const FolderState withNew = folderState(program->trackDir());
    CHECKED(visitInfoWindow());
    QTRY_COMPARE(listed(), (QStringList{"other.mp3", "playing.mp3", "new.mp3"}));
    CHECKED(clickEntry(QStringLiteral("new.mp3")));
    QVERIFY2(boxes->texts().isEmpty(), qPrintable(boxes->texts().join('\n')));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QVERIFY(qAbs(Form1->MediaPlayer1->Length() - 3000) < 150);
    QCOMPARE(folderChanges(withNew, folderState(program->trackDir())), QStringList());
}

QTEST_MAIN(ChangingFilesTest)
#include "tst_changingfiles.moc"
