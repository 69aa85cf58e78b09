// The desktop's media controls: the program on a session bus of the test's
// own, seen and driven by a client connection as a desktop shell would.
#include "support/programfixture.h"

#include "app/mpris.h"
#include "toolkit/dispatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

namespace {

const QString root = QStringLiteral("org.mpris.MediaPlayer2");
const QString player = QStringLiteral("org.mpris.MediaPlayer2.Player");

// A dbus-daemon of the test's own, stopped by its process id.
class PrivateBus {
public:
    bool start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return false;
        process_.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address")});
        if (!process_.waitForStarted())
            return false;
        while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(process_.readLine()).trimmed();
        return !address_.isEmpty();
    }
    ~PrivateBus()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.terminate();
        process_.waitForFinished(5000);
    }
    QString address() const { return address_; }

private:
    QProcess process_;
    QString address_;
};

} // namespace

class MprisTest : public QObject {
    Q_OBJECT
private slots:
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
    void takenNameGetsInstanceSuffix();
    void refusedNamesLeaveTheProgramAsItWas();
    void seekedWhenTheTrackStartsAgain_data();
    void seekedWhenTheTrackStartsAgain();

    void metadataOfOpenTrack();
    // Last: quitting ends the application's loops for good.
    void raiseAndQuitAsTheWindowWould();

public slots:
    void seeked(qlonglong positionUs) { seekedTo.append(positionUs); }
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &invalidated);

private:
    void startService();
    QVariant get(const QString &interface, const QString &property);
    void call(const QString &method, const QString &interface = player);
    int chooseByName(const QString &name);

    std::unique_ptr<PrivateBus> bus;
    QDBusConnection client{QStringLiteral("none")};
    std::unique_ptr<ProgramFixture> program;
    std::unique_ptr<MprisService> service;
    // The player's properties as a client knows them: all of them at
    // first, then whatever the change signals tell.
    QVariantMap seen;
    int changeSignals = 0;
    // Every PlaybackStatus the change signals told, in order.
    QStringList statusHistory;
    QList<qlonglong> seekedTo;
};

void MprisTest::initTestCase()
{
    bus = std::make_unique<PrivateBus>();
    if (!bus->start())
        QSKIP("dbus-daemon cannot be started (scripts/setup.sh installs dbus)");
    // The program's own connection reads this at its first use.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
    client = QDBusConnection::connectToBus(bus->address(), QStringLiteral("client"));
    QVERIFY(client.isConnected());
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

void MprisTest::init()
{
    program = std::make_unique<ProgramFixture>();
    seen.clear();
    changeSignals = 0;
    seekedTo.clear();
}

void MprisTest::cleanup()
{
    service.reset();
    program.reset();
    // Names a case took in the program's place, also when it failed midway.
    for (const QString &name : client.interface()->registeredServiceNames().value())
        if (name.startsWith(MprisService::BaseName))
            client.unregisterService(name);
}

void MprisTest::propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &)
{
    if (interface != player)
        return;
    ++changeSignals;
    if (changed.contains(QStringLiteral("PlaybackStatus")))
        statusHistory.append(changed.value(QStringLiteral("PlaybackStatus")).toString());
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        seen.insert(it.key(), it.value());
}

// Starts serving and takes the player's properties as a client does when
// the name appears.
void MprisTest::startService()
{
    service = std::make_unique<MprisService>();
    service->start();
    QTRY_VERIFY_WITH_TIMEOUT(!service->serviceName().isEmpty(), 10000);
    QDBusMessage getAll = QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath,
                                                         QStringLiteral("org.freedesktop.DBus.Properties"),
                                                         QStringLiteral("GetAll"));
    getAll << player;
    QDBusPendingReply<QVariantMap> reply = client.asyncCall(getAll);
    QTRY_VERIFY(reply.isFinished());
    QVERIFY2(!reply.isError(), qPrintable(reply.error().message()));
    seen = reply.value();
}

// The service lives on this thread, so the calls wait with the loop running.
QVariant MprisTest::get(const QString &interface, const QString &property)
{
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

void MprisTest::call(const QString &method, const QString &interface)
{
    QDBusPendingCall pending = client.asyncCall(
        QDBusMessage::createMethodCall(service->serviceName(), MprisService::ObjectPath, interface, method));
    QTRY_VERIFY(pending.isFinished());
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
}

int MprisTest::chooseByName(const QString &name)
{
    for (int i = 0; i < Form1->ListBox1->Count(); ++i)
        if (Form1->ListBox1->ItemText(i) == name) {
            Form1->ListBox1->setItemIndex(i);
            dispatchEvent([] { Form1->ListBox1Click(Form1->ListBox1); });
            return i;
        }
    return -1;
}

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
    QTest::newRow("PlaybackStatus") << player << "PlaybackStatus" << QVariant(QStringLiteral("Stopped"));
    QTest::newRow("Metadata") << player << "Metadata" << QVariant(QVariantMap());
    QTest::newRow("Position") << player << "Position" << QVariant(qlonglong(0));
    QTest::newRow("Rate") << player << "Rate" << QVariant(1.0);
    QTest::newRow("Volume") << player << "Volume" << QVariant(1.0);
    QTest::newRow("CanSeek") << player << "CanSeek" << QVariant(false);
    QTest::newRow("CanControl") << player << "CanControl" << QVariant(true);
    QTest::newRow("CanPlay") << player << "CanPlay" << QVariant(false);
    QTest::newRow("CanPause") << player << "CanPause" << QVariant(false);
    QTest::newRow("CanGoNext") << player << "CanGoNext" << QVariant(false);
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
    if (value.metaType() == QMetaType::fromType<QDBusArgument>())
        value = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    QCOMPARE(value, expected);
}

enum Shown : int { I5 = 1, I29 = 2, I19 = 4, I27 = 8 };

static int lookBits()
{
    const std::pair<TImage *, int> bits[] = {
        {Form1->Image5, I5}, {Form1->Image29, I29}, {Form1->Image19, I19}, {Form1->Image27, I27}};
    int result = 0;
    for (auto [image, bit] : bits)
        if (shown(image))
            result |= bit;
    return result;
}

void MprisTest::transitions_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("look");
    QTest::addColumn<bool>("errorBox");
    const QStringList chosen{QStringLiteral("choose a.mp3")};
    QTest::newRow("choice") << QStringList() << "choose a.mp3" << "Playing" << "a.mp3"
                            << (I5 | I27) << false;
    QTest::newRow("Pause") << chosen << "Pause" << "Paused" << "a.mp3" << (I29 | I19)
                           << false;
    QTest::newRow("PlayPause while playing") << chosen << "PlayPause" << "Paused" << "a.mp3"
                                             << (I29 | I19) << false;
    QTest::newRow("Play after Pause") << chosen + QStringList{"Pause"} << "Play" << "Playing" << "a.mp3" << (I5 | I27) << false;
    QTest::newRow("PlayPause after Pause") << chosen + QStringList{"Pause"} << "PlayPause" << "Playing" << "a.mp3" << (I5 | I27) << false;
    QTest::newRow("Stop") << chosen << "Stop" << "Stopped" << "a.mp3" << (I29 | I19)
                          << false;
    QTest::newRow("Play after Stop") << chosen + QStringList{"Stop"} << "Play" << "Playing" << "a.mp3" << (I5 | I27) << false;
    // Next plays on under the stopped look: the slot still offers Play.
    QTest::newRow("Next after Stop") << chosen + QStringList{"Stop"} << "Next" << "Playing" << "a.mp3" << (I5 | I19) << false;
    QTest::newRow("Previous after Pause") << chosen + QStringList{"Pause"} << "Previous" << "Playing" << "a.mp3" << (I5 | I19) << false;
    // A command whose glyph is not offered does nothing, though it would
    // be heard: Pause while Next plays under the stopped look, Play while
    // the slot still offers Pause after the end.
    QTest::newRow("Pause while the slot offers Play") << chosen + QStringList{"Stop", "Next"} << "Pause"
                                                      << "Playing" << "a.mp3" << (I5 | I19) << false;
    QTest::newRow("Play after the end") << QStringList{"choose short.mp3", "wait for the end"} << "Play"
                                        << "Stopped" << "short.mp3" << (I5 | I27) << false;
    QTest::newRow("PlayPause after the end") << QStringList{"choose short.mp3", "wait for the end"} << "PlayPause"
                                             << "Stopped" << "short.mp3" << (I29 | I19) << false;
    // The window keeps its playing look at the end; what is heard is silence.
    QTest::newRow("track played to its end") << QStringList{"choose short.mp3"} << "wait for the end" << "Stopped"
                                             << "short.mp3" << (I5 | I27) << false;
    QTest::newRow("failed choice") << chosen << "choose gone.mp3" << "Stopped" << ""
                                   << (I5 | I27) << true;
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
    const QString gone = program->addTrack(QStringLiteral("gone.mp3"));
    program->start();
    QVERIFY(QFile::remove(gone));
    startService();
    const QHash<QString, QString> settled{
        {"Pause", "Paused"}, {"Stop", "Stopped"}, {"Play", "Playing"}, {"Next", "Playing"}, {"wait for the end", "Stopped"}};
    std::shared_ptr<BoxSeen> box;
    auto step = [&](const QString &what) {
        if (what == action && errorBox)
            box = closeNextBox();
        if (what.startsWith(QLatin1String("choose ")))
            QVERIFY(chooseByName(what.mid(7)) >= 0);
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
    for (const QString &what : before) {
        step(what);
        if (QTest::currentTestFailed())
            return;
    }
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
    for (const char *can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"}) {
        QTRY_VERIFY2(seen.value(QLatin1String(can)).toBool(), can);
        QVERIFY2(get(player, QLatin1String(can)).toBool(), can);
    }
    const QVariantMap metadata = qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), title);
    QCOMPARE(metadata.isEmpty(), title.isEmpty());

    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), status);
    // Nothing else was heard on the way, not even for a moment.
    for (const QString &told : std::as_const(statusHistory))
        QCOMPARE(told, status);

    QCOMPARE(lookBits(), look);
    const TMPModes mode = Form1->MediaPlayer1->Mode();
    QCOMPARE(mode == TMPModes::mpPlaying, status == QLatin1String("Playing"));
}

void MprisTest::commandsBeforeAnyChoiceChangeNothing_data()
{
    QTest::addColumn<QString>("method");
    for (const char *method : {"Play", "Pause", "PlayPause", "Stop", "Next", "Previous"})
        QTest::newRow(method) << QString::fromLatin1(method);
}

void MprisTest::commandsBeforeAnyChoiceChangeNothing()
{
    QFETCH(QString, method);
    program->addTrack(QStringLiteral("a.mp3"));
    program->start();
    startService();
    const QString fileName = Form1->MediaPlayer1->FileName;
    call(method);
    // A read is answered after the command has been carried out.
    QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    QCOMPARE(Form1->MediaPlayer1->FileName, fileName);
    QVERIFY(shown(Form1->Image5));
    QVERIFY(!shown(Form1->Image29));
    QVERIFY(!shown(Form1->Image19));
    QVERIFY(!shown(Form1->Image27));
    QVERIFY(Form1->Label1->Caption().isEmpty());
    QCOMPARE(changeSignals, 0);
}

void MprisTest::takenNameGetsInstanceSuffix()
{
    QVERIFY(client.registerService(MprisService::BaseName));
    program->start();
    service = std::make_unique<MprisService>();
    service->start();
    QTRY_VERIFY_WITH_TIMEOUT(!service->serviceName().isEmpty(), 10000);
    QCOMPARE(service->serviceName(),
             MprisService::BaseName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid()));
    QVERIFY(client.unregisterService(MprisService::BaseName));
    QCOMPARE(get(root, QStringLiteral("Identity")).toString(), QStringLiteral(u"Lumetra {П.\\CD}"));
}

// Another program holds both names: nothing is served, no box is shown,
// and the window plays as ever.
void MprisTest::refusedNamesLeaveTheProgramAsItWas()
{
    const QString instance =
        MprisService::BaseName + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    QVERIFY(client.registerService(MprisService::BaseName));
    QVERIFY(client.registerService(instance));
    program->addTrack(QStringLiteral("a.mp3"));
    program->start();
    service = std::make_unique<MprisService>();
    QSignalSpy refused(service.get(), &MprisService::refused);
    service->start();
    QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
    QVERIFY(service->serviceName().isEmpty());
    auto box = closeNextBox();
    QVERIFY(chooseByName(QStringLiteral("a.mp3")) >= 0);
    QCOMPARE(Form1->MediaPlayer1->Mode(), TMPModes::mpPlaying);
    // Nothing is left on the program's own connection either.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QDBusConnection::sessionBus().baseService(), MprisService::ObjectPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << player << QStringLiteral("PlaybackStatus");
    QDBusPendingCall pending = client.asyncCall(get);
    QTRY_VERIFY(pending.isFinished());
    QVERIFY(pending.isError());
    QCOMPARE(changeSignals, 0);
    QVERIFY(!box->shown);
}

void MprisTest::seekedWhenTheTrackStartsAgain_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("startsAgain");
    QTest::newRow("Next") << "Next" << true;
    QTest::newRow("Previous") << "Previous" << true;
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
    QTRY_VERIFY_WITH_TIMEOUT(get(player, QStringLiteral("Position")).toLongLong() >= 1'500'000, 10000);
    call(method);
    QVERIFY(get(player, QStringLiteral("PlaybackStatus")).isValid());
    if (startsAgain) {
        QTRY_COMPARE(seekedTo.size(), 1);
        QVERIFY2(seekedTo.first() < 1'000'000, qPrintable(QString::number(seekedTo.first())));
    } else {
        QCOMPARE(get(player, QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        QVERIFY(seekedTo.isEmpty());
    }
}

void MprisTest::raiseAndQuitAsTheWindowWould()
{
    program->start();
    startService();
    Form1->showMinimized();
    QTRY_VERIFY(Form1->isMinimized());
    call(QStringLiteral("Raise"), root);
    QTRY_VERIFY(!Form1->isMinimized());
    QTRY_VERIFY(Form1->isActiveWindow());
    call(QStringLiteral("Quit"), root);
    QTRY_VERIFY(!Form1->isVisible());
}

void MprisTest::metadataOfOpenTrack()
{
    const QString path = program->addTrack(QStringLiteral("пісня 1.mp3"), QStringLiteral("tone-2s.mp3"));
    program->start();
    startService();
    QVERIFY(chooseByName(QStringLiteral("пісня 1.mp3")) >= 0);
    QTRY_VERIFY(seen.contains(QStringLiteral("Metadata")) &&
                !qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata"))).isEmpty());
    const QVariantMap metadata = qdbus_cast<QVariantMap>(seen.value(QStringLiteral("Metadata")));
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(), Form1->Label1->Caption());
    QCOMPARE(QUrl(metadata.value(QStringLiteral("xesam:url")).toString()),
             QUrl::fromLocalFile(path));
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).toLongLong(),
             qlonglong(Form1->MediaPlayer1->Length()) * 1000);
    QVERIFY(metadata.value(QStringLiteral("mpris:length")).toLongLong() > 1500000);
    QVERIFY(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path().startsWith(
        QLatin1String("/org/lumetra/Player/Track/")));
    QTRY_VERIFY(get(player, QStringLiteral("Position")).toLongLong() > 0);
}

QTEST_MAIN(MprisTest)
#include "tst_mpris.moc"
