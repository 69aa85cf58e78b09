// The track list: filling it from ../Lumetra/ on activation, choosing by
// mouse and keyboard, search by typing, and the player's button bar keys.
#include "support/programfixture.h"
#include "playback/startupsound.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the whole program window against a folder of test tracks and checks what the list, the
// track label, the pictures and the media player show after mouse clicks and keys. A test puts its
// files in place through the fixture, calls start() and then works on the widgets of Form1, so the
// first filling of the list finds those files. Where an error box may come, closeNextBox is called
// before the step that could raise it, and the record it returns is read afterwards. Most checks
// compare the list's choice with the label and with the player's FileName and Mode, as one choice
// has to change them together.
void typeText(QWidget *widget, const QString &text)
{
    // Sent with no particular key code, so only the text of each key tells what was typed. Letters
    // outside Latin go the same way.
    for (QChar c : text)
        sendKey(widget, Qt::Key_unknown, QString(c));
}

} // namespace

class TrackListTest : public QObject {
    Q_OBJECT
private slots:
    // Each test, and each row of a test with data, gets its own program and folder, so no choice,
    // file or playing track carries over.
    void init() { program = std::make_unique<ProgramFixture>(); }
    void cleanup() { program.reset(); }

    void listsEveryKindOfEntryInNameOrder();
    void missingFolderIsNoError();
    void returnFromInfoWindowAddsOnlyNewNames();
    void mouseChoicePlaysTrackWithPlayingLook();
    void choiceThatCannotOpenShowsMediaText();
    void namesInErrorBoxShowAsWritten_data();
    void namesInErrorBoxShowAsWritten();
    void onlyTheLeftButtonChooses_data();
    void onlyTheLeftButtonChooses();
    void searchByTyping_data();
    void searchByTyping();
    void backspaceInEmptyListDoesNothing();
    void arrowKeysPlayEachEntryTheyPass();
    void buttonBarKeys();
    void namesAsTheFileSystemHoldsThemPlay();

private:
    std::unique_ptr<ProgramFixture> program;
};

// Entries go by name alone: the ending .mp3 counts in any letter case, while notes.txt and
// x.mp3.bak stay out. The order ignores case, so A.MP3 comes before b.mp3, with the leading dot
// first and the Cyrillic name last.
void TrackListTest::listsEveryKindOfEntryInNameOrder()
{
    program->addTrack(QStringLiteral("b.mp3"));
    program->addTrack(QStringLiteral("A.MP3"));
    program->addTrack(QStringLiteral("c.Mp3"));
    program->addTrack(QStringLiteral(".hidden.mp3"));
    program->addTrack(QStringLiteral("Ґанок \"2\".mp3"));
    program->addTrack(QStringLiteral("notes.txt"));
    program->addTrack(QStringLiteral("x.mp3.bak"));
    // A folder, a link and a link to nothing are all listed, because whether an entry can be
    // played is found out only when it is chosen.
    QDir(program->trackDir()).mkdir(QStringLiteral("folder.mp3"));
    QVERIFY(QFile::link(QStringLiteral("b.mp3"), program->trackDir() + QStringLiteral("/link.mp3")));
    QVERIFY(QFile::link(QStringLiteral("gone"), program->trackDir() + QStringLiteral("/dangling.mp3")));
    program->start();
    QCOMPARE(listed(), (QStringList{".hidden.mp3", "A.MP3", "b.mp3", "c.Mp3", "dangling.mp3",
                                    "folder.mp3", "link.mp3", "Ґанок \"2\".mp3"}));
    // Nothing is chosen at the start, but the list has the focus, so the first key pressed already
    // acts on it.
    QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
    QVERIFY(widgetOf(Form1->ListBox1)->hasFocus());
}

void TrackListTest::missingFolderIsNoError()
{
    program->removeTrackFolder();
    // Set up before start(), so that a box raised while the program starts would be noticed.
    auto seen = closeNextBox();
    program->start();
    QCOMPARE(Form1->ListBox1->Count(), 0);
    // Leaves time for a box that would come only after start() has returned.
    QTest::qWait(50);
    QVERIFY(!seen->shown);
    // The start-up sound plays all the same.
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
}

// Two returns with an unchanged folder must not double any name. After that a new file goes to the
// end, although a-new.mp3 would sort first, so the entry chosen at index 1 is still two.mp3.
void TrackListTest::returnFromInfoWindowAddsOnlyNewNames()
{
    program->addTrack(QStringLiteral("one.mp3"));
    program->addTrack(QStringLiteral("two.mp3"));
    program->start();
    Form1->ListBox1->setItemIndex(1);
    for (int round = 0; round < 2; ++round) {
        Form1->Image5Click(Form1->Image5);
        // Each window must really become active before the next step, since the list is filled on
        // activation.
        QTRY_VERIFY(widgetOf(Form2)->isActiveWindow());
        widgetOf(Form2)->close();
        QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
    }
    QCOMPARE(listed(), (QStringList{"one.mp3", "two.mp3"}));
    program->addTrack(QStringLiteral("a-new.mp3"));
    Form1->Image5Click(Form1->Image5);
    QTRY_VERIFY(widgetOf(Form2)->isActiveWindow());
    widgetOf(Form2)->close();
    // The new name arrives with the activation after the close, hence the wait instead of a plain
    // comparison.
    QTRY_COMPARE(listed(), (QStringList{"one.mp3", "two.mp3", "a-new.mp3"}));
    QCOMPARE(Form1->ListBox1->ItemIndex(), 1);
}

void TrackListTest::mouseChoicePlaysTrackWithPlayingLook()
{
    program->addTrack(QStringLiteral("first.mp3"));
    // A three-second sound lets the length check below, 3000 ms give or take 100, confirm what was
    // opened.
    program->addTrack(QStringLiteral("second.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    TListBox *list = Form1->ListBox1;
    // An item's rectangle is in the coordinates of the viewport, so the click has to go to the
    // viewport and not to the list widget.
    const QRect second = listWidgetOf(list)->visualItemRect(listWidgetOf(list)->item(1));
    QTest::mouseClick(listWidgetOf(list)->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(list->ItemIndex(), 1);
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("second.mp3"));
    QCOMPARE(asQString(Form1->MediaPlayer1->FileName), QStringLiteral("../Lumetra/second.mp3"));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QVERIFY(qAbs(Form1->MediaPlayer1->Length() - 3000) < 100);
    // The elements are of different classes, and the casts bring them to the one base type the
    // list needs. A failure names the element that wasn't shown.
    for (TControl *element : {static_cast<TControl *>(Form1->Image17), static_cast<TControl *>(Form1->Image27),
                             static_cast<TControl *>(Form1->Image21), static_cast<TControl *>(Form1->Image23),
                             static_cast<TControl *>(Form1->Label2), static_cast<TControl *>(Form1->Image5)})
        QVERIFY2(isShown(element), element->Name.c_str());
    QVERIFY(!isShown(Form1->Image29));
    QVERIFY(!isShown(Form1->Image19));
    // A click on the entry already chosen starts it again.
    QTRY_VERIFY(Form1->MediaPlayer1->Position() > 300);
    QTest::mouseClick(listWidgetOf(list)->viewport(), Qt::LeftButton, {}, second.center());
    // The position was past 300 before the click, so a smaller one shows a restart from the
    // beginning.
    QVERIFY(Form1->MediaPlayer1->Position() < 300);
}

// The folder's name ends in .mp3 and sorts first, so the first Down chooses an entry that can't be
// played and the second one that can.
void TrackListTest::choiceThatCannotOpenShowsMediaText()
{
    QDir(program->trackDir()).mkdir(QStringLiteral("a-folder.mp3"));
    program->addTrack(QStringLiteral("b-good.mp3"));
    program->start();
    auto seen = closeNextBox();
    widgetOf(Form1->ListBox1)->setFocus();
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Down);
    QVERIFY(seen->shown);
    QVERIFY2(seen->text.contains(QStringLiteral("directory")), qPrintable(seen->text));
    QVERIFY(!Form1->MediaPlayer1->deviceOpen());
    // The label and the playing look follow the choice even though the open failed and no device
    // is left open.
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("a-folder.mp3"));
    QVERIFY(isShown(Form1->Image27));
    // The next playable choice plays again.
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Down);
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("b-good.mp3"));
}

// Three names with markup or entities, each as a folder and as a FIFO, give six rows. If the box
// read its text as markup, "Tom &amp; Jerry.mp3" would show as "Tom & Jerry.mp3".
void TrackListTest::namesInErrorBoxShowAsWritten_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    for (const char *name : {"<b>BOLD <font color=red>x.mp3", "Tom &amp; Jerry.mp3", "&lt;i&gt;.mp3"}) {
        QTest::addRow("folder %s", name) << QString::fromUtf8(name) << false;
        QTest::addRow("FIFO %s", name) << QString::fromUtf8(name) << true;
    }
}

// The folder's text comes from GStreamer, the FIFO's from the program;
// both name the entry, which shows exactly as it stands in the list.
void TrackListTest::namesInErrorBoxShowAsWritten()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    const QString path = program->trackDir() + QLatin1Char('/') + name;
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The text
    // expected below shows that the program turns the entry down as not being a regular file.
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        QVERIFY(QDir().mkdir(path));
    program->start();
    auto seen = closeNextBox();
    // The entry is the only one in the list, so a single Down chooses it.
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Down);
    QVERIFY(seen->shown);
    // What the box displays in its format must equal the text it was given, so no tag or entity
    // was interpreted.
    QCOMPARE(shownText(seen->text, seen->format), seen->text);
    // The program's own sentence is compared whole. Of GStreamer's only the name is checked,
    // between the last slash of the path and the closing quote.
    if (fifo)
        QCOMPARE(seen->text, QStringLiteral("«../Lumetra/%1» не є звичайним файлом.").arg(name));
    else
        QVERIFY2(seen->text.contains(QLatin1Char('/') + name + QLatin1Char('"')), qPrintable(seen->text));
}

// After the left button c.mp3 is chosen, and Down stays there because it is the last entry. The
// other buttons leave a.mp3 chosen, and the step to b.mp3 proves that the list's current entry
// hadn't quietly moved to c.mp3.
void TrackListTest::onlyTheLeftButtonChooses_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    // The entry chosen after a click on c.mp3, and after a Down key then.
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("afterDown");
    QTest::newRow("left") << Qt::LeftButton << "c.mp3" << "c.mp3";
    QTest::newRow("right") << Qt::RightButton << "a.mp3" << "b.mp3";
    QTest::newRow("middle") << Qt::MiddleButton << "a.mp3" << "b.mp3";
}

// The highlighted entry, the track label and what plays always agree.
void TrackListTest::onlyTheLeftButtonChooses()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, chosen);
    QFETCH(QString, afterDown);
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        program->addTrack(QString::fromLatin1(name));
    program->start();
    TListBox *list = Form1->ListBox1;
    QListWidget *entries = listWidgetOf(list);
    // A left click on a.mp3 first gives a known choice that the button under test could change.
    QTest::mouseClick(entries->viewport(), Qt::LeftButton, {}, entries->visualItemRect(entries->item(0)).center());
    QTest::mouseClick(entries->viewport(), button, {}, entries->visualItemRect(entries->item(2)).center());
    // Ties the list's index, its single highlighted item, the label and the player's file to one
    // name. It is used both after the click and after the key.
    const auto agree = [&](const QString &name) {
        QCOMPARE(asQString(list->itemText(list->ItemIndex())), name);
        QCOMPARE(listWidgetOf(list)->selectedItems().size(), 1);
        QCOMPARE(asQString(Form1->Label1->Caption()), name);
        QCOMPARE(asQString(Form1->MediaPlayer1->FileName), QStringLiteral("../Lumetra/") + name);
    };
    agree(chosen);
    sendKey(widgetOf(list), Qt::Key_Down);
    agree(afterDown);
}

// The indexes follow the sorted list: alpha 0, beta 1, bravo 2, Charlie 3, Дніпро 4. The clicks
// column counts how often OnClick is raised, which happens for each key that finds an entry.
void TrackListTest::searchByTyping_data()
{
    QTest::addColumn<QStringList>("keys"); // "" = Backspace, "~" = wait 600 ms
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("clicks");
    QTest::newRow("one letter") << QStringList{"b"} << 1 << 1;
    // "b" finds beta and "br" then finds bravo, which makes two choices.
    QTest::newRow("letters typed together") << QStringList{"b", "r"} << 2 << 2;
    // The wait ends the first search, so "c" alone finds Charlie. Typed together, "bc" would match
    // nothing.
    QTest::newRow("letters apart start anew") << QStringList{"b", "~", "c"} << 3 << 2;
    QTest::newRow("letter case ignored") << QStringList{"C", "H"} << 3 << 2;
    // "bx" matches nothing, so the choice stays on beta and OnClick isn't raised a second time.
    QTest::newRow("no match keeps the choice") << QStringList{"b", "x"} << 1 << 1;
    // "be" finds beta again. The index doesn't change, but OnClick is raised all the same.
    QTest::newRow("same entry again raises again") << QStringList{"b", "e"} << 1 << 2;
    QTest::newRow("backspace first selects the first") << QStringList{""} << 0 << 1;
    // The choices go beta, bravo and, once the search is back to "b", beta again: three in all.
    QTest::newRow("backspace shortens the search") << QStringList{"b", "r", ""} << 1 << 3;
    // The small letter finds a name with a capital, so case is ignored for Cyrillic too.
    QTest::newRow("Cyrillic") << QStringList{"д"} << 4 << 1;
}

void TrackListTest::searchByTyping()
{
    QFETCH(QStringList, keys);
    QFETCH(int, selected);
    QFETCH(int, clicks);
    for (const char *name : {"alpha.mp3", "beta.mp3", "bravo.mp3", "Charlie.mp3", "Дніпро.mp3"})
        program->addTrack(QString::fromUtf8(name));
    program->start();
    int raised = 0;
    // The program's own handler is kept and called from the counting one, so a choice still
    // changes the label and plays the track, as the last checks require.
    TNotifyEvent choose = Form1->ListBox1->OnClick;
    Form1->ListBox1->OnClick = [&](TObject *sender) { ++raised; choose(sender); };
    for (const QString &key : keys) {
        // Waits a little longer than the time after which the search starts anew.
        if (key == QLatin1String("~"))
            QTest::qWait(TListBox::SearchResetMs + 100);
        else if (key.isEmpty())
            sendKey(widgetOf(Form1->ListBox1), Qt::Key_Backspace, QStringLiteral("\b"));
        else
            typeText(widgetOf(Form1->ListBox1), key);
    }
    QCOMPARE(Form1->ListBox1->ItemIndex(), selected);
    QCOMPARE(raised, clicks);
    QCOMPARE(asQString(Form1->Label1->Caption()), asQString(Form1->ListBox1->itemText(selected)));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
}

// Backspace with nothing typed would choose the first entry, but here there is none. No box may
// come, the label stays empty and the playing look doesn't appear.
void TrackListTest::backspaceInEmptyListDoesNothing()
{
    program->start();
    auto seen = closeNextBox();
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Backspace, QStringLiteral("\b"));
    QTest::qWait(30);
    QVERIFY(!seen->shown);
    QVERIFY(!isShown(Form1->Image17));
    QVERIFY(!isShown(Form1->Label2));
    QVERIFY(asQString(Form1->Label1->Caption()).isEmpty());
}

// Every key that moves the choice also opens and plays the new entry at once, without a confirming
// key. The first Down starts from no choice and reaches entry 0.
void TrackListTest::arrowKeysPlayEachEntryTheyPass()
{
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        program->addTrack(QString::fromLatin1(name));
    program->start();
    const QList<std::pair<Qt::Key, QString>> steps{
        {Qt::Key_Down, "a.mp3"}, {Qt::Key_Down, "b.mp3"}, {Qt::Key_End, "c.mp3"},
        {Qt::Key_Up, "b.mp3"}, {Qt::Key_Home, "a.mp3"},
        // One column: sideways is along it.
        {Qt::Key_Right, "b.mp3"}, {Qt::Key_Right, "c.mp3"}, {Qt::Key_Left, "b.mp3"}, {Qt::Key_Left, "a.mp3"}};
    for (const auto &[key, name] : steps) {
        sendKey(widgetOf(Form1->ListBox1), key);
        QCOMPARE(asQString(Form1->Label1->Caption()), name);
        QCOMPARE(asQString(Form1->MediaPlayer1->FileName), QStringLiteral("../Lumetra/") + name);
        QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    }
    // At the top, Up and Left change nothing and start nothing again.
    QTRY_VERIFY(Form1->MediaPlayer1->Position() > 200);
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Up);
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Left);
    // Starting the track again would have put the position back near 0.
    QVERIFY(Form1->MediaPlayer1->Position() > 200);
}

// Tab moves the focus between the list and the button bar. In the bar, Left and Right move between
// the buttons and Space presses the current one; from Play, one step right is Pause and two are
// Stop.
void TrackListTest::buttonBarKeys()
{
    program->addTrack(QStringLiteral("song.mp3"), QStringLiteral("tone-3s.mp3"));
    program->start();
    TMediaPlayer *player = Form1->MediaPlayer1;
    // Before any choice, Play plays the open start-up sound on from where
    // Stop halted it.
    QTest::keyClick(widgetOf(Form1->ListBox1), Qt::Key_Tab);
    QVERIFY(widgetOf(player)->hasFocus());
    QTRY_VERIFY(player->Position() > 100);
    QTest::keyClick(widgetOf(player), Qt::Key_Right);
    QTest::keyClick(widgetOf(player), Qt::Key_Right);
    QTest::keyClick(widgetOf(player), Qt::Key_Space);
    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    // Kept so that Play can be shown to go on from this point and not from the beginning.
    const int32_t halted = player->Position();
    QTest::keyClick(widgetOf(player), Qt::Key_Left);
    QTest::keyClick(widgetOf(player), Qt::Key_Left);
    QTest::keyClick(widgetOf(player), Qt::Key_Space);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    // No track has been chosen yet, so the file playing must still be the start-up sound.
    QCOMPARE(asQString(player->FileName), asQString(startupSoundPath()));
    QVERIFY(player->Position() >= halted);
    QTRY_VERIFY(player->Position() > halted);

    QTest::keyClick(widgetOf(player), Qt::Key_Tab);
    QVERIFY(widgetOf(Form1->ListBox1)->hasFocus());
    sendKey(widgetOf(Form1->ListBox1), Qt::Key_Down);
    // Gets well past the start, so that the position under 400 after pressing Play can only come
    // from a restart.
    QTRY_VERIFY(player->Position() > 400);
    QTest::keyClick(widgetOf(Form1->ListBox1), Qt::Key_Tab);
    // Play restarts the chosen track from its beginning.
    QTest::keyClick(widgetOf(player), Qt::Key_Space);
    QVERIFY(player->Position() < 400);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    // Pause pauses, and resumes what it paused.
    QTest::keyClick(widgetOf(player), Qt::Key_Right);
    // The same button is pressed twice without moving, first to pause and then to resume.
    QTest::keyClick(widgetOf(player), Qt::Key_Space);
    QCOMPARE(player->Mode(), TMPModes::mpPaused);
    QTest::keyClick(widgetOf(player), Qt::Key_Space);
    QCOMPARE(player->Mode(), TMPModes::mpPlaying);
    // Stop halts it; none of these changes the look.
    QTest::keyClick(widgetOf(player), Qt::Key_Right);
    QTest::keyClick(widgetOf(player), Qt::Key_Space);
    QCOMPARE(player->Mode(), TMPModes::mpStopped);
    QVERIFY(isShown(Form1->Image27));
    QVERIFY(!isShown(Form1->Image19));
    QVERIFY(isShown(Form1->Image5));
}

// Covers a name whose bytes aren't valid UTF-8 and one with a backslash, a space and quotes, which
// careless quoting on the way to the player would spoil.
void TrackListTest::namesAsTheFileSystemHoldsThemPlay()
{
    // Joined as bytes, since these can't be written as a QString without loss. The space and the
    // dot end the two hex escapes, which would otherwise take in any hex digits that followed.
    const QByteArray raw = QFile::encodeName(program->trackDir()) + "/caf\xe9 \xff.mp3";
    QVERIFY(QFile::copy(fixturePath(u"tone-1s.mp3"), QStringLiteral("tmp.mp3")));
    // The file is first made under a plain name and then renamed with the C function, which passes
    // the bytes on unchanged.
    QCOMPARE(::rename("tmp.mp3", raw.constData()), 0);
    // Removes the file by its raw bytes however the test ends, including the early return of a
    // failed check.
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); });
    program->addTrack(QStringLiteral("back\\slash 'quoted'.mp3"));
    program->start();
    QCOMPARE(Form1->ListBox1->Count(), 2);
    auto seen = closeNextBox();
    // Two steps down reach both entries whichever of them sorts first, so the test needn't know
    // their order.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down}) {
        sendKey(widgetOf(Form1->ListBox1), key);
        QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    }
    QVERIFY(!seen->shown);
}

QTEST_MAIN(TrackListTest)
#include "tst_tracklist.moc"
