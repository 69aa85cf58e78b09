// What the desktop's media controls are told, and how a turn's commands
// merge before any of them runs: plain values, no window, no bus.
#include "linux/shell/mprisrequests.h"
#include "linux/shell/mprisstate.h"

#include <QDBusObjectPath>
#include <QTest>

#include <algorithm>
#include <iterator>

// Feeds written lists of commands to mergeRequests and compares the entry it chooses and the
// commands it leaves with what each row expects, then checks the status names and the metadata map
// built from a player state. A row's text becomes requests through parseRequests, and the merged
// result becomes text again through writeRequests, so input and expectation share one notation and
// one table of names. The two types declared here travel from the data functions to the tests as
// column values.
Q_DECLARE_METATYPE(MprisStatus)
Q_DECLARE_METATYPE(MprisPlayerState)

namespace {

// Searched by name when a row is parsed and by command when a result is written, so a new command
// needs its row here before the cases can use it.
const std::pair<const char *, MprisCommand> commandNames[] = {
    {"Play", MprisCommand::Play},     {"Pause", MprisCommand::Pause},
    {"PlayPause", MprisCommand::PlayPause}, {"Stop", MprisCommand::Stop},
    {"Next", MprisCommand::Next},     {"Previous", MprisCommand::Previous},
    {"Open", MprisCommand::Open},     {"Seek", MprisCommand::Seek},
    {"SetPosition", MprisCommand::SetPosition},
};

// Requests written as the cases read: "Next Open:2 Seek:-1000", where Open
// takes a list entry and Seek and SetPosition microseconds.
std::vector<MprisRequest> parseRequests(const QString &text)
{
    std::vector<MprisRequest> requests;
    // Skipping empty parts makes an empty text give no requests at all, which the "nothing" row
    // relies on.
    for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // "Seek:-1000" splits into the name Seek and the value -1000. A word without a colon has
        // an empty second part, which converts to 0.
        const QString name = word.section(QLatin1Char(':'), 0, 0);
        const qlonglong value = word.section(QLatin1Char(':'), 1).toLongLong();
        const auto known = std::find_if(std::begin(commandNames), std::end(commandNames),
                                        [&](const auto &entry) { return name == QLatin1String(entry.first); });
        // A misspelt command in a row ends the whole run here, so it can't pass unnoticed as a
        // shorter list of requests.
        if (known == std::end(commandNames))
            qFatal("unknown command %s", qPrintable(name));
        MprisRequest request{known->second};
        // Open's value is an index and goes into entry, while a move's value goes into us. For the
        // other commands the value is dropped.
        if (request.command == MprisCommand::Open)
            request.entry = int(value);
        else if (isMprisMove(request.command))
            request.us = value;
        requests.push_back(request);
    }
    return requests;
}

// The reverse of parseRequests, in the same order and with one space between words. One string
// comparison therefore covers commands, arguments and order together, and a failure prints both
// sides readably. No requests give an empty string.
QString writeRequests(const std::vector<MprisRequest> &requests)
{
    QStringList words;
    for (const MprisRequest &request : requests) {
        const auto known = std::find_if(std::begin(commandNames), std::end(commandNames),
                                        [&](const auto &entry) { return entry.second == request.command; });
        QString word = QLatin1String(known->first);
        // An argument is written for just those commands parseRequests reads one for, so Play
        // comes out without a colon and Seek as "Seek:2500".
        if (request.command == MprisCommand::Open)
            word += QStringLiteral(":%1").arg(request.entry);
        else if (isMprisMove(request.command))
            word += QStringLiteral(":%1").arg(request.us);
        words.append(word);
    }
    return words.join(QLatin1Char(' '));
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data: that one runs first and
// fills the table, then the test runs once for each row.
class MprisStateTest : public QObject {
    Q_OBJECT
private slots:
    void mergeRequests_data();
    void mergeRequests();
    void statusNames_data();
    void statusNames();
    void metadata_data();
    void metadata();
};

// The rows go from runs of one command, through the choice of an entry and its effect on the
// commands around it, to moves within a track. Where no entry is chosen by the commands, the
// selection mostly stays at 0 of 3 and plays no part.
void MprisStateTest::mergeRequests_data()
{
    QTest::addColumn<QString>("requests");
    // The list's selected entry (-1: none) and its number of entries.
    QTest::addColumn<int>("selected");
    // Valid entries run from 0 to count - 1, so with 3 entries Open:3 is already out of range.
    QTest::addColumn<int>("count");
    // The entry chosen (-1: none), and what runs after the choice.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("after");

    QTest::newRow("nothing") << "" << 0 << 3 << -1 << "";
    QTest::newRow("each glyph command once")
        << "Play Pause Stop PlayPause" << 0 << 3 << -1 << "Play Pause Stop PlayPause";
    QTest::newRow("a repeated Play counts once") << "Play Play Play" << 0 << 3 << -1 << "Play";
    QTest::newRow("a repeated Pause and Stop count once") << "Pause Pause Stop Stop" << 0 << 3 << -1 << "Pause Stop";
    // Only neighbours merge: the Pause in between makes the second Play count again.
    QTest::newRow("repeats only in a row") << "Play Pause Play" << 0 << 3 << -1 << "Play Pause Play";

    QTest::newRow("PlayPause once") << "PlayPause" << 0 << 3 << -1 << "PlayPause";
    // An even run leaves two toggles rather than none, and an odd run leaves one: 2 and 4 give
    // two, 3 and 5 give one.
    QTest::newRow("PlayPause twice") << "PlayPause PlayPause" << 0 << 3 << -1 << "PlayPause PlayPause";
    QTest::newRow("PlayPause three times: two undo each other")
        << "PlayPause PlayPause PlayPause" << 0 << 3 << -1 << "PlayPause";
    QTest::newRow("PlayPause four times")
        << "PlayPause PlayPause PlayPause PlayPause" << 0 << 3 << -1 << "PlayPause PlayPause";
    QTest::newRow("PlayPause five times")
        << "PlayPause PlayPause PlayPause PlayPause PlayPause" << 0 << 3 << -1 << "PlayPause";
    // The Play isn't part of the run, so the three toggles after it shrink to one by themselves.
    QTest::newRow("a run of PlayPause after Play")
        << "Play PlayPause PlayPause PlayPause" << 0 << 3 << -1 << "Play PlayPause";

    // Nothing selected is -1, and one step on from it is entry 0.
    QTest::newRow("Next with nothing selected chooses the first") << "Next" << -1 << 3 << 0 << "";
    QTest::newRow("Next") << "Next" << 0 << 3 << 1 << "";
    QTest::newRow("Next twice counts from the first choice") << "Next Next" << 0 << 3 << 2 << "";
    // Entry 2 is the last of 3, and the step to 3 doesn't wrap round to the first.
    QTest::newRow("Next past the end chooses none") << "Next" << 2 << 3 << -1 << "";
    QTest::newRow("Next in an empty list chooses none") << "Next" << -1 << 0 << -1 << "";
    // A Next that finds no entry is no choice, so it doesn't discard the Stop as a successful one
    // would.
    QTest::newRow("no choice keeps what came before") << "Stop Next" << 2 << 3 << -1 << "Stop";
    QTest::newRow("Previous") << "Previous" << 2 << 3 << 1 << "";
    QTest::newRow("Previous at the first entry chooses none") << "Previous" << 0 << 3 << -1 << "";
    QTest::newRow("Previous with nothing selected chooses none") << "Previous" << -1 << 3 << -1 << "";
    // The steps go 0, 1, 0. The result equals the selected entry and is still reported as a
    // choice, not as none.
    QTest::newRow("Next then Previous chooses the entry again") << "Next Previous" << 0 << 3 << 0 << "";
    QTest::newRow("Open") << "Open:2" << 0 << 3 << 2 << "";
    QTest::newRow("Open past the end chooses none") << "Stop Open:3" << 0 << 3 << -1 << "Stop";
    // The test also writes "none" as -1, so it is the surviving Stop that proves the request was
    // refused.
    QTest::newRow("Open before the start chooses none") << "Stop Open:-1" << 0 << 3 << -1 << "Stop";
    // Each step counts from the one before: Open:2 gives 2, Previous 1, Open:0 gives 0 and Next 1.
    // The selection of -1 never matters.
    QTest::newRow("only the last choice counts") << "Open:2 Previous Open:0 Next" << -1 << 3 << 1 << "";

    QTest::newRow("a choice makes what came before moot") << "Play Seek:1000 Stop Next" << 0 << 3 << 1 << "";
    QTest::newRow("commands after a choice run after it") << "Next Pause Stop" << 0 << 3 << 1 << "Pause Stop";
    // The first Play goes with everything else before the choice. The two after it are neighbours
    // and merge into one.
    QTest::newRow("a repeat after a choice counts once") << "Play Next Play Play" << 0 << 3 << 1 << "Play";

    // 1000 + 2000 - 500 leaves a single move of 2500.
    QTest::newRow("Seeks in a row add up") << "Seek:1000 Seek:2000 Seek:-500" << 0 << 3 << -1 << "Seek:2500";
    QTest::newRow("SetPosition takes a Seek's place") << "Seek:1000 SetPosition:5000" << 0 << 3 << -1
                                                       << "SetPosition:5000";
    // The relative move is folded into the absolute one: 5000 - 1000 = 4000, and it stays a
    // SetPosition.
    QTest::newRow("a Seek adds to a SetPosition") << "SetPosition:5000 Seek:-1000" << 0 << 3 << -1
                                                  << "SetPosition:4000";
    QTest::newRow("SetPosition takes a SetPosition's place") << "SetPosition:1 SetPosition:2" << 0 << 3 << -1
                                                             << "SetPosition:2";
    // The Pause between them keeps these from becoming one Seek:3000.
    QTest::newRow("moves apart stay apart") << "Seek:1000 Pause Seek:2000" << 0 << 3 << -1
                                            << "Seek:1000 Pause Seek:2000";
    QTest::newRow("a move between repeats keeps both") << "Play Seek:1 Play" << 0 << 3 << -1 << "Play Seek:1 Play";
    // A relative move carries over to the newly chosen entry; the next row shows that an absolute
    // one doesn't.
    QTest::newRow("a Seek after a choice runs") << "Next Seek:5000" << 0 << 3 << 1 << "Seek:5000";
    QTest::newRow("a SetPosition after a choice is dropped") << "Next SetPosition:5000" << 0 << 3 << 1 << "";
    // Without the choice the SetPosition would take the Seek's place. Here it is dropped first, so
    // the Seek stays as it was.
    QTest::newRow("a SetPosition after a choice replaces no Seek")
        << "Next Seek:1000 SetPosition:5000" << 0 << 3 << 1 << "Seek:1000";
}

void MprisStateTest::mergeRequests()
{
    QFETCH(QString, requests);
    QFETCH(int, selected);
    QFETCH(int, count);
    QFETCH(int, choice);
    QFETCH(QString, after);
    // The leading :: is needed, since inside this class the plain name finds the test slot itself.
    const MprisTurn turn = ::mergeRequests(parseRequests(requests), selected, count);
    // The choice is optional, and a missing one is turned into the -1 the rows use.
    QCOMPARE(turn.choice.value_or(-1), choice);
    QCOMPARE(writeRequests(turn.after), after);
}

// MPRIS clients compare these words literally, so spelling and capitals matter.
void MprisStateTest::statusNames_data()
{
    QTest::addColumn<MprisStatus>("status");
    QTest::addColumn<QString>("name");
    QTest::newRow("stopped") << MprisStatus::Stopped << "Stopped";
    QTest::newRow("playing") << MprisStatus::Playing << "Playing";
    QTest::newRow("paused") << MprisStatus::Paused << "Paused";
}

void MprisStateTest::statusNames()
{
    QFETCH(MprisStatus, status);
    QFETCH(QString, name);
    QCOMPARE(mprisStatusName(status), name);
}

// Each state is a copy of another with little changed: tagged adds the tags and the cover to bare,
// and nothingOpen takes only the URL away from tagged.
void MprisStateTest::metadata_data()
{
    QTest::addColumn<MprisPlayerState>("state");
    QTest::addColumn<QStringList>("keys");

    MprisPlayerState bare;
    bare.url = QStringLiteral("file:///cd/Lumetra/a.mp3");
    bare.title = QStringLiteral("a");
    bare.lengthUs = 2'000'000;
    MprisPlayerState tagged = bare;
    tagged.artists = QStringList{QStringLiteral("Оксана Тон")};
    tagged.album = QStringLiteral("Степові тони");
    tagged.trackNumber = 7;
    tagged.artUrl = QStringLiteral("file:///cache/lumetra/covers/x.png");
    MprisPlayerState nothingOpen = tagged;
    // The title, the tags and the length all stay, yet this row expects no keys, so an empty URL
    // alone means that nothing is open.
    nothingOpen.url.clear();

    // The keys present for an open track even when it has no tags. Their order here doesn't
    // matter, as the test sorts both lists.
    const QStringList always{QStringLiteral("mpris:length"), QStringLiteral("mpris:trackid"),
                             QStringLiteral("xesam:title"), QStringLiteral("xesam:url")};
    QTest::newRow("nothing open") << nothingOpen << QStringList();
    QTest::newRow("a track without tags") << bare << always;
    QTest::newRow("a track with tags and a cover")
        << tagged
        << always + QStringList{QStringLiteral("mpris:artUrl"), QStringLiteral("xesam:album"),
                                QStringLiteral("xesam:artist"), QStringLiteral("xesam:trackNumber")};
}

void MprisStateTest::metadata()
{
    QFETCH(MprisPlayerState, state);
    QFETCH(QStringList, keys);
    // The 4 is an arbitrary track number that must come back at the end of the track id.
    const QVariantMap metadata = mprisMetadata(state, 4);
    QStringList present = metadata.keys();
    // With both lists sorted, the comparison ignores order but still catches a key too many as
    // well as one missing.
    present.sort();
    keys.sort();
    QCOMPARE(present, keys);
    // With nothing open the map is empty while the state still has its title and length, so the
    // comparisons below would fail.
    if (keys.isEmpty())
        return;
    // MPRIS wants the track id as a D-Bus object path, not a string, so it is read back as that
    // type.
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/lumetra/Player/Track/4"));
    QCOMPARE(mprisTrackId(4), QStringLiteral("/org/lumetra/Player/Track/4"));
    // The length passes through in microseconds, unscaled.
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(), state.lengthUs);
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), state.title);
    QCOMPARE(metadata.value(QStringLiteral("xesam:url")).toString(), state.url);
    // The artist key stands for all four optional ones, because the rows have either all of them
    // or none.
    if (keys.contains(QStringLiteral("xesam:artist"))) {
        QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(), state.artists);
        QCOMPARE(metadata.value(QStringLiteral("xesam:album")).toString(), state.album);
        QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), state.trackNumber);
        QCOMPARE(metadata.value(QStringLiteral("mpris:artUrl")).toString(), state.artUrl);
    }
}

QTEST_GUILESS_MAIN(MprisStateTest)
#include "tst_mprisstate.moc"
