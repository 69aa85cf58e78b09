// The desktop's media controls: the program on a session bus of the test's
// own, seen and driven by a client connection as a desktop shell would.
#include "support/id3tag.h"
#include "support/privatebus.h"
#include "support/programfixture.h"

#include "linux/shell/mpris.h"
#include "linux/system/filenames.h"
#include "skin/progress.h"
#include "toolkit/dispatch.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <QUrl>

#include <QCryptographicHash>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The two interface names go into the method calls, and `player` also filters the change signals.
// Inside openUri a local `root` hides the first of them and stands for a folder there.
const QString root = QStringLiteral("org.mpris.MediaPlayer2");
const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// Sets or removes environment variables for one case, and puts them back.
class EnvironmentChange {
public:
    EnvironmentChange() = default;
    EnvironmentChange(const EnvironmentChange &) = delete;
    EnvironmentChange &operator=(const EnvironmentChange &) = delete;
    // Goes backwards so that the oldest value wins when a variable was changed twice. With X first
    // "0", set to "1" and then to "2", the saved values are "0" and "1"; undoing them last to
    // first puts back "1" and then "0".
    ~EnvironmentChange()
    {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }
    // An empty `value` removes the variable. The old value is saved before the change, and
    // qEnvironmentVariableIsSet keeps apart a variable that was unset and one that was set to
    // nothing, since qgetenv gives an empty array for both. Only the pointer of `name` is kept, so
    // it must outlive this object, as a string literal does.
    void set(const char *name, const std::optional<QByteArray> &value)
    {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

private:
    // One entry for each call of set(), in the order of the calls; nullopt means the variable was
    // not set before.
    std::vector<std::pair<const char *, std::optional<QByteArray>>> saved_;
};

// A track of a fixture's sound, titled as its file, with `picture` as its
// front cover.
void writeTrackWithPicture(const QString &path, const QByteArray &picture)
{
    // QVERIFY in a helper returns from the helper alone and the case goes on, so coverCache asks
    // QTest::currentTestFailed() before it starts the program.
    QFile audio(fixturePath(u"tone-2s.mp3"));
    QVERIFY(audio.open(QIODevice::ReadOnly));
    // The ID3 tag stands in front of the untouched sound of the fixture. For ".../cover 0.mp3" the
    // TIT2 title is "cover 0", the text coverCache expects as xesam:title.
    const QByteArray tag = id3::tag(id3::textFrame("TIT2", {QFileInfo(path).completeBaseName()})
                                    + id3::pictureFrame("image/png", picture));
    QFile track(path);
    QVERIFY(track.open(QIODevice::WriteOnly));
    // More bytes than the tag must have gone out, so an empty fixture fails here as well as a
    // write that returns -1.
    QVERIFY(track.write(tag + audio.readAll()) > tag.size());
}

// The name of a PNG picture's copy in the cache.
QString copyName(const QByteArray &picture)
{
    // The name comes from the content alone: the 64 hex digits of the picture's SHA-256 and the
    // extension. A case can therefore work out the name before the program has made the copy, and
    // plant a link there.
    return QString::fromLatin1(QCryptographicHash::hash(picture, QCryptographicHash::Sha256).toHex())
           + QStringLiteral(".png");
}

// What stands in the cache before the program runs: a link at the first picture's copy name, to a
// real file or to none, or a link in place of the whole covers folder, owned by another user or by
// the one running the test.
enum class Planted { Nothing, LinkAtName, DanglingLinkAtName, FolderLinkOfAnother, FolderLinkOfOwn };
// Absolute gives XDG_CACHE_HOME a full path, Relative gives it the bare word "cache" with HOME
// set, and None takes away both XDG_CACHE_HOME and HOME.
enum class CacheHome { Absolute, Relative, None };

} // namespace

// QTest::addColumn takes only types the meta-type system knows. The macro specialises a global
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Planted)
Q_DECLARE_METATYPE(CacheHome)

class MprisTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the private slots in the order they are declared. initTestCase and
    // cleanupTestCase frame the whole run, while init and cleanup frame each data row, so a row
    // never meets the program or the service of the row before. The functions ending in _data fill
    // the table of the case they are named after.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void identityAndFixedProperties_data();
    void identityAndFixedProperties();
    void transitions_data();
    void transitions();
    void commandsBeforeAnyChoiceChangeNothing_data();
    void commandsBeforeAnyChoiceChangeNothing();
    void commandsFromEachState_data();
    void commandsFromEachState();
    void volume_data();
    void volume();
    void openUri_data();
    void openUri();
    void burstOpensOnlyItsLastChoice();
    void readsOnlyWhatChanged();
    void introspectionNamesEachInterfaceOnce();
    void errorBoxTakesTheCommandsAwayWhileOpen();
    void takenNameGetsInstanceSuffix();
    void refusedNamesLeaveTheProgramAsItWas();
    void seekedWhenTheTrackStartsAgain_data();
    void seekedWhenTheTrackStartsAgain();

    void coverCache_data();
    void coverCache();
    void commandsAroundABox_data();
    void commandsAroundABox();
    void urlOfANameNotUtf8_data();
    void urlOfANameNotUtf8();
    void seek_data();
    void seek();

    void metadataOfOpenTrack();
    void metadataFromTags();
    // Last: quitting ends the application's loops for good.
    void raiseAndQuitAsTheWindowWould();

public slots:
    // These two are public slots because Qt Test would run a private slot as a case; the client
    // connection calls them by name through SLOT().
    void seeked(qlonglong positionUs) { seekedTo.append(positionUs); }
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void startService();
    QVariant get(const QString &interface, const QString &property);
    void call(const QString &method, const QString &interface = player);
    // A call's error name, empty when it succeeded.
    QString callError(QDBusMessage message);
    QString setVolume(const QVariant &value);
    QString trackId();
    int chooseByName(const QString &name);

    // One bus daemon serves the whole run. It has to be started before the client connection is
    // made and before the program's side first asks for the session bus.
    std::unique_ptr<PrivateSessionBus> bus;
    // Shared by the whole run and removed with the test object. metadataFromTags expects exactly
    // one file under lumetra/covers in it, so a case that makes other covers needs a cache folder
    // of its own, as coverCache has.
    QTemporaryDir cache;
    // QDBusConnection has no default constructor, so the member starts as the unconnected
    // connection of an unused name until initTestCase assigns the real one.
    QDBusConnection client{QStringLiteral("none")};
    // The service is built on *Form1, so it has to go before the program does. cleanup() resets
    // the two in that order, and declaring `service` after `program` gives the same order on
    // destruction.
    std::unique_ptr<ProgramFixture> program;
    std::unique_ptr<MprisService> service;
    // The player's properties as a client knows them: all of them at
    // first, then whatever the change signals tell.
    QVariantMap seen;
    // Counts the PropertiesChanged signals of the player interface since init(), whatever they
    // carry, so that a case can demand that there were none.
    int changeSignals = 0;
    // Every PlaybackStatus the change signals told, in order.
    QStringList statusHistory;
    // The positions that Seeked signals carried, in microseconds and in order of arrival.
    QList<qlonglong> seekedTo;
};

// The order matters: the bus first, then the environment, then the connections.
// QDBusConnection::sessionBus() connects once and is reused afterwards, so an address set after
// its first use would have no effect. A skip here skips all the cases, since none can run without
// a bus.
void MprisTest::initTestCase()
{
    bus = std::make_unique<PrivateSessionBus>();
    if (!bus->start())
        QSKIP("dbus-daemon cannot be started (scripts/setup.sh test installs dbus)");
    // The program's own connection reads this at its first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    // Cover pictures are copied under the cache folder: the test's own.
    QVERIFY(cache.isValid());
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    // A connection under a name of its own is separate from sessionBus(), so calls and signals
    // really pass through the daemon between two peers, although both ends live in this process.
    client = QDBusConnection::connectToBus(bus->address(), QStringLiteral("client"));
    QVERIFY(client.isConnected());
    // The empty service name accepts the signal from any sender. The subscription thus outlives
    // the service of each row and also covers a service that runs under the name with the instance
    // suffix, or one that should have stayed silent.
    QVERIFY(client.connect(QString(), MprisService::ObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                           QStringLiteral("PropertiesChanged"), this,
                           SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(client.connect(QString(), MprisService::ObjectPath, player, QStringLiteral("Seeked"), this,
                           SLOT(seeked(qlonglong))));
}

void MprisTest::cleanupTestCase()
{
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    bus.reset();
}

// Gives each row a new program and an empty client record. The service is not made here, because
// some cases must first take its bus names or prepare files. statusHistory is left alone:
// transitions, its one reader, clears it right before the action it examines.
void MprisTest::init()
{
    program = std::make_unique<ProgramFixture>();
    seen.clear();
    changeSignals = 0;
    seekedTo.clear();
}

void MprisTest::cleanup()
{
    // The service refers to the form, so it goes before the program that owns the form.
    service.reset();
    program.reset();
    // Names a case took in the program's place, also when it failed midway.
    for (const QString &name : client.interface()->registeredServiceNames().value())
        if (name.startsWith(MprisService::BaseName))
            client.unregisterService(name);
}

// Builds the client's picture of the player as a desktop does: startService puts a full snapshot
// into `seen`, and each signal then overwrites just the keys it names. A value that was not told
// stays old here, which is how the cases notice a missing signal.
void MprisTest::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    if (interface != player)
        return;
    // Counted after the interface check and before the content is looked at, so a signal without
    // changed properties counts too.
    ++changeSignals;
    // Kept apart from `seen`, which holds the last value alone: a status that lasted for a moment
    // between two signals would be lost there.
    if (changed.contains(QStringLiteral("PlaybackStatus")))
        statusHistory.append(changed.value(QStringLiteral("PlaybackStatus")).toString());
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        seen.insert(it.key(), it.value());
}

// Starts serving and takes the player's properties as a client does when
// the name appears.
void MprisTest::startService()
{
    // start() does not wait for the bus: serviceName() stays empty until a name has been granted,
    // and a call made before that would have no destination. A failed check returns from this
    // helper only, not from the case that called it.
    service = std::make_unique<MprisService>(*Form1);
    service->start();
    QTRY_VERIFY_WITH_TIMEOUT(!service->serviceName().isEmpty(), 10000);
    QDBusMessage getAll = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("GetAll"));
    getAll << player;
    // Asynchronous, because the service answers on this same thread: a blocking call would stop
    // the event loop that has to produce the answer. The reply replaces `seen` as a whole. Maps
    // nested in it, such as Metadata, stay packed as QDBusArgument, so readers unpack them with
    // qdbus_cast.
    QDBusPendingReply<QVariantMap> reply = client.asyncCall(getAll);
    QTRY_VERIFY(reply.isFinished());
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    seen = reply.value();
}

// The service lives on this thread, so the calls wait with the loop running.
QVariant MprisTest::get(const QString &interface, const QString &property)
{
    // An error reply and a wait of ten seconds without a reply both give an invalid QVariant. That
    // converts to false, 0 or an empty string, so a case that must tell a failed read from such a
    // value asks isValid(). Cases also use this read as a barrier: the bus keeps the order of one
    // sender's messages, so the answer comes after the commands sent earlier have been taken up.
    QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
    message << interface << property;
    QDBusPendingReply<QDBusVariant> reply = client.asyncCall(message);
    if (!QTest::qWaitFor([&] { return reply.isFinished(); }, 10000) || reply.isError())
        return {};
    // Change signals sent before the reply reach their slot now.
    QCoreApplication::processEvents();
    return reply.value().variant();
}

// For methods without arguments that are expected to succeed. An error reply fails the running
// case but returns from this helper only, so transitions checks currentTestFailed() after its
// steps. Calls with arguments, or with an expected error, go through callError.
void MprisTest::call(const QString &method, const QString &interface)
{
    QDBusPendingCall pending = client.asyncCall(
        QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath, interface, method));
    QTRY_VERIFY(pending.isFinished());
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
}

QString MprisTest::callError(QDBusMessage message)
{
    // "no answer" is not a D-Bus error name, so a timeout matches neither the empty string of a
    // success nor any error a case expects.
    QDBusPendingCall pending = client.asyncCall(message);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 10000))
        return QStringLiteral("no answer");
    // Lets signals that came along with the reply reach their slots, so that `seen` and seekedTo
    // are up to date when the caller looks at them.
    QCoreApplication::processEvents();
    return pending.isError() ? pending.error().name() : QString();
}

// Set takes a variant as its third argument, hence the QDBusVariant: a bare QVariant would be sent
// as the plain type inside it. The inner type survives the journey, so the service can tell a
// string or an integer from a double, and the rows of volume_data depend on that.
QString MprisTest::setVolume(const QVariant &value)
{
    QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Set"));
    message << player << QStringLiteral("Volume") << QVariant::fromValue(QDBusVariant(value));
    return callError(message);
}

// Metadata is a map inside a variant and arrives as a QDBusArgument, which qdbus_cast unpacks.
// With no track open the map is empty and so is the path returned; commandsFromEachState relies on
// this to see the first choice as a new track.
QString MprisTest::trackId()
{
    const QVariantMap metadata = qdbus_cast<QVariantMap>(get(player, QStringLiteral("Metadata")));
    return metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}

// Chooses an entry as a click would: the selection is in place before the click handler runs, and
// the handler goes through dispatchEvent, as the glyph clicks of the cases do. Returns the index,
// or -1 when no entry has that text, so callers check for >= 0.
int MprisTest::chooseByName(const QString &name)
{
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
        if (asQString(Form1->ListBox1->itemText(i)) == name) {
            Form1->ListBox1->setItemIndex(i);
            dispatchEvent([] { Form1->ListBox1Click(Form1->ListBox1); });
            return i;
        }
    return -1;
}

// Each row reads one property from a newly started program that lists one track with nothing
// chosen.
void MprisTest::identityAndFixedProperties_data()
{
    QTest::addColumn<QString>("interface");
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("Identity") << root << "Identity" << QVariant(QStringLiteral(u"Lumetra {П.\\CD}"));
    QTest::newRow("DesktopEntry") << root << "DesktopEntry" << QVariant(QStringLiteral("org.lumetra.Player"));
    QTest::newRow("CanQuit") << root << "CanQuit" << QVariant(true);
    QTest::newRow("CanRaise") << root << "CanRaise" << QVariant(true);
    QTest::newRow("HasTrackList") << root << "HasTrackList" << QVariant(false);
    QTest::newRow("SupportedMimeTypes") << root << "SupportedMimeTypes"
                                        << QVariant(QStringList{QStringLiteral("audio/mpeg")});
    // From here on the rows are the player's state before a choice. Metadata is empty although a
    // sound is open, and CanPlay and CanPause are false while CanControl is true: the controls
    // exist, but there is nothing yet for them to act on.
    QTest::newRow("PlaybackStatus") << player << "PlaybackStatus" << QVariant(QStringLiteral("Stopped"));
    QTest::newRow("Metadata") << player << "Metadata" << QVariant(QVariantMap());
    QTest::newRow("Position") << player << "Position" << QVariant(qlonglong(0));
    QTest::newRow("Rate") << player << "Rate" << QVariant(1.0);
    QTest::newRow("Volume") << player << "Volume" << QVariant(1.0);
    QTest::newRow("CanSeek") << player << "CanSeek" << QVariant(false);
    QTest::newRow("CanControl") << player << "CanControl" << QVariant(true);
    QTest::newRow("CanPlay") << player << "CanPlay" << QVariant(false);
    QTest::newRow("CanPause") << player << "CanPause" << QVariant(false);
    // Next takes the first entry while none is selected.
    QTest::newRow("CanGoNext") << player << "CanGoNext" << QVariant(true);
    // With nothing selected there is no entry to go back to, so Next and Previous differ here.
    QTest::newRow("CanGoPrevious") << player << "CanGoPrevious" << QVariant(false);
}

// Before any choice, with the start-up sound still open in the player.
void MprisTest::identityAndFixedProperties()
{
    QFETCH(QString, interface);
    QFETCH(QString, property);
    QFETCH(QVariant, expected);
    program->addTrack(QStringLiteral("a.mp3"));
    program->start();
    startService();
    QVariant value = get(interface, property);
    // A nested map arrives as a QDBusArgument, which would not compare equal to the expected
    // QVariantMap. Among the rows this concerns Metadata; the list of MIME types already arrives
    // as a QStringList.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        value = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    QCOMPARE(value, expected);
}

void MprisTest::transitions_data()
{
    // `before` holds the steps that lead to the starting state, and `action` is the one step whose
    // effect is checked. The steps are the words that the lambda in transitions understands.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("status");
    // An empty title means that Metadata must be an empty map, as after a file that could not be
    // opened.
    QTest::addColumn<QString>("title");
    // A mask compared as a whole with lookBits(). The rows have I5 | I27 for the playing look and
    // I29 | I19 for the look after Pause or Stop. I5 | I19 is the mixture left when the Next or
    // Previous glyph plays while the slot still offers Play.
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("errorBox");
    const QStringList chosen{QStringLiteral("choose a.mp3")};
    QTest::newRow("choice") << QStringList() << "choose a.mp3" << "Playing" << "a"
                            << (I5 | I27) << false;
    QTest::newRow("Pause") << chosen << "Pause" << "Paused" << "a" << (I29 | I19)
                           << false;
    QTest::newRow("PlayPause while playing") << chosen << "PlayPause" << "Paused" << "a"
                                             << (I29 | I19) << false;
    QTest::newRow("Play after Pause") << chosen + QStringList{"Pause"} << "Play" << "Playing" << "a" << (I5 | I27) << false;
    QTest::newRow("PlayPause after Pause") << chosen + QStringList{"Pause"} << "PlayPause" << "Playing" << "a" << (I5 | I27) << false;
    QTest::newRow("Stop") << chosen << "Stop" << "Stopped" << "a" << (I29 | I19)
                          << false;
    QTest::newRow("Play after Stop") << chosen + QStringList{"Stop"} << "Play" << "Playing" << "a" << (I5 | I27) << false;
    // The window's Next glyph plays on under the stopped look: the slot
    // still offers Play.
    QTest::newRow("Next glyph after Stop") << chosen + QStringList{"Stop"} << "glyph Next" << "Playing" << "a"
                                           << (I5 | I19) << false;
    QTest::newRow("Previous glyph after Pause") << chosen + QStringList{"Pause"} << "glyph Previous" << "Playing"
                                                << "a" << (I5 | I19) << false;
    // A command whose glyph is not offered does nothing, though it would
    // be heard: Pause while the Next glyph plays under the stopped look,
    // Play while the slot still offers Pause after the end.
    QTest::newRow("Pause while the slot offers Play") << chosen + QStringList{"Stop", "glyph Next"} << "Pause"
                                                      << "Playing" << "a" << (I5 | I19) << false;
    QTest::newRow("Play after the end") << QStringList{"choose short.mp3", "wait for the end"} << "Play"
                                        << "Stopped" << "short" << (I5 | I27) << false;
    // Differs from the row above it. After the end the slot still offers Pause, so Play finds no
    // glyph to click, whereas PlayPause clicks the one that is there: the look changes to I29 |
    // I19, and the status stays Stopped because nothing was being heard.
    QTest::newRow("PlayPause after the end") << QStringList{"choose short.mp3", "wait for the end"} << "PlayPause"
                                             << "Stopped" << "short" << (I29 | I19) << false;
    // The window keeps its playing look at the end; what is heard is silence.
    QTest::newRow("track played to its end") << QStringList{"choose short.mp3"} << "wait for the end" << "Stopped"
                                             << "short" << (I5 | I27) << false;
    // The window keeps the playing look of the track before, but the track itself is gone:
    // Metadata is emptied and the status is Stopped.
    QTest::newRow("failed choice") << chosen << "choose gone.mp3" << "Stopped" << ""
                                   << (I5 | I27) << true;
    // Stop on a track whose file has vanished ends as a failed choice does: an error box, empty
    // metadata, and the playing look still in the window.
    QTest::newRow("Stop after the file has gone") << chosen + QStringList{"remove a.mp3"} << "Stop" << "Stopped"
                                                  << "" << (I5 | I27) << true;
}

// Each step as a user or a desktop would take it; then the client must
// know the new values from the change signals alone, a fresh read must say
// the same, and the window must show what a click would have shown.
void MprisTest::transitions()
{
    QFETCH(QStringList, before);
    QFETCH(QString, action);
    QFETCH(QString, status);
    QFETCH(QString, title);
    QFETCH(int, look);
    QFETCH(bool, errorBox);
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-3s.mp3"));
    program->addTrack(QStringLiteral("short.mp3"), QStringLiteral("tone-1s.mp3"));
    // Removed after the start, when the list has been read: the entry stays in the list, and
    // choosing it is what fails.
    const QString gone = program->addTrack(QStringLiteral("gone.mp3"));
    program->start();
    QVERIFY(QFile::remove(gone));
    startService();
    // The status to wait for after a preparatory step, so that the next step starts from a settled
    // state. A step missing here, such as PlayPause, is not waited for; one that is to be used in
    // `before` needs its entry.
    const QHash<QString, QString> settled{{"Pause", "Paused"},
                                          {"Stop", "Stopped"},
                                          {"Play", "Playing"},
                                          {"glyph Next", "Playing"},
                                          {"wait for the end", "Stopped"}};
    std::shared_ptr<BoxSeen> box;
    // Carries out one step by its text. The same lambda runs the preparation and the action, and
    // it tells them apart by comparing with `action`: the waits belong to the preparation, while
    // the action's outcome is judged below. A preparatory step with the same text as the action
    // would lose its wait.
    auto step = [&](const QString &what) {
        // Has to be armed before the step: the box runs its own event loop, and with nobody to
        // close it the step would not come back.
        if (what == action && errorBox)
            box = closeNextBox();
        // "choose " and "remove " are both seven characters long, so mid(7) leaves the file name:
        // "choose a.mp3" gives "a.mp3".
        if (what.startsWith(QLatin1String("choose ")))
            QVERIFY(chooseByName(what.mid(7)) >= 0);
        else if (what == QLatin1String("glyph Next"))
            dispatchEvent([] { Form1->Image24Click(Form1->Image24); });
        else if (what == QLatin1String("glyph Previous"))
            dispatchEvent([] { Form1->Image18Click(Form1->Image18); });
        else if (what.startsWith(QLatin1String("remove ")))
            QVERIFY(QFile::remove(program->trackDir() + QLatin1Char('/') + what.mid(7)));
        else if (what != QLatin1String("wait for the end"))
            call(what);
        if (what != action && settled.contains(what))
            QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), settled.value(what));
        if (what.startsWith(QLatin1String("choose ")) && what != action) {
            QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
            // A pause right at the start would hold nothing: silence at 0 is Stopped.
            QTRY_VERIFY(get(player, QStringLiteral("Position")).toLongLong() > 0);
        }
    };
    // A QVERIFY or QTRY that fails inside the lambda leaves only the lambda, so each step is
    // followed by a look at currentTestFailed().
    for (const QString &what : before) {
        step(what);
        if (QTest::currentTestFailed())
            return;
    }
    // Forgets the statuses told during the preparation. What is in the list afterwards was caused
    // by the action, and the check further down wants each entry to be the final status: a passing
    // "Stopped" while a track is being opened fails the case.
    statusHistory.clear();
    step(action);
    if (QTest::currentTestFailed())
        return;
    if (errorBox) {
        QTRY_VERIFY(box->shown);
        QVERIFY(!box->text.isEmpty());
    }

    QTRY_COMPARE_WITH_TIMEOUT(seen.value(QStringLiteral("PlaybackStatus")).toString(), status, 10000);
    // The slot offers one of the two: the track can be played and paused.
    for (const char *can : {"CanPlay", "CanPause"}) {
        // The signal is waited for and then a read must agree. After an error box this takes a
        // moment, since the commands come back only once the box has been closed.
        QTRY_VERIFY2(seen.value(QLatin1String(can)).toBool(), can);
        QVERIFY2(get(player, QLatin1String(can)).toBool(), can);
    }
    // Next and Previous go by the list: a, gone, short.
    const int selected = Form1->ListBox1->ItemIndex();
    // The list has three entries whatever the order they were added in. On a.mp3 (0) only Next is
    // possible, on gone.mp3 (1) both are, and on short.mp3 (2) only Previous is, which is the
    // state in the rows that play to the end.
    QTRY_COMPARE(seen.value(QStringLiteral("CanGoNext")).toBool(), selected < 2);
    QCOMPARE(get(player, QStringLiteral("CanGoPrevious")).toBool(), selected > 0);
    QCOMPARE(seen.value(QStringLiteral("CanGoPrevious")).toBool(), selected > 0);
    const QVariantMap metadata = qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), title);
    // Catches a map without a title: a failed open must leave no keys at all, and an open track
    // must leave some.
    QCOMPARE(metadata.isEmpty(), title.isEmpty());

    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), status);
    // Nothing else was heard on the way, not even for a moment.
    for (const QString &told : std::as_const(statusHistory))
        QCOMPARE(told, status);

    QCOMPARE(lookBits(), look);
    // Ties what the bus says to the player itself: the status is Playing exactly when the player's
    // mode is mpPlaying.
    const TMPModes mode = Form1->MediaPlayer1->Mode();
    QCOMPARE(mode == TMPModes::mpPlaying, status == QLatin1String("Playing"));
}

void MprisTest::commandsBeforeAnyChoiceChangeNothing_data()
{
    QTest::addColumn<QString>("method");
    // Next takes the first entry (commandsFromEachState).
    for (const char *method : {"Play", "Pause", "PlayPause", "Stop", "Previous"})
        QTest::newRow(method) << QString::fromLatin1(method);
}

void MprisTest::commandsBeforeAnyChoiceChangeNothing()
{
    QFETCH(QString, method);
    program->addTrack(QStringLiteral("a.mp3"));
    program->start();
    startService();
    // The name of the sound the player has open from the start; a command that opened or closed
    // something would change it.
    const QString fileName = asQString(Form1->MediaPlayer1->FileName);
    call(method);
    // A read is answered after the command has been carried out.
    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(asQString(Form1->MediaPlayer1->FileName), fileName);
    // The look of a window in which nothing has been chosen yet: Image5 is shown and the other
    // three are hidden.
    QVERIFY(isShown(Form1->Image5));
    QVERIFY(!isShown(Form1->Image29));
    QVERIFY(!isShown(Form1->Image19));
    QVERIFY(!isShown(Form1->Image27));
    QVERIFY(asQString(Form1->Label1->Caption()).isEmpty());
    // No signal at all since init(), not even one that repeats known values. The read above has
    // already delivered whatever was on its way.
    QCOMPARE(changeSignals, 0);
}

// `entry` is chosen before the command, with -1 for no choice; `selected` is the list index
// afterwards; `newTrack` tells whether mpris:trackid must change, which shows that a track was
// opened and not merely paused or started again.
void MprisTest::commandsFromEachState_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("newTrack");
    // From the middle entry (b) of a, b, c.
    const QStringList states{"Playing", "Paused", "Stopped"};
    // Fifteen rows, five commands from three states. Next goes from 1 to 2 and Previous from 1 to
    // 0, and both play even out of Paused or Stopped. PlayPause gives Paused from Playing and
    // Playing from the other two. Stop and Volume keep the entry and the track id.
    for (const QString &state : states) {
        const QByteArray from = state.toLatin1();
        QTest::newRow(from + " × Next") << state << 1 << "Next" << "Playing" << 2 << true;
        QTest::newRow(from + " × Previous") << state << 1 << "Previous" << "Playing" << 0 << true;
        QTest::newRow(from + " × PlayPause") << state << 1 << "PlayPause"
                                             << (state == QLatin1String("Playing") ? "Paused" : "Playing") << 1
                                             << false;
        QTest::newRow(from + " × Stop") << state << 1 << "Stop" << "Stopped" << 1 << false;
        QTest::newRow(from + " × Volume") << state << 1 << "Volume" << state << 1 << false;
    }
    // At the ends of the list, and with nothing selected yet.
    QTest::newRow("Playing the last × Next") << "Playing" << 2 << "Next" << "Playing" << 2 << false;
    QTest::newRow("Playing the first × Previous") << "Playing" << 0 << "Previous" << "Playing" << 0 << false;
    QTest::newRow("none × Next") << "none" << -1 << "Next" << "Playing" << 0 << true;
    QTest::newRow("none × Previous") << "none" << -1 << "Previous" << "Stopped" << -1 << false;
}

// Next and Previous choose list entries as the Down and Up keys do; the
// other commands are the clicks on their glyphs; Volume changes nothing of
// what plays.
void MprisTest::commandsFromEachState()
{
    QFETCH(QString, state);
    QFETCH(int, entry);
    QFETCH(QString, command);
    QFETCH(QString, status);
    QFETCH(int, selected);
    QFETCH(bool, newTrack);
    const QStringList names{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3")};
    // Ten seconds of sound, so that no track reaches its end, and thereby Stopped, while the case
    // is still checking.
    for (const QString &name : names)
        program->addTrack(name, QStringLiteral("tone-10s-320k.mp3"));
    program->start();
    startService();
    if (entry >= 0) {
        QVERIFY(chooseByName(names[entry]) >= 0);
        // Pause or Stop is sent once something has been heard; a pause at position 0 would be
        // reported as Stopped, and the wait for Paused below would fail.
        QTRY_VERIFY(get(player, QStringLiteral("Position")).toLongLong() > 0);
        if (state != QLatin1String("Playing"))
            call(state == QLatin1String("Paused") ? QStringLiteral("Pause") : QStringLiteral("Stop"));
        QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), state);
    }
    // Empty when nothing has been chosen. For "none × Next" the later id is then different, and
    // for "none × Previous" both are empty and compare equal.
    const QString idBefore = trackId();

    if (command == QLatin1String("Volume"))
        QCOMPARE(setVolume(0.5), QString());
    else
        call(command);

    QTRY_COMPARE_WITH_TIMEOUT(seen.value(QStringLiteral("PlaybackStatus"), QStringLiteral("Stopped")).toString(),
                              status, 10000);
    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), status);
    QCOMPARE(Form1->ListBox1->ItemIndex(), selected);
    QCOMPARE(trackId() != idBefore, newTrack);
    // With nothing selected there is no caption and no file name of a track to compare.
    if (selected >= 0) {
        QCOMPARE(asQString(Form1->Label1->Caption()), names[selected]);
        QVERIFY(asQString(Form1->MediaPlayer1->FileName).endsWith(names[selected]));
        QCOMPARE(Form1->MediaPlayer1->Mode() == TMPModes::mpPlaying, status == QLatin1String("Playing"));
    }
    QCOMPARE(get(player, QStringLiteral("CanGoNext")).toBool(), selected < 2);
    QCOMPARE(get(player, QStringLiteral("CanGoPrevious")).toBool(), selected > 0);
    // Needs no waiting: the reads just before have delivered the signals, so what the client was
    // told must already agree with what it reads.
    QCOMPARE(seen.value(QStringLiteral("CanGoNext")).toBool(), selected < 2);
    QCOMPARE(seen.value(QStringLiteral("CanGoPrevious")).toBool(), selected > 0);
    const double volume = command == QLatin1String("Volume") ? 0.5 : 1.0;
    // Checked for every command, so this also shows that Next, Previous, PlayPause and Stop leave
    // the volume at 1.0.
    QCOMPARE(get(player, QStringLiteral("Volume")).toDouble(), volume);
    QCOMPARE(Form1->MediaPlayer1->volume(), volume);
}

// `volume` is what must be in force after the write. A number outside the range is brought to the
// nearer end without an error: -5.0 gives 0.0 and 7.5 gives 1.0.
void MprisTest::volume_data()
{
    QTest::addColumn<QVariant>("written");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("volume");
    const QString invalid = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    QTest::newRow("0.3") << QVariant(0.3) << QString() << 0.3;
    QTest::newRow("0") << QVariant(0.0) << QString() << 0.0;
    QTest::newRow("below 0") << QVariant(-5.0) << QString() << 0.0;
    QTest::newRow("above 1") << QVariant(7.5) << QString() << 1.0;
    // NaN compares false with both ends of the range, so limiting alone would not catch it; it is
    // refused as an argument. Refused writes leave the 1.0 from the start. The integer 0 is
    // refused as well and not converted, or the volume would be 0 here.
    QTest::newRow("NaN") << QVariant(qQNaN()) << invalid << 1.0;
    QTest::newRow("a string") << QVariant(QStringLiteral("0.3")) << invalid << 1.0;
    QTest::newRow("an integer") << QVariant(int(0)) << invalid << 1.0;
}

// A written volume is the player's, told to every client, and kept for the
// next track.
void MprisTest::volume()
{
    QFETCH(QVariant, written);
    QFETCH(QString, error);
    QFETCH(double, volume);
    program->addTrack(QStringLiteral("a.mp3"));
    program->addTrack(QStringLiteral("b.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QCOMPARE(setVolume(written), error);
    QCOMPARE(get(player, QStringLiteral("Volume")).toDouble(), volume);
    // A new value has to be told by a signal, which may come a little later, hence the wait. With
    // 1.0 nothing has changed and there may be no signal to wait for, so the client must merely
    // not have been told something else.
    if (volume != 1.0)
        QTRY_COMPARE(seen.value(QStringLiteral("Volume")).toDouble(), volume);
    else
        QVERIFY(!seen.contains(QStringLiteral("Volume")) || seen.value(QStringLiteral("Volume")).toDouble() == 1.0);
    QCOMPARE(Form1->MediaPlayer1->volume(), volume);
    // Next opens another file in the same player, where a volume kept per track would fall back to
    // 1.0.
    call(QStringLiteral("Next"));
    QTRY_COMPARE(Form1->ListBox1->ItemIndex(), 1);
    QCOMPARE(get(player, QStringLiteral("Volume")).toDouble(), volume);
    QCOMPARE(Form1->MediaPlayer1->volume(), volume);
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
}

// `chosen` is the list index the URI must lead to, or -1 where it must be refused.
void MprisTest::openUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<int>("chosen");
    // {root} is the CD folder: player/ and Lumetra/ in it.
    QTest::newRow("a listed track") << "file://{root}/Lumetra/%D0%BF%D1%96%D1%81%D0%BD%D1%8F.mp3" << 1;
    QTest::newRow("the same, unencoded") << QString::fromUtf8("file://{root}/Lumetra/пісня.mp3") << 1;
    QTest::newRow("through ..") << "file://{root}/player/../Lumetra/a.mp3" << 0;
    QTest::newRow("outside the folder") << "file://{root}/player/outside.mp3" << -1;
    // late.mp3 is a real file in the right folder but was put there after the list was read, so
    // being in the folder does not suffice: the file must be an entry of the list.
    QTest::newRow("not listed") << "file://{root}/Lumetra/late.mp3" << -1;
    QTest::newRow("missing") << "file://{root}/Lumetra/none.mp3" << -1;
    QTest::newRow("not a file URI") << "http://example.org/Lumetra/a.mp3" << -1;
    QTest::newRow("a bare path") << "{root}/Lumetra/a.mp3" << -1;
    QTest::newRow("another host") << "file://example.org{root}/Lumetra/a.mp3" << -1;
    // The same file as file:///… (RFC 8089).
    QTest::newRow("at localhost") << "file://localhost{root}/Lumetra/a.mp3" << 0;
    QTest::newRow("at LOCALHOST") << "file://LOCALHOST{root}/Lumetra/%D0%BF%D1%96%D1%81%D0%BD%D1%8F.mp3" << 1;
    QTest::newRow("the folder") << "file://{root}/Lumetra" << -1;
}

// OpenUri chooses the entry of a listed track; anything else is refused
// with an error and changes nothing.
void MprisTest::openUri()
{
    QFETCH(QString, uri);
    QFETCH(int, chosen);
    program->addTrack(QStringLiteral("a.mp3"));
    program->addTrack(QStringLiteral("пісня.mp3"));
    program->start();
    startService();
    // Put there after the list was read.
    QVERIFY(QFile::copy(fixturePath(u"tone-2s.mp3"), program->trackDir() + "/late.mp3"));
    QVERIFY(QFile::copy(fixturePath(u"tone-2s.mp3"),
                        program->playerDir() + "/outside.mp3"));
    // The folder above the track folder, put in for {root} in the row's text. This local name
    // hides the interface constant `root` for the rest of the function.
    const QString root = QFileInfo(program->trackDir()).absolutePath();
    QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                          player, QStringLiteral("OpenUri"));
    message << QString(uri).replace(QLatin1String("{root}"), root);
    const QString error = callError(message);
    if (chosen < 0) {
        // Refusal has to be complete: the error goes to the caller, and the status, the selection
        // and the caption stay as they were before any choice.
        QCOMPARE(error, QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
        QCOMPARE(Form1->ListBox1->ItemIndex(), -1);
        QVERIFY(asQString(Form1->Label1->Caption()).isEmpty());
        return;
    }
    QCOMPARE(error, QString());
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    QCOMPARE(Form1->ListBox1->ItemIndex(), chosen);
    QCOMPARE(asQString(Form1->Label1->Caption()), asQString(Form1->ListBox1->itemText(chosen)));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
}

// Thousands of commands sent at once, as a held media key or a runaway
// script sends them: every call is answered, only the last choice of a
// track is opened, and the program answers at once afterwards.
void MprisTest::burstOpensOnlyItsLastChoice()
{
    const QStringList names{QStringLiteral("a.mp3"), QStringLiteral("b.mp3"), QStringLiteral("c.mp3"),
                            QStringLiteral("d.mp3")};
    for (const QString &name : names)
        program->addTrack(name);
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QString idBefore = trackId();
    // The id is an object path that ends in a number, as in /org/lumetra/Player/Track/5; section
    // with -1 takes that last part. The difference between two such numbers tells how many tracks
    // were opened in between.
    const int serialBefore = idBefore.section(QLatin1Char('/'), -1).toInt();

    // 2000 commands: Next and Previous choose entries, PlayPause pauses
    // and plays in between; the last one chooses the last entry.
    const QStringList pattern{"Next", "PlayPause", "Next", "PlayPause", "PlayPause", "Previous", "PlayPause", "Next"};
    QList<QDBusPendingCall> pending;
    int index = 0;
    for (int i = 0; i < 2000; ++i) {
        const QString method = pattern[i % pattern.size()];
        // Follows the list as the program should, stopping at both ends: four names allow the
        // indexes 0 to 3.
        if (method == QLatin1String("Next"))
            index = qMin(index + 1, int(names.size()) - 1);
        else if (method == QLatin1String("Previous"))
            index = qMax(index - 1, 0);
        // The loop does not return to the event loop between the calls, so the service, which
        // lives on this thread, begins to answer after the last of them has been handed over.
        pending.append(client.asyncCall(
            QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath, player, method)));
    }
    // Checks the case itself: if the pattern or the names change, the expected end has to be
    // thought through again.
    QCOMPARE(index, 3);
    QElapsedTimer sinceSent;
    sinceSent.start();
    QVERIFY(QTest::qWaitFor([&] {
        return std::all_of(pending.cbegin(), pending.cend(), [](const QDBusPendingCall &call) { return call.isFinished(); });
    }, 20000));
    for (const QDBusPendingCall &call : std::as_const(pending))
        QVERIFY2(!call.isError(), qPrintable(call.error().message()));
    // One more round trip behind the burst: it would time out if the program were still busy
    // opening tracks.
    const QString status = get(player, QStringLiteral("PlaybackStatus")).toString();
    qInfo("all %lld calls answered and a status read %lld ms after the last was sent", qlonglong(pending.size()),
          sinceSent.elapsed());
    QCOMPARE(status, QStringLiteral("Playing"));
    QCOMPARE(Form1->ListBox1->ItemIndex(), index);
    QCOMPARE(asQString(Form1->Label1->Caption()), names[index]);
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    // Each opened track gets a track id of its own: the burst opened as few
    // tracks as it had turns, far fewer than its choices.
    const int serialAfter = trackId().section(QLatin1Char('/'), -1).toInt();
    // The burst holds 1000 Next and Previous commands. Opening a track for each would raise the
    // number by hundreds; at least one new track is required, since the last entry was not the one
    // open before.
    QVERIFY2(serialAfter > serialBefore && serialAfter - serialBefore < 50,
             qPrintable(QStringLiteral("%1 tracks opened").arg(serialAfter - serialBefore)));
}

// The progress tick queries the player ten times a second; the controls
// hear only of what changed (a command, the end of the track), so they
// read the window only then.
void MprisTest::readsOnlyWhatChanged()
{
    // Two seconds leave room for the first quiet half second while it plays, and for Pause and
    // Play, before the end is reached.
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-2s.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    // Every outcome the player tells.
    QList<int> told;
    // Only the number of calls matters, so a plain 0 is stored for each. The lambda refers to the
    // local list, so the observer has to be removed before the list goes; the guard does that on
    // an early return too, and asks for Form1 in case the form no longer exists.
    const int observer = Form1->MediaPlayer1->observeOutcomes([&told] { told.append(0); });
    const auto forget = qScopeGuard([observer] {
        if (Form1)
            Form1->MediaPlayer1->forgetObserver(observer);
    });
    // Counts what the player tells while the event loop runs for `ms`. Half a second covers about
    // five progress ticks, so a count of 0 shows that a tick that finds no change is not told.
    const auto quietFor = [&](int ms) {
        told.clear();
        QTest::qWait(ms);
        return told.count();
    };
    QCOMPARE(quietFor(500), 0);
    call(QStringLiteral("Pause"));
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
    QCOMPARE(quietFor(500), 0);
    told.clear();
    call(QStringLiteral("Play"));
    // Not waited for: the outcome has to be there by the time the reply to Play has come back.
    QVERIFY(!told.isEmpty());
    // The end of the track is found by a tick's query, and told.
    QTRY_COMPARE_WITH_TIMEOUT(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"),
                              5000);
    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(quietFor(500), 0);
}

// Tools that read the object's description (gdbus, d-feet, language
// bindings) meet each interface once.
void MprisTest::introspectionNamesEachInterfaceOnce()
{
    program->start();
    startService();
    QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                          QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                          QStringLiteral("Introspect"));
    QDBusPendingReply<QString> reply = client.asyncCall(message);
    QTRY_VERIFY(reply.isFinished());
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    const QString xml = reply.value();
    // The quotation mark and the bracket after the name belong to the search text; without them
    // "org.mpris.MediaPlayer2" would be found in "org.mpris.MediaPlayer2.Player" as well.
    for (const char *name : {"org.freedesktop.DBus.Properties", "org.mpris.MediaPlayer2",
                             "org.mpris.MediaPlayer2.Player", "org.freedesktop.DBus.Introspectable"})
        QVERIFY2(xml.count(QStringLiteral("<interface name=\"%1\">").arg(QLatin1String(name))) == 1, name);
    QVERIFY(xml.contains(QLatin1String("<signal name=\"PropertiesChanged\">")));
}

// While an error box is open nothing of the window can be used, and the
// clients are told so; once it is closed they are told the commands are
// back.
void MprisTest::errorBoxTakesTheCommandsAwayWhileOpen()
{
    const QString path = program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-3s.mp3"));
    // A second entry makes CanGoNext true on a.mp3, so that its disappearance can be seen.
    // CanGoPrevious is false on the first entry with or without a box and is not checked.
    program->addTrack(QStringLiteral("b.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    QVERIFY(seen.value(QStringLiteral("CanPlay")).toBool() && seen.value(QStringLiteral("CanGoNext")).toBool());
    QVERIFY(QFile::remove(path));
    // The box runs a loop of its own: what the client knows is read from
    // within it, before the box is closed.
    auto box = closeNextBox(1500);
    bool boxOpen = false;
    QVariantMap whileOpen;
    QTimer::singleShot(1000, [&] {
        boxOpen = QApplication::activeModalWidget() != nullptr;
        // A copy, because `seen` goes on changing when the box closes and the commands return.
        whileOpen = seen;
    });
    // Stop fails because the file has just been removed, and that opens the box. The call itself
    // is still answered without an error.
    call(QStringLiteral("Stop"));
    QTRY_VERIFY_WITH_TIMEOUT(box->shown, 5000);
    QVERIFY(boxOpen);
    QVERIFY(!QApplication::activeModalWidget());
    for (const char *can : {"CanPlay", "CanPause", "CanGoNext"})
        QVERIFY2(!whileOpen.value(QLatin1String(can)).toBool(), can);
    for (const char *can : {"CanPlay", "CanPause", "CanGoNext"})
        QTRY_VERIFY2(seen.value(QLatin1String(can)).toBool(), can);
}

// The client takes the plain name first, as a second running program would. The service then has
// to settle on the name with its process id: for process 4321 that is BaseName with
// ".instance4321" after it.
void MprisTest::takenNameGetsInstanceSuffix()
{
    QVERIFY(client.registerService(MprisService::BaseName));
    program->start();
    service = std::make_unique<MprisService>(*Form1);
    service->start();
    QTRY_VERIFY_WITH_TIMEOUT(!service->serviceName().isEmpty(), 10000);
    QCOMPARE(service->serviceName(),
             MprisService::BaseName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
    // The plain name is given back before the read, so the answer can only come through the
    // instance name.
    QVERIFY(client.unregisterService(MprisService::BaseName));
    QCOMPARE(get(root, QStringLiteral("Identity")).toString(), QStringLiteral(u"Lumetra {П.\\CD}"));
}

// Another program holds both names: nothing is served, no box is shown,
// and the window plays as ever.
void MprisTest::refusedNamesLeaveTheProgramAsItWas()
{
    // Taking the plain name and the name with this process's id leaves the service nothing to fall
    // back on.
    const QString instance =
        MprisService::BaseName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    QVERIFY(client.registerService(MprisService::BaseName));
    QVERIFY(client.registerService(instance));
    program->addTrack(QStringLiteral("a.mp3"));
    program->start();
    service = std::make_unique<MprisService>(*Form1);
    // Connected before start(), so that the signal is not missed however early it comes.
    QSignalSpy refused(service.get(), &MprisService::refused);
    service->start();
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
    QVERIFY(service->serviceName().isEmpty());
    // Set up to catch a box in case one appears; at the end it must not have been shown.
    auto box = closeNextBox();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    // Nothing is left on the program's own connection either.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), MprisService::ObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Sent to the connection's unique name, which exists without any well-known name. An error
    // reply shows that no object is served at the path. The message hides the member function
    // get(), which needs a service name and could not be used here.
    get << player << QStringLiteral("PlaybackStatus");
    QDBusPendingCall pending = client.asyncCall(get);
    QTRY_VERIFY(pending.isFinished());
    QVERIFY(pending.isError());
    // A track has been chosen and is playing by now, and the subscription listens to any sender,
    // so a service that still sent signals without a name would be counted.
    QCOMPARE(changeSignals, 0);
    QVERIFY(!box->shown);
}

// `startsAgain` marks the commands that bring the track back to its start and must therefore be
// told with Seeked. Pause holds the position, so clients need no correction.
void MprisTest::seekedWhenTheTrackStartsAgain_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("startsAgain");
    QTest::newRow("the window's Next glyph") << "glyph Next" << true;
    QTest::newRow("the window's Previous glyph") << "glyph Previous" << true;
    QTest::newRow("Stop") << "Stop" << true;
    QTest::newRow("Pause") << "Pause" << false;
}

// A client that moves the position on by itself learns of each jump back.
void MprisTest::seekedWhenTheTrackStartsAgain()
{
    QFETCH(QString, method);
    QFETCH(bool, startsAgain);
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-10s-320k.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    // Far enough in that a jump back is unmistakable: from at least 1.5 s the position told must
    // fall below 1 s.
    QTRY_VERIFY_WITH_TIMEOUT(get(player, QStringLiteral("Position")).toLongLong() >= 1'500'000, 10000);
    if (method == QLatin1String("glyph Next"))
        dispatchEvent([] { Form1->Image24Click(Form1->Image24); });
    else if (method == QLatin1String("glyph Previous"))
        dispatchEvent([] { Form1->Image18Click(Form1->Image18); });
    else
        call(method);
    // A valid answer proves that the read succeeded, and with it the command before it has been
    // taken up. It also delivers pending signals, which the check for an empty list in the Pause
    // row depends on.
    QVERIFY(get(player, QStringLiteral("PlaybackStatus")).isValid());
    if (startsAgain) {
        // Exactly one. The list was emptied in init() and not since, so this also shows that
        // opening the track sent no Seeked.
        QTRY_COMPARE(seekedTo.size(), 1);
        QVERIFY2(seekedTo.first() < 1'000'000, qPrintable(QString::number(seekedTo.first())));
    } else {
        QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        QVERIFY(seekedTo.isEmpty());
    }
}

// Raise and Quit belong to the `root` interface, the other commands of the cases to `player`. The
// window is minimised first, so that Raise has something to undo: it must be restored and become
// the active one.
void MprisTest::raiseAndQuitAsTheWindowWould()
{
    program->start();
    startService();
    widgetOf(Form1)->showMinimized();
    QTRY_VERIFY(widgetOf(Form1)->isMinimized());
    call(QStringLiteral("Raise"), root);
    QTRY_VERIFY(!widgetOf(Form1)->isMinimized());
    QTRY_VERIFY(widgetOf(Form1)->isActiveWindow());
    call(QStringLiteral("Quit"), root);
    QTRY_VERIFY(!widgetOf(Form1)->isVisible());
}

// `offered` tells whether Metadata must carry mpris:artUrl, and `copies` how many files the covers
// folder must hold at the end.
void MprisTest::coverCache_data()
{
    QTest::addColumn<Planted>("planted");
    QTest::addColumn<CacheHome>("home");
    // One track for each picture, chosen in turn; sizes in KB.
    QTest::addColumn<QList<int>>("picturesKb");
    // A bus read right after each choice, timed: answered before the copy.
    QTest::addColumn<bool>("readWhileCopying");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<int>("copies");
    const QList<int> small{64};
    QTest::newRow("a link planted at the copy's name")
        << Planted::LinkAtName << CacheHome::Absolute << small << false << true << 1;
    QTest::newRow("a dangling link at the copy's name")
        << Planted::DanglingLinkAtName << CacheHome::Absolute << small << false << true << 1;
    // A covers folder that is itself a link is followed or not according to who owns the link:
    // another user's gets no copy and no cover is offered, while the user's own is followed to the
    // place it points to.
    QTest::newRow("the folder another user's link")
        << Planted::FolderLinkOfAnother << CacheHome::Absolute << small << false << false << 0;
    QTest::newRow("the folder the user's own link")
        << Planted::FolderLinkOfOwn << CacheHome::Absolute << small << false << true << 1;
    QTest::newRow("a picture larger than any cover")
        << Planted::Nothing << CacheHome::Absolute << QList<int>{17 * 1024} << false << false << 0;
    // Three different pictures of 8 MB would take 24 MB. Two copies, 16 MB, may stay, and the
    // first one made has to go.
    QTest::newRow("more than the bound: the oldest goes")
        << Planted::Nothing << CacheHome::Absolute << QList<int>{8 * 1024, 8 * 1024, 8 * 1024} << false << true << 2;
    QTest::newRow("a huge picture while the bus is timed")
        << Planted::Nothing << CacheHome::Absolute << QList<int>{15 * 1024} << true << true << 1;
    QTest::newRow("no home") << Planted::Nothing << CacheHome::None << small << false << false << 0;
    QTest::newRow("a relative XDG_CACHE_HOME")
        << Planted::Nothing << CacheHome::Relative << small << false << true << 1;
}

// The cover's copy stays in the user's own folder and within its bound,
// never written through a planted link, and made off the window's thread.
void MprisTest::coverCache()
{
    QFETCH(Planted, planted);
    QFETCH(CacheHome, home);
    QFETCH(QList<int>, picturesKb);
    QFETCH(bool, readWhileCopying);
    QFETCH(bool, offered);
    QFETCH(int, copies);
    QTemporaryDir user;
    QVERIFY(user.isValid());
    // Puts HOME and XDG_CACHE_HOME back when the case ends, however it ends, so that later cases
    // find the shared cache folder again.
    EnvironmentChange environment;
    const QString absolute = user.filePath(QStringLiteral("cache"));
    // Both variables are settled before the program and the service start. Without HOME there is
    // no ~/.cache to fall back on either, which is the "no home" row: the track plays but has no
    // cover.
    environment.set("HOME", home == CacheHome::None ? std::nullopt : std::optional(user.path().toUtf8()));
    if (home == CacheHome::Absolute)
        environment.set("XDG_CACHE_HOME", absolute.toUtf8());
    else
        environment.set("XDG_CACHE_HOME", home == CacheHome::Relative ? std::optional(QByteArray("cache")) : std::nullopt);
    // A relative XDG_CACHE_HOME counts for nothing: the copies go to ~/.cache.
    const QString folder = (home == CacheHome::Relative ? user.filePath(QStringLiteral(".cache")) : absolute)
                           + QStringLiteral("/lumetra/covers");
    QList<QByteArray> pictures;
    for (int i = 0; i < picturesKb.size(); ++i) {
        // The second argument differs for each picture, so their contents and with them the names
        // of their copies differ; equal pictures would share one file and the count would be
        // wrong. The tracks have to be in the folder before the start, when the list is read.
        pictures.append(id3::paddedPicture(qsizetype(picturesKb[i]) * 1024, i + 1));
        writeTrackWithPicture(program->trackDir() + QStringLiteral("/cover %1.mp3").arg(i), pictures.last());
    }

    const QString victim = user.filePath(QStringLiteral("victim.txt"));
    const QString elsewhere = user.filePath(QStringLiteral("elsewhere"));
    const QByteArray victimText("the user's own words");
    // Makes the covers folder itself and puts a link exactly where the copy of the first picture
    // will go. A program that simply opened that name for writing would write into the link's
    // target.
    const auto plantAtName = [&](const QString &target) {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(target, folder + QLatin1Char('/') + copyName(pictures.first())));
    };
    switch (planted) {
    case Planted::Nothing:
        break;
    case Planted::LinkAtName: {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(victimText) == victimText.size());
        file.close();
        plantAtName(victim);
        break;
    }
    // Here writing through the link would create nowhere.png, whose absence is checked at the end.
    case Planted::DanglingLinkAtName:
        plantAtName(user.filePath(QStringLiteral("nowhere.png")));
        break;
    case Planted::FolderLinkOfAnother:
    case Planted::FolderLinkOfOwn:
        // Makes the folder above only: the last part of the path must still be free, because the
        // link takes its place.
        QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(QFile::link(elsewhere, folder));
        if (planted == Planted::FolderLinkOfAnother) {
            if (::geteuid() != 0)
                QSKIP("only root can make a link that is another user's");
            // lchown changes the owner of the link itself, where chown would follow it to the
            // target. Giving a file to another user takes root, hence the skip above.
            QCOMPARE(::lchown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        }
        break;
    }
    // The checks in plantAtName and writeTrackWithPicture return from those functions alone;
    // without this the case would go on with an incomplete setup.
    if (QTest::currentTestFailed())
        return;

    program->start();
    startService();
    // Listens before the first choice, since the copy is made on another thread and may be done
    // soon. One signal is awaited for each picture small enough to be read, also in the rows where
    // no cover is offered: the signal tells that the attempt is over, not that it succeeded.
    QSignalSpy copied(&service->covers(), &MprisCovers::copied);
    for (int i = 0; i < pictures.size(); ++i) {
        const QString title = QStringLiteral("cover %1").arg(i);
        QVERIFY(chooseByName(title + QStringLiteral(".mp3")) >= 0);
        if (readWhileCopying) {
            QElapsedTimer clock;
            clock.start();
            // Sent right after the choice, while the copy is still being made. The title has to be
            // there already and the cover's address must not, and the number of finished copies
            // must still be that of the earlier tracks: none for the first one.
            const QVariantMap first = qdbus_cast<QVariantMap>(get(player, QStringLiteral("Metadata")));
            qInfo("Metadata read in %lld ms while a %d KB cover was copied", clock.elapsed(), picturesKb[i]);
            QCOMPARE(first.value(QStringLiteral("xesam:title")).toString(), title);
            QVERIFY2(!first.contains(QStringLiteral("mpris:artUrl")), "the read waited for the cover's copy");
            QCOMPARE(copied.count(), i);
        }
        // A picture larger than any cover is not even read from the file.
        if (pictures[i].size() <= TrackTags::largestPicture)
            QTRY_VERIFY_WITH_TIMEOUT(copied.count() > i, 30000);
        const QVariantMap metadata = qdbus_cast<QVariantMap>(get(player, QStringLiteral("Metadata")));
        QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), title);
        const QString art = metadata.value(QStringLiteral("mpris:artUrl")).toString();
        // An address is offered exactly in the rows that allow a copy; the rest of the loop
        // examines that copy.
        QCOMPARE(!art.isEmpty(), offered);
        if (!offered)
            continue;
        // Told to the clients too, once made.
        QTRY_COMPARE(qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata")))
                         .value(QStringLiteral("mpris:artUrl")).toString(), art);
        const QFileInfo copy(QUrl(art).toLocalFile());
        // Both sides are resolved because in the row with the user's own link the folder is a
        // link, and the copy really lies in `elsewhere`.
        QCOMPARE(copy.canonicalPath(), QFileInfo(folder).canonicalFilePath());
        // Where a link was planted at the name, it has to have been replaced by a regular file.
        QVERIFY(copy.isFile() && !copy.isSymLink());
        QFile file(copy.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll() == pictures[i]);
    }

    // Hidden files count too, so a temporary file with a leading dot left behind by the copying
    // would be noticed. A folder that was never made gives an empty list, as in the "no home" row.
    const QFileInfoList kept = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden);
    QCOMPARE(kept.size(), copies);
    qint64 total = 0;
    QStringList names;
    for (const QFileInfo &file : kept) {
        total += file.size();
        names.append(file.fileName());
    }
    QVERIFY2(total <= coverCacheBound, qPrintable(QString::number(total)));
    if (copies > 0)
        QVERIFY(names.contains(copyName(pictures.last())));
    // Applies to the row with three pictures and two copies: the newest was found just above, and
    // the one missing has to be the first.
    if (copies < pictures.size() && offered)
        QVERIFY2(!names.contains(copyName(pictures.first())), "the oldest copy was kept");
    // The link pointed at this file; its text must have survived the copy made under the same
    // name.
    if (planted == Planted::LinkAtName) {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), victimText);
    }
    if (planted == Planted::DanglingLinkAtName)
        QVERIFY(!QFileInfo::exists(user.filePath(QStringLiteral("nowhere.png"))));
    if (planted == Planted::FolderLinkOfAnother)
        QVERIFY(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Nothing is written where the program was started.
    QVERIFY(QDir(program->playerDir()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void MprisTest::commandsAroundABox_data()
{
    QTest::addColumn<QString>("method");
    // Sent with the bad choice (in its turn or the next), or while its box
    // is open.
    QTest::addColumn<bool>("whileOpen");
    // The error of a call sent while the box is open.
    QTest::addColumn<QString>("error");
    // The one error expected for each player command sent while a box is open. Raise belongs to
    // the other interface and touches nothing the box protects, so it succeeds.
    const QString refused = QString::fromLatin1(BoxOpenError);
    // (Next and Previous would be choices of their own: only the last
    // choice of a turn is opened.)
    for (const char *method : {"Stop", "Pause", "PlayPause"})
        QTest::newRow(QByteArray(method) + " sent with the bad choice") << QString::fromLatin1(method) << false
                                                                        << QString();
    for (const char *method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous", "OpenUri", "Seek"})
        QTest::newRow(QByteArray(method) + " while the box is open") << QString::fromLatin1(method) << true
                                                                     << refused;
    QTest::newRow("Raise while the box is open") << "Raise" << true << QString();
}

// One fault gives one box; while it is open the commands are refused, and
// none of them is carried out once it is closed. Then the person chooses
// another track, and it plays.
void MprisTest::commandsAroundABox()
{
    QFETCH(QString, method);
    QFETCH(bool, whileOpen);
    QFETCH(QString, error);
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-10s-320k.mp3"));
    program->addTrack(QStringLiteral("b.mp3"));
    const QString gone = program->addTrack(QStringLiteral("gone.mp3"));
    program->start();
    // The list has been read, so the entry is still there and OpenUri accepts it; the fault shows
    // only when the file is opened.
    QVERIFY(QFile::remove(gone));
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    // Builds a call that would be valid at any other time: OpenUri names a listed track that
    // exists, and Seek moves by one second. A refusal can then only come from the open box.
    const auto message = [&](const QString &name) {
        const QString interface = name == QLatin1String("Raise") ? root : player;
        QDBusMessage call = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                           interface, name);
        if (name == QLatin1String("OpenUri"))
            call << QUrl::fromLocalFile(program->trackDir() + QStringLiteral("/a.mp3")).toString();
        else if (name == QLatin1String("Seek"))
            call << qlonglong(1'000'000);
        return call;
    };
    QDBusMessage badChoice = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath, player,
                                                            QStringLiteral("OpenUri"));
    badChoice << QUrl::fromLocalFile(gone).toString();

    QStringList errors;
    // The function runs while the box is open, so the command is sent and answered inside the
    // box's own event loop. The waiting here is bounded to ten seconds, after which the case fails
    // and the box is not held open for good.
    ErrorBoxWatch boxes([&](const ErrorBoxWatch::Box &) {
        if (!whileOpen)
            return;
        QDBusPendingCall pending = client.asyncCall(message(method));
        QVERIFY(QTest::qWaitFor([&] { return pending.isFinished(); }, 10000));
        errors.append(pending.isError() ? pending.error().name() : QString());
    });
    QDBusPendingCall first = client.asyncCall(badChoice);
    std::optional<QDBusPendingCall> second;
    // Handed over directly behind the bad choice without running the event loop in between, so it
    // reaches the service in the same turn or the next one.
    if (!whileOpen)
        second = client.asyncCall(message(method));
    QTRY_VERIFY(first.isFinished() && (!second || second->isFinished()));
    // The call that causes the box is answered without an error itself: the fault is shown to the
    // person in the window, not told to the caller.
    QVERIFY2(!first.isError(), qPrintable(first.error().message()));
    QTRY_COMPARE(boxes.count(), 1);
    // A list of one also shows that the box called back just once.
    if (whileOpen)
        QCOMPARE(errors, QStringList{error});
    // Whatever was still to run has had its turn.
    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCoreApplication::processEvents();
    QCOMPARE(boxes.count(), 1);
    // a, b and gone are the entries 0, 1 and 2. The selection still rests on the failed choice, so
    // a Next, Previous or OpenUri sent during the box was not made up for after it closed.
    QCOMPARE(Form1->ListBox1->ItemIndex(), 2);

    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    // Choosing a good track must not bring up the old fault again.
    QCOMPARE(boxes.count(), 1);
}

// The names are bytes, not text: \xff and \xfe occur nowhere in UTF-8, and \xd0 is the first byte
// of a two-byte letter whose second is missing. The last row is valid UTF-8 and shows that
// ordinary names take the same way.
void MprisTest::urlOfANameNotUtf8_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("localhost");
    QTest::newRow("not UTF-8") << QByteArray("\xff\xfe lied.mp3") << false;
    QTest::newRow("not UTF-8, at localhost") << QByteArray("\xff\xfe lied.mp3") << true;
    QTest::newRow("half a Cyrillic letter") << QByteArray("\xd0 half.mp3") << false;
    QTest::newRow("Cyrillic, at localhost") << QByteArray("пісня.mp3") << true;
}

// xesam:url is the name's very bytes, percent-encoded, and OpenUri takes
// it back, also as file://localhost/.
void MprisTest::urlOfANameNotUtf8()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, localhost);
    program->addTrack(QStringLiteral("a.mp3"));
    QFile fixture(fixturePath(u"tone-2s.mp3"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    // The path is put together from bytes and used with the system calls, because turning such a
    // name into a QString and back need not give the same bytes.
    const QByteArray path = QFile::encodeName(program->trackDir()) + '/' + name;
    // O_EXCL makes the call fail if the name already exists, so the guard below removes only a
    // file made here.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    // Qt's own removal of the fixture's folder cannot name it.
    const auto removeTrack = qScopeGuard([&] { ::unlink(path.constData()); });
    const QByteArray sound = fixture.readAll();
    // The result is kept and checked after the file has been closed, so a failed write does not
    // leave the descriptor open.
    const bool written = ::write(fd, sound.constData(), size_t(sound.size())) == sound.size();
    ::close(fd);
    QVERIFY(written);
    program->start();
    startService();
    const int entry = chooseByName(decodeFileName(name));
    QVERIFY(entry >= 0);
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
    const QString url = qdbus_cast<QVariantMap>(get(player, QStringLiteral("Metadata")))
                            .value(QStringLiteral("xesam:url")).toString();
    // The expected address is made from the raw bytes, with the slashes left as they are:
    // "\xff\xfe lied.mp3" ends as %FF%FE%20lied.mp3. An address made from the decoded text could
    // not lead back to the file.
    QCOMPARE(url, QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/")));

    // Goes to another track first, so that the return through OpenUri is a real change of the
    // selection.
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QDBusMessage open = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath, player,
                                                       QStringLiteral("OpenUri"));
    open << (localhost ? QString(url).replace(QLatin1String("file://"), QLatin1String("file://localhost")) : url);
    QCOMPARE(callError(open), QString());
    QTRY_COMPARE(Form1->ListBox1->ItemIndex(), entry);
    QTRY_COMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    QVERIFY(asQString(Form1->MediaPlayer1->FileName).endsWith(decodeFileName(name)));
}

// `us` is in microseconds: a distance from the current position for Seek, and the place itself for
// SetPosition. The two differ beyond the end of the track: Seek goes on to the next entry and
// SetPosition does nothing. Before the start, Seek stops at 0 and SetPosition again does nothing.
void MprisTest::seek_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("method");
    QTest::addColumn<qlonglong>("us");
    // "moved", "ignored", or "next" (on to the next entry, as Next).
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("status");
    QTest::newRow("Playing × SetPosition 5 s") << "Playing" << "SetPosition" << 5'000'000LL << "moved" << "Playing";
    QTest::newRow("Playing × Seek +3 s") << "Playing" << "Seek" << 3'000'000LL << "moved" << "Playing";
    QTest::newRow("Playing × Seek back past the start") << "Playing" << "Seek" << -60'000'000LL << "moved"
                                                        << "Playing";
    QTest::newRow("Playing × Seek past the end") << "Playing" << "Seek" << 60'000'000LL << "next" << "Playing";
    QTest::newRow("Playing × SetPosition past the end") << "Playing" << "SetPosition" << 60'000'000LL << "ignored"
                                                        << "Playing";
    QTest::newRow("Playing × SetPosition before the start") << "Playing" << "SetPosition" << -1LL << "ignored"
                                                            << "Playing";
    QTest::newRow("Playing × SetPosition of another track") << "Playing" << "SetPosition stale" << 5'000'000LL
                                                            << "ignored" << "Playing";
    QTest::newRow("Paused × Seek +3 s") << "Paused" << "Seek" << 3'000'000LL << "moved" << "Paused";
    QTest::newRow("Paused × SetPosition 5 s") << "Paused" << "SetPosition" << 5'000'000LL << "moved" << "Paused";
    // Halfway after Stop is a pause: Play goes on from there.
    QTest::newRow("Stopped × SetPosition 5 s") << "Stopped" << "SetPosition" << 5'000'000LL << "moved" << "Paused";
}

// Seek and SetPosition move the open track, the clients are told with
// Seeked, the window keeps its look, and the progress bar shows the new
// position at its next tick.
void MprisTest::seek()
{
    QFETCH(QString, state);
    QFETCH(QString, method);
    QFETCH(qlonglong, us);
    QFETCH(QString, outcome);
    QFETCH(QString, status);
    program->addTrack(QStringLiteral("a.mp3"), QStringLiteral("tone-10s-320k.mp3"));
    program->addTrack(QStringLiteral("b.mp3"), QStringLiteral("tone-10s-320k.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    // Starts from at least 1.5 s of a ten-second track: a Seek of 3 s stays well inside it, and
    // the jump back to the start is large enough to tell from standing still.
    QTRY_VERIFY_WITH_TIMEOUT(get(player, QStringLiteral("Position")).toLongLong() >= 1'500'000, 10000);
    if (state != QLatin1String("Playing"))
        call(state == QLatin1String("Paused") ? QStringLiteral("Pause") : QStringLiteral("Stop"));
    QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), state);
    QVERIFY(get(player, QStringLiteral("CanSeek")).toBool());
    QVERIFY(seen.value(QStringLiteral("CanSeek")).toBool());
    const int look = lookBits();
    const QString id = trackId();
    // The player counts in milliseconds, the bus in microseconds.
    const qlonglong lengthUs = qlonglong(Form1->MediaPlayer1->Length()) * 1000;
    // Stop brings the track back to its start and sends a Seeked of its own, which must not be
    // counted with the one examined here. trackId() has just delivered what was pending.
    seekedTo.clear();

    QElapsedTimer sinceRead;
    // While the track plays, the position moves between the reads. This first value and the time
    // elapsed since give the window in which the later values may lie.
    const qlonglong beforeUs = get(player, QStringLiteral("Position")).toLongLong();
    sinceRead.start();
    // Takes the first word, so "SetPosition stale" calls SetPosition; the rest of the text chooses
    // the track id below.
    QDBusMessage message = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath, player,
                                                          method.section(QLatin1Char(' '), 0, 0));
    // Seek takes the distance alone, while SetPosition takes a track id in front of the position.
    // The stale row sends the id of a track that is not the open one, as a client would whose
    // request crossed with a change of track.
    if (method == QLatin1String("Seek"))
        message << us;
    else
        message << QVariant::fromValue(QDBusObjectPath(method.endsWith(QLatin1String("stale"))
                                                           ? QStringLiteral("/org/lumetra/Player/Track/0")
                                                           : id))
                << us;
    // An ignored request is no error either: the caller gets a normal reply in every row, and only
    // the position tells the difference.
    QCOMPARE(callError(message), QString());

    if (outcome == QLatin1String("next")) {
        QTRY_COMPARE(Form1->ListBox1->ItemIndex(), 1);
        QTRY_COMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), status);
        QVERIFY(trackId() != id);
        return;
    }
    // A read after the call comes after the command too.
    const qlonglong afterUs = get(player, QStringLiteral("Position")).toLongLong();
    const qlonglong elapsedUs = sinceRead.nsecsElapsed() / 1000;
    // MP3 frames are 26 ms: a move lands within one of the position asked.
    constexpr qlonglong frameUs = 30'000;
    const bool playing = state == QLatin1String("Playing");
    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), status);
    QCOMPARE(Form1->ListBox1->ItemIndex(), 0);
    QCOMPARE(trackId(), id);
    QCOMPARE(lookBits(), look);
    if (outcome == QLatin1String("ignored")) {
        QVERIFY(seekedTo.isEmpty());
        // An ignored request leaves the track where it would have been anyway: from 1.6 s with 20
        // ms elapsed, anything from 1.6 s to 1.65 s passes.
        QVERIFY2(afterUs >= beforeUs && afterUs <= beforeUs + elapsedUs + frameUs,
                 qPrintable(QStringLiteral("%1 µs, then %2 µs").arg(beforeUs).arg(afterUs)));
        return;
    }
    QTRY_COMPARE(seekedTo.size(), 1);
    // From 1.6 s, a Seek of +3 s aims at 4.6 s, and one of -60 s gives -58.4 s, which is limited
    // to 0. With 20 ms elapsed while playing, a Seeked between 4.57 s and 4.65 s is accepted for
    // the first; without sound the elapsed time does not count.
    const qlonglong targetUs = std::clamp(method == QLatin1String("Seek") ? beforeUs + us : us, 0LL, lengthUs);
    const qlonglong seekedUs = seekedTo.first();
    // While it plays, it moves on between the reads around the call.
    QVERIFY2(seekedUs >= targetUs - frameUs && seekedUs <= targetUs + (playing ? elapsedUs : 0) + frameUs,
             qPrintable(QStringLiteral("asked %1 µs, at %2 µs").arg(targetUs).arg(seekedUs)));
    QCOMPARE(Form1->MediaPlayer1->Mode() == TMPModes::mpPlaying, playing);
    const int32_t length = Form1->MediaPlayer1->Length();
    if (playing) {
        // The bar follows at its next tick, so both checks wait. After a jump forward the first
        // one waits for the bar to rise. After a jump back the first holds at once, and the second
        // waits for the bar to come down to the present position.
        QTRY_VERIFY(Form1->Gauge1->Progress() >= percentPlayed(int32_t(seekedUs / 1000), length));
        QTRY_VERIFY(Form1->Gauge1->Progress() <= percentPlayed(Form1->MediaPlayer1->Position(), length));
    } else {
        // Nothing moves without sound, so the position read and the one told must be equal to the
        // microsecond.
        QCOMPARE(afterUs, seekedUs);
        QTRY_COMPARE(Form1->Gauge1->Progress(), percentPlayed(int32_t(seekedUs / 1000), length));
        // Play goes on from there.
        call(QStringLiteral("Play"));
        QTRY_COMPARE(seen.value(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        // If Play opened the track from its beginning instead, the position would fall back below
        // the one set.
        QVERIFY(get(player, QStringLiteral("Position")).toLongLong() >= seekedUs);
    }
}

void MprisTest::metadataOfOpenTrack()
{
    const QString path = program->addTrack(QStringLiteral("пісня 1.mp3"), QStringLiteral("tone-2s.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("пісня 1.mp3")) >= 0);
    // Metadata is in `seen` from the first snapshot, but as an empty map, so its presence alone
    // would not show that the choice was told.
    QTRY_VERIFY(seen.contains(QStringLiteral("Metadata")) &&
                !qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata"))).isEmpty());
    const QVariantMap metadata = qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata")));
    // Without tags the title is the file's name without its extension.
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("пісня 1"));
    for (const char *key : {"xesam:artist", "xesam:album", "xesam:trackNumber", "mpris:artUrl"})
        QVERIFY2(!metadata.contains(QLatin1String(key)), key);
    // Compared as QUrl values, so the way in which the Cyrillic letters are written in the address
    // does not matter here.
    QCOMPARE(QUrl(metadata.value(QStringLiteral("xesam:url")).toString()),
             QUrl::fromLocalFile(path));
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(),
             qlonglong(Form1->MediaPlayer1->Length()) * 1000);
    // The comparison above would also hold if both lengths were 0; this rules that out for a
    // two-second sound.
    QVERIFY(metadata.value(QStringLiteral("mpris:length")).toLongLong() > 1500000);
    QVERIFY(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().startsWith(
        QLatin1String("/org/lumetra/Player/Track/")));
    QTRY_VERIFY(get(player, QStringLiteral("Position")).toLongLong() > 0);
}

// What taggers write is what the desktop shows: title, artists, album,
// track number, and the cover as a file of its own, written once.
void MprisTest::metadataFromTags()
{
    // Both tracks are copies of one fixture and carry the same cover, which the second half of the
    // case relies on.
    program->addTrack(QStringLiteral("01 wind.mp3"), QStringLiteral("tagged-3s.mp3"));
    program->addTrack(QStringLiteral("02 wind again.mp3"), QStringLiteral("tagged-3s.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("01 wind.mp3")) >= 0);
    // The cover is copied on a thread of its own; its address follows.
    QTRY_VERIFY(qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata"))).contains(QStringLiteral("mpris:artUrl")));
    const QVariantMap metadata = qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("Пісня про вітер"));
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList({QStringLiteral("Оксана Тон"), QStringLiteral("The Sine Band")}));
    QCOMPARE(metadata.value(QStringLiteral("xesam:album")).toString(), QStringLiteral("Степові тони"));
    QCOMPARE(metadata.value(QStringLiteral("xesam:trackNumber")).toInt(), 7);
    // The window shows the file's name, as ever.
    QCOMPARE(asQString(Form1->Label1->Caption()), QStringLiteral("01 wind.mp3"));

    const QUrl art(metadata.value(QStringLiteral("mpris:artUrl")).toString());
    QVERIFY2(art.isLocalFile(), qPrintable(art.toString()));
    // The shared cache folder was set through XDG_CACHE_HOME in initTestCase; the copy must lie
    // below it and not in the home of the person running the tests.
    QVERIFY(art.toLocalFile().startsWith(cache.path() + QStringLiteral("/lumetra/")));
    QFile copy(art.toLocalFile());
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QFile cover(fixturePath(u"tagged-3s.mp3.cover.png"));
    QVERIFY(cover.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), cover.readAll());
    // Remembered so that a second writing of the same picture can be noticed by its later time.
    const QDateTime written = QFileInfo(copy).lastModified();

    // The same picture in the next track is the same file, not written again.
    QTest::qWait(20);
    call(QStringLiteral("Next"));
    QTRY_COMPARE(Form1->ListBox1->ItemIndex(), 1);
    // The first title is of no help here, since both tracks have the same tags; the selection
    // above and a track that plays show that the second one is open.
    QTRY_VERIFY(trackId() != QString() && get(player, QStringLiteral("PlaybackStatus")).toString() == "Playing");
    QTRY_COMPARE(qdbus_cast<QVariantMap>(get(player, QStringLiteral("Metadata"))).value(QStringLiteral("mpris:artUrl")),
                 metadata.value(QStringLiteral("mpris:artUrl")));
    // Unchanged despite the pause of 20 ms: had the file been written again, its time would have
    // moved on. Together with the single entry in the folder, this shows that equal pictures share
    // one copy.
    QCOMPARE(QFileInfo(art.toLocalFile()).lastModified(), written);
    QCOMPARE(QDir(cache.path() + QStringLiteral("/lumetra/covers")).entryList(QDir::Files).size(), 1);
}

// Makes the application object and runs the private slots of the class. The .moc file is included
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"
