// The rules both programs share, run once on the null platform
// (nullplatform.h): the elements' change notices and the window's remote
// (skin/remote.h), on the real main window made from its definition.
#include "nullplatform.h"

#include "app/application.h"
#include "app/form2.h"
#include "linux/system/filenames.h"
#include "toolkit/casefolding.h"
#include "playback/foldersearch.h"
#include "playback/mediadevice.h"
#include "playback/startupsound.h"
#include "skin/form1.h"
#include "skin/remote.h"

#include <QTest>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

Q_DECLARE_METATYPE(TChange)

namespace {

// Every notice an observer hears, as (element name, change).
class NoticeLog : public TControlObserver {
public:
    void controlChanged(TControl &element, TChange change) override { heard.emplace_back(element.Name, change); }
    std::vector<std::pair<std::string, TChange>> heard;
};

const std::vector<std::string> folder{"Ааа.mp3", "Ббб.mp3", "Ввв.mp3"};

RemoteCommand commandNamed(const QString &name)
{
    const std::pair<const char *, RemoteCommand> names[] = {
        {"Play", RemoteCommand::Play},         {"Pause", RemoteCommand::Pause}, {"PlayPause", RemoteCommand::PlayPause},
        {"Stop", RemoteCommand::Stop},         {"Next", RemoteCommand::Next},   {"Previous", RemoteCommand::Previous},
        {"Seek", RemoteCommand::Seek},         {"SetPosition", RemoteCommand::SetPosition},
    };
    for (const auto &[text, command] : names)
        if (name == QLatin1String(text))
            return command;
    qFatal("no command %s", qPrintable(name));
}

const char *statusName(RemoteStatus status)
{
    return status == RemoteStatus::Playing ? "playing" : status == RemoteStatus::Paused ? "paused" : "stopped";
}

} // namespace

class CoreTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void changeNotices_data();
    void changeNotices();
    void noticesOfOneElement();

    void remoteCommands_data();
    void remoteCommands();
    void remoteRefusedWhileBoxOpen();
    void boxEndsTurn();
    void entryNamed();
    void remoteTellsWhatItOffers();

    void caseFolding();
    void trackOrder();
    void trackNames_data();
    void trackNames();
    void searchByTyping_data();
    void searchByTyping();
    void playerBar();
    void startupSound();
    void positionInFile_data();
    void positionInFile();
    void clicks_data();
    void clicks();
    void focusBackAfterInfoWindow();

private:
    void act(const QString &action);
    std::unique_ptr<TApplication> application;
    std::unique_ptr<TRemoteControl> remote;
};

void CoreTest::init()
{
    nullplatform::reset();
    nullplatform::setFolderNames(folder);
    application = std::make_unique<TApplication>();
    application->CreateForm(Form1);
    Form1->Show();
    // The first activation lists the folder.
    Form1->Activate();
    QCOMPARE(Form1->ListBox1->Count(), int(folder.size()));
    remote = std::make_unique<TRemoteControl>(*Form1);
}

void CoreTest::cleanup()
{
    remote.reset();
    application.reset();
    Form1 = nullptr;
    Form2 = nullptr;
}

// An action on the window's elements, named for the table.
void CoreTest::act(const QString &action)
{
    if (action == QLatin1String("show hot zone"))
        Form1->Image19->setVisible(true);
    else if (action == QLatin1String("move label"))
        Form1->Label1->setBounds({10, 10, 50, 13});
    else if (action == QLatin1String("name label"))
        Form1->Label1->setAccessibleName("Назва");
    else if (action == QLatin1String("caption label"))
        Form1->Label1->setCaption("Ббб.mp3");
    else if (action == QLatin1String("caption form"))
        Form1->setCaption("Інша назва");
    else if (action == QLatin1String("gauge half"))
        Form1->Gauge1->setProgress(50);
    else if (action == QLatin1String("select entry"))
        Form1->ListBox1->setItemIndex(1);
    else if (action == QLatin1String("user selects"))
        Form1->ListBox1->selectedByUser(2);
    else if (action == QLatin1String("append entry"))
        Form1->ListBox1->Append("Ггг.mp3");
    else if (action == QLatin1String("box"))
        TForm::boxOpened();
    else
        QFAIL(qPrintable(QStringLiteral("unknown action \"%1\"").arg(action)));
}

void CoreTest::changeNotices_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("element");
    QTest::addColumn<TChange>("change");
    QTest::newRow("an element shown") << "show hot zone" << "Image19" << TChange::Visible;
    QTest::newRow("an element moved") << "move label" << "Label1" << TChange::Bounds;
    QTest::newRow("an accessible name") << "name label" << "Label1" << TChange::Name;
    QTest::newRow("a label's caption") << "caption label" << "Label1" << TChange::Caption;
    QTest::newRow("the form's caption") << "caption form" << "Form1" << TChange::Caption;
    QTest::newRow("the gauge's value") << "gauge half" << "Gauge1" << TChange::Value;
    QTest::newRow("the list's selection") << "select entry" << "ListBox1" << TChange::Selection;
    QTest::newRow("the user's selection") << "user selects" << "ListBox1" << TChange::Selection;
    QTest::newRow("an entry appended") << "append entry" << "ListBox1" << TChange::Items;
    QTest::newRow("a box over the program") << "box" << "Form1" << TChange::Blocked;
}

// An observer of the form hears each change of the window's elements
// once, told by the element itself; setting it again tells nothing.
void CoreTest::changeNotices()
{
    QFETCH(QString, action);
    QFETCH(QString, element);
    QFETCH(TChange, change);
    NoticeLog log;
    Form1->addObserver(&log);
    act(action);
    if (action != QLatin1String("box") && action != QLatin1String("append entry"))
        act(action);
    const auto heard = std::count(log.heard.begin(), log.heard.end(), std::pair(element.toStdString(), change));
    QCOMPARE(heard, 1);
    if (action == QLatin1String("box")) {
        // The last box to close tells it too.
        TForm::boxOpened();
        TForm::boxClosed();
        TForm::boxClosed();
        QCOMPARE(std::count(log.heard.begin(), log.heard.end(), std::pair(std::string("Form1"), TChange::Blocked)), 2);
        QVERIFY(!TForm::boxOpen());
    }
    Form1->removeObserver(&log);
}

// An observer of one element hears only it, and its going.
void CoreTest::noticesOfOneElement()
{
    NoticeLog log;
    Form1->Image19->addObserver(&log);
    Form1->Image19->addObserver(&log);
    Form1->Image21->setVisible(true);
    Form1->Image19->setVisible(true);
    QCOMPARE(log.heard.size(), size_t(1));
    QCOMPARE(log.heard.front().first, std::string("Image19"));
    delete Form1->Image19;
    Form1->Image19 = nullptr;
    QCOMPARE(log.heard.size(), size_t(2));
    QVERIFY(log.heard.back() == std::pair(std::string("Image19"), TChange::Destroyed));
    // Without its hot zone the remote would find no Play to offer; the
    // test is done with it.
    remote.reset();
}

void CoreTest::remoteCommands_data()
{
    // Steps: a command and + (it acts) or - (it is refused); "at N" moves
    // the open track to N ms first (SetPosition). Then the list's
    // selection, what is heard and where the track stands.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("positionMs");
    QTest::newRow("before a choice only Next, which chooses the first entry")
        << "Play-, Pause-, PlayPause-, Stop-, Previous-, SetPosition-, Next+" << 0 << "playing" << 0;
    QTest::newRow("Play and Pause only while their glyph is offered")
        << "Next+, Play-, at 1000, Pause+, Pause-, Play+, Play-" << 0 << "playing" << 1000;
    QTest::newRow("Play/Pause pauses") << "Next+, at 2000, PlayPause+" << 0 << "paused" << 2000;
    QTest::newRow("Play/Pause plays again") << "Next+, at 2000, PlayPause+, PlayPause+" << 0 << "playing" << 2000;
    QTest::newRow("Next and Previous as Down and Up, refused at the ends")
        << "Next+, Next+, Next+, Next-, Previous+, Previous+, Previous-" << 0 << "playing" << 0;
    QTest::newRow("Stop: Play starts from the beginning") << "Next+, Next+, at 3000, Stop+, Play+" << 1 << "playing"
                                                          << 0;
    QTest::newRow("a move within the track, and before its start")
        << "Next+, at 5000, at -100" << 0 << "playing" << 0;
    QTest::newRow("a position past the end moves nothing")
        << "Next+, at 5000, at 60001" << 0 << "playing" << 5000;
}

void CoreTest::remoteCommands()
{
    QFETCH(QString, steps);
    QFETCH(int, selected);
    QFETCH(QString, status);
    QFETCH(int, positionMs);
    for (const QString &step : steps.split(QStringLiteral(", "))) {
        if (step.startsWith(QLatin1String("at "))) {
            QVERIFY(remote->run(RemoteRequest{RemoteCommand::SetPosition, -1, step.mid(3).toLongLong() * 1000}));
            continue;
        }
        const bool acts = step.endsWith(QLatin1Char('+'));
        const RemoteCommand command = commandNamed(step.chopped(1));
        QVERIFY2(remote->offered(command) == acts, qPrintable(step));
        QVERIFY2(remote->run(command) == acts, qPrintable(step));
    }
    QCOMPARE(Form1->ListBox1->ItemIndex(), selected);
    QCOMPARE(QString(statusName(remote->status())), status);
    QCOMPARE(remote->positionMs(), positionMs);
    QVERIFY(nullplatform::errorBoxes().empty());
}

// While a box is open nothing is offered and nothing runs.
void CoreTest::remoteRefusedWhileBoxOpen()
{
    QVERIFY(remote->run(RemoteCommand::Next));
    TForm::boxOpened();
    for (RemoteCommand command : {RemoteCommand::Pause, RemoteCommand::PlayPause, RemoteCommand::Stop,
                                  RemoteCommand::Next, RemoteCommand::Previous, RemoteCommand::Seek}) {
        QVERIFY(!remote->offered(command));
        QVERIFY(!remote->run(command));
    }
    QVERIFY(!remote->runTurn({{RemoteCommand::Next}, {RemoteCommand::Pause}}));
    TForm::boxClosed();
    QCOMPARE(Form1->ListBox1->ItemIndex(), 0);
    QCOMPARE(remote->status(), RemoteStatus::Playing);
}

// A choice whose file fails opens one box; the commands that came after
// it in the same turn are moot, and a command while the box is open is
// refused.
void CoreTest::boxEndsTurn()
{
    Form1->ListBox1->Append("Ґґґ" + nullplatform::unreadableSuffix);
    bool refusedInBox = false;
    nullplatform::setWhileBoxOpen([&] { refusedInBox = !remote->run(RemoteCommand::Previous); });
    remote->runTurn({{RemoteCommand::Open, 3}, {RemoteCommand::Stop}, {RemoteCommand::PlayPause}});
    QCOMPARE(nullplatform::errorBoxes().size(), size_t(1));
    QVERIFY(refusedInBox);
    QCOMPARE(Form1->ListBox1->ItemIndex(), 3);
    // After the box, the next choice plays.
    QVERIFY(remote->run(RemoteCommand::Previous));
    QCOMPARE(remote->status(), RemoteStatus::Playing);
}

void CoreTest::entryNamed()
{
    QCOMPARE(remote->entryNamed("Ббб.mp3"), std::optional<int>(1));
    QCOMPARE(remote->entryNamed("ббб.mp3"), std::nullopt);
    QCOMPARE(remote->entryNamed("Ббб"), std::nullopt);
    QVERIFY(remote->run(RemoteRequest{RemoteCommand::Open, 2}));
    QCOMPARE(Form1->Label1->Caption(), std::string("Ввв.mp3"));
}

// The remote says when what it offers may have changed: the glyphs shown
// by a choice, a box opening and closing, the list's entries.
void CoreTest::remoteTellsWhatItOffers()
{
    int told = 0;
    remote->setChangeHandler([&] { ++told; });
    Form1->Label1->setCaption("Назва");
    QCOMPARE(told, 0);
    QVERIFY(remote->run(RemoteCommand::Next));
    QVERIFY(told > 0);
    for (const auto &change : std::vector<std::function<void()>>{
             [] { TForm::boxOpened(); }, [] { TForm::boxClosed(); },
             [] { Form1->ListBox1->Append("Ддд.mp3"); }, [] { Form1->Image27->setVisible(false); }}) {
        const int before = told;
        change();
        QCOMPARE(told, before + 1);
    }
}

// Letters fold as Qt folds them, so the order below is the Linux
// program's on any name.
void CoreTest::caseFolding()
{
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const char32_t qt = QChar::toCaseFolded(code);
        if (foldCase(code) != qt)
            QFAIL(qPrintable(QStringLiteral("U+%1 folds to U+%2, Qt folds it to U+%3")
                                 .arg(uint(code), 4, 16, QLatin1Char('0'))
                                 .arg(uint(foldCase(code)), 4, 16, QLatin1Char('0'))
                                 .arg(uint(qt), 4, 16, QLatin1Char('0'))));
    }
}

// A folder of mixed names lists in the order the Linux program has always
// given: Qt's comparison of the names with case ignored, then their bytes.
void CoreTest::trackOrder()
{
    std::vector<std::string> names{
        "Ёлка.mp3", "ёж.mp3", "Еж.mp3", "Жук.mp3", "ежевика.mp3", "Яр.mp3", "Ґанок.mp3", "Їжак.mp3", "Іва.mp3",
        "École.mp3", "ecole.mp3", "Zebra.mp3", "zebra.mp3", "Émile.mp3", "Ærø.mp3", "über.mp3", "Uber.mp3",
        "10 Ten.mp3", "2 Two.mp3", "1 One.mp3", "_under.mp3", "-dash.mp3", "~tilde.mp3", "a_b.mp3", "ab.mp3",
        "Straße.mp3", "STRASSE.mp3", "ẞ.mp3", "Σίσυφος.mp3", "σίσυφος.mp3", "ς.mp3", "\xF0\x90\x90\x80.mp3",
        "\xF0\x90\x90\xA8.mp3", "\xEF\xBC\xA1.mp3", "bad\xFF.mp3", "bad\xC3.mp3", "bad\xEF\xBD\x9A.mp3", "MIXED.MP3", "Mixed.Mp3",
        "notes.txt", "mp3", "x.mp3x", ".mp3"};
    std::vector<std::string> expected;
    std::copy_if(names.begin(), names.end(), std::back_inserter(expected), [](const std::string &name) {
        return name.size() >= 4 && QByteArray::fromStdString(name).toLower().endsWith(".mp3");
    });
    std::sort(expected.begin(), expected.end(), [](const std::string &a, const std::string &b) {
        const int byName = QString::compare(qtText(a), qtText(b), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    std::shuffle(names.begin(), names.end(), std::mt19937(39));
    nullplatform::setFolderNames(names);
    QCOMPARE(findTracks("Lumetra"), expected);
    // As the window lists it.
    Form1->ListBox1->Clear();
    Form1->FormActivate(Form1);
    std::vector<std::string> listed;
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
        listed.push_back(Form1->ListBox1->itemText(i));
    QCOMPARE(listed, expected);
}

void CoreTest::trackNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("track");
    QTest::newRow("small letters") << "a.mp3" << true;
    QTest::newRow("capitals") << "A.MP3" << true;
    QTest::newRow("mixed") << "a.Mp3" << true;
    QTest::newRow("the extension alone") << ".mp3" << true;
    QTest::newRow("no dot") << "amp3" << false;
    QTest::newRow("more after it") << "a.mp3x" << false;
    QTest::newRow("another extension") << "a.mp4" << false;
    QTest::newRow("too short") << "mp3" << false;
    QTest::newRow("a wide letter") << "a.\xEF\xBD\x8Dp3" << false;
}

void CoreTest::trackNames()
{
    QFETCH(QString, name);
    QFETCH(bool, track);
    QCOMPARE(isTrackName(name.toStdString()), track);
}

void CoreTest::searchByTyping_data()
{
    // Keys: a character typed, or < for Backspace, @ the time in ms; then
    // the entry chosen (-1: none) and how many choices the list told.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("clicks");
    QTest::newRow("a first letter") << "б@0" << 1 << 1;
    QTest::newRow("letters within the pause") << "б@0 в@499" << 2 << 2;
    QTest::newRow("the same entry again is told again") << "б@0 б@100" << 1 << 2;
    QTest::newRow("a pause of 500 ms begins anew") << "б@0 а@500" << 0 << 2;
    QTest::newRow("a text that begins nothing changes nothing") << "б@0 я@10" << 1 << 1;
    QTest::newRow("case ignored, Ё too") << "ё@0 Л@10" << 4 << 2;
    QTest::newRow("Backspace back to no text chooses the first") << "б@0 в@10 <@20 <@30" << 0 << 4;
    QTest::newRow("Backspace after a pause") << "б@0 <@600" << 0 << 2;
    QTest::newRow("Backspace takes back a whole letter of another plane") << "𐐀@0 <@10 я@20" << 0 << 2;
    QTest::newRow("a letter of another plane, case ignored") << "𐐀@0" << 5 << 1;
}

// What the list's search by typing chooses, on either platform.
void CoreTest::searchByTyping()
{
    QFETCH(QString, keys);
    QFETCH(int, chosen);
    QFETCH(int, clicks);
    TListBox &list = *Form1->ListBox1;
    list.Clear();
    for (const char *name : {"Ааа.mp3", "Ббб.mp3", "Бв.mp3", "ёж.mp3", "Ёлка.mp3", "\xF0\x90\x90\xA8x.mp3"})
        list.Append(name);
    int told = 0;
    list.OnClick = [&](TObject *) { ++told; };
    // The clock of a peer that started long ago.
    constexpr int64_t start = 1'000'000;
    for (const QString &key : keys.split(QLatin1Char(' '))) {
        const QString typed = key.section(QLatin1Char('@'), 0, 0);
        const int64_t atMs = start + key.section(QLatin1Char('@'), 1).toLongLong();
        if (typed == QLatin1String("<"))
            list.searchBackspace(atMs);
        else
            list.searchTyped(typed.toStdString(), atMs);
    }
    QCOMPARE(list.ItemIndex(), chosen);
    QCOMPARE(told, clicks);
}

// The player's bar shows Play, Pause and Stop side by side; its focus
// mark moves over them and on to the unseen Eject.
void CoreTest::playerBar()
{
    const std::array shown{TMPBtnType::btPlay, TMPBtnType::btPause, TMPBtnType::btStop};
    QVERIFY(TMediaPlayer::ShownButtons == shown);
    for (size_t index = 0; index < shown.size(); ++index)
        QVERIFY(TMediaPlayer::buttonFace(index, {76, 30}) == (TRect{int(index) * 25, 0, 25, 30}));
    TMediaPlayer &player = *Form1->MediaPlayer1;
    const auto walk = [&](TKey key, int steps) {
        std::vector<TMPBtnType> marked;
        for (int i = 0; i < steps && player.keyDown(key); ++i)
            marked.push_back(player.focusedButton());
        return marked;
    };
    QCOMPARE(player.focusedButton(), TMPBtnType::btPlay);
    QVERIFY(walk(TKey::Right, 4)
            == (std::vector{TMPBtnType::btPause, TMPBtnType::btStop, TMPBtnType::btEject, TMPBtnType::btEject}));
    QVERIFY(walk(TKey::Left, 4)
            == (std::vector{TMPBtnType::btStop, TMPBtnType::btPause, TMPBtnType::btPlay, TMPBtnType::btPlay}));
}

// Tests point the start-up sound elsewhere; an empty path gives the
// platform's own back.
void CoreTest::startupSound()
{
    QCOMPARE(Form1->MediaPlayer1->FileName, platformStartupSoundPath());
    QCOMPARE(startupSoundPath(), platformStartupSoundPath());
    setStartupSoundPath("chime.wav");
    QCOMPARE(startupSoundPath(), std::string("chime.wav"));
    setStartupSoundPath({});
    QCOMPARE(startupSoundPath(), platformStartupSoundPath());
}

void CoreTest::positionInFile_data()
{
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<int>("lengthMs");
    QTest::addColumn<int>("clamped");
    QTest::newRow("within") << qint64(500) << 1000 << 500;
    QTest::newRow("before the start") << qint64(-5) << 1000 << 0;
    QTest::newRow("past the end") << qint64(1500) << 1000 << 1000;
    QTest::newRow("the end") << qint64(1000) << 1000 << 1000;
    QTest::newRow("length unknown") << qint64(1500) << 0 << 1500;
    QTest::newRow("length unknown, before the start") << qint64(-1) << 0 << 0;
    QTest::newRow("far past the end") << (qint64(1) << 40) << 0 << std::numeric_limits<int32_t>::max();
}

// Both devices keep a position within the file; an open tells that it
// waits long after the same moment on both.
void CoreTest::positionInFile()
{
    QFETCH(qint64, positionMs);
    QFETCH(int, lengthMs);
    QFETCH(int, clamped);
    QCOMPARE(clampToFile(positionMs, lengthMs), clamped);
    QCOMPARE(MediaDevice::Moment, std::chrono::milliseconds(250));
}

void CoreTest::clicks_data()
{
    // What the peer tells: press (the left button down), up (a button up
    // over the element, the left one), off (up elsewhere), other (another
    // button up over it), cancel, hide.
    QTest::addColumn<QString>("events");
    QTest::addColumn<int>("clicks");
    QTest::newRow("press and release on the element") << "press up" << 1;
    QTest::newRow("released elsewhere") << "press off" << 0;
    QTest::newRow("another button released") << "press other up" << 0;
    QTest::newRow("a release without a press") << "up" << 0;
    QTest::newRow("the press taken away") << "press cancel up" << 0;
    QTest::newRow("hidden meanwhile") << "press hide up" << 0;
    QTest::newRow("one press, one click") << "press up up" << 1;
    QTest::newRow("two clicks") << "press up press up" << 2;
}

// A click is a press and a release on the same element, while it is shown.
void CoreTest::clicks()
{
    QFETCH(QString, events);
    QFETCH(int, clicks);
    TControl &element = *Form1->Image5;
    QVERIFY(element.Visible());
    int clicked = 0;
    element.OnClick = [&](TObject *) { ++clicked; };
    for (const QString &event : events.split(QLatin1Char(' '))) {
        if (event == QLatin1String("press"))
            element.leftPressed();
        else if (event == QLatin1String("up") || event == QLatin1String("off") || event == QLatin1String("other"))
            element.buttonReleased(event == QLatin1String("up"));
        else if (event == QLatin1String("cancel"))
            element.pressCancelled();
        else if (event == QLatin1String("hide"))
            element.setVisible(false);
    }
    QCOMPARE(clicked, clicks);
}

// Closing the info window gives the focus back to the main window, whose
// activation handler runs again (it lists what is new in the folder).
void CoreTest::focusBackAfterInfoWindow()
{
    application->CreateForm(Form2);
    Form2->showInfo();
    QVERIFY(Form2->Active());
    QVERIFY(!Form1->Active());
    nullplatform::setFolderNames({"Ааа.mp3", "Ббб.mp3", "Ввв.mp3", "Ггг.mp3"});
    Form2->Close();
    QVERIFY(!Form2->Visible());
    QVERIFY(Form1->Active());
    QCOMPARE(Form1->ListBox1->Count(), 4);
}

QTEST_GUILESS_MAIN(CoreTest)
#include "tst_core.moc"
