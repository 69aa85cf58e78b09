// One list order: the real Linux program lists a folder of mixed names
// (Cyrillic with Ё, Latin with accents, digits, "_", letter case) in the
// order it has always given, read as a screen reader reads it, from the
// accessibility bus (AT-SPI): the list "Треки" and its entries.
//
// The test starts a session bus and the accessibility bus of its own
// (at-spi-bus-launcher, ended by its process id), with a runtime folder
// of its own, and a window manager where none runs; CTest's wrapper gives
// the display.
#include "desktop.h"
#include "support/privatebus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// An object on the accessibility bus: the connection's name and its path.
struct AccessibleRef {
    QString service;
    QDBusObjectPath path;
};

const QDBusArgument &operator>>(const QDBusArgument &argument, AccessibleRef &ref)
{
    argument.beginStructure();
    argument >> ref.service >> ref.path;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const AccessibleRef &ref)
{
    argument.beginStructure();
    argument << ref.service << ref.path;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(AccessibleRef)

namespace {

const QString accessibleInterface = QStringLiteral("org.a11y.atspi.Accessible");
constexpr uint roleList = 31;    // ATSPI_ROLE_LIST
constexpr uint roleListBox = 98; // ATSPI_ROLE_LIST_BOX

// The mixed names both programs must list in one order, in that order
// (tests/fixtures/list-order.txt, which the Windows program's test reads
// too).
QStringList listedInOrder()
{
    QStringList names;
    QFile file(QStringLiteral(LUMETRA_LIST_ORDER));
    if (file.open(QIODevice::ReadOnly))
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty() && !line.startsWith('#'))
                names << QString::fromUtf8(line.trimmed());
    return names;
}

// Beside them, names that only a file system that tells letter case apart
// holds (twins of two of them), and a file that is no track.
const QStringList linuxOnlyNames{QStringLiteral("Zebra.mp3"), QStringLiteral("Mixed.Mp3"),
                                 QStringLiteral("notes.txt")};

QStringList folderNames()
{
    return listedInOrder() + linuxOnlyNames;
}

class AccessibilityBus {
public:
    explicit AccessibilityBus(QDBusConnection connection) : bus_(std::move(connection)) {}

    QList<AccessibleRef> children(const AccessibleRef &ref) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(), accessibleInterface,
                                                           QStringLiteral("GetChildren"));
        const QDBusReply<QList<AccessibleRef>> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value() : QList<AccessibleRef>{};
    }

    uint role(const AccessibleRef &ref) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(), accessibleInterface,
                                                           QStringLiteral("GetRole"));
        const QDBusReply<uint> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value() : 0;
    }

    QString name(const AccessibleRef &ref) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(ref.service, ref.path.path(),
                                                           QStringLiteral("org.freedesktop.DBus.Properties"),
                                                           QStringLiteral("Get"));
        call << accessibleInterface << QStringLiteral("Name");
        const QDBusReply<QDBusVariant> reply = bus_.call(call, QDBus::Block, 5000);
        return reply.isValid() ? reply.value().variant().toString() : QString();
    }

    // The first object below `ref` named `name` with one of `roles`.
    std::optional<AccessibleRef> find(const AccessibleRef &ref, const QString &wanted, const QList<uint> &roles,
                                      int depth = 0) const
    {
        if (roles.contains(role(ref)) && name(ref) == wanted)
            return ref;
        if (depth > 8)
            return std::nullopt;
        for (const AccessibleRef &child : children(ref))
            if (auto found = find(child, wanted, roles, depth + 1))
                return found;
        return std::nullopt;
    }

private:
    QDBusConnection bus_;
};

} // namespace

class ListOrderTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void listOrder();

private:
    QTemporaryDir root;
    PrivateSessionBus session;
    QProcess launcher;
    QProcess windowManager;
    QString accessibilityAddress;
    ProgramOnDisplay program;
};

void ListOrderTest::initTestCase()
{
    qDBusRegisterMetaType<AccessibleRef>();
    qDBusRegisterMetaType<QList<AccessibleRef>>();
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X display (CTest's wrapper gives one)");
    if (!QFile::exists(QStringLiteral(LUMETRA_ATSPI_LAUNCHER)))
        QSKIP("at-spi-bus-launcher is not installed (scripts/setup.sh installs at-spi2-core)");
    QVERIFY(root.isValid());
    // The program is found active on the display by the window manager's word.
    if (!windowManagerRuns()) {
        windowManager.start(QStringLiteral("openbox"), {});
        QTRY_VERIFY_WITH_TIMEOUT(windowManagerRuns(), 10000);
    }
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("player")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Lumetra")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QStringList ordered = listedInOrder();
    QVERIFY2(!ordered.isEmpty(), LUMETRA_LIST_ORDER);
    for (const QString &name : ordered + linuxOnlyNames) {
        QFile file(root.filePath(QStringLiteral("Lumetra/") + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY2(session.start(), "no session bus of the test's own (dbus-daemon)");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    launcher.setProcessEnvironment(environment);
    launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher.start(QStringLiteral(LUMETRA_ATSPI_LAUNCHER), {QStringLiteral("--launch-immediately")});
    QVERIFY2(launcher.waitForStarted(), "at-spi-bus-launcher did not start");
    QDBusConnection bus = QDBusConnection::connectToBus(session.address(), QStringLiteral("session"));
    const auto address = [&] {
        const QDBusReply<QString> reply = bus.call(QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
            QStringLiteral("GetAddress")));
        accessibilityAddress = reply.isValid() ? reply.value() : QString();
        return !accessibilityAddress.isEmpty();
    };
    QTRY_VERIFY2_WITH_TIMEOUT(address(), "the accessibility bus gave no address", 10000);
}

void ListOrderTest::cleanupTestCase()
{
    program.stop();
    for (QProcess *process : {&launcher, &windowManager}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(5000))
            process->kill();
    }
}

void ListOrderTest::listOrder()
{
    program.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.address());
    program.setEnvironment(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    program.start(QStringLiteral(LUMETRA_EXECUTABLE), root.filePath(QStringLiteral("player")),
                  root.filePath(QStringLiteral("runtime")));
    if (QTest::currentTestFailed())
        return;
    QDBusConnection connection = QDBusConnection::connectToBus(accessibilityAddress, QStringLiteral("a11y"));
    QVERIFY2(connection.isConnected(), qPrintable(connection.lastError().message()));
    const AccessibilityBus bus(connection);
    const AccessibleRef registry{QStringLiteral("org.a11y.atspi.Registry"),
                                 QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    std::optional<AccessibleRef> list;
    QStringList shown;
    const auto read = [&] {
        shown.clear();
        for (const AccessibleRef &application : bus.children(registry))
            if (!list)
                list = bus.find(application, QStringLiteral("Треки"), {roleList, roleListBox});
        if (list)
            for (const AccessibleRef &entry : bus.children(*list))
                shown.append(bus.name(entry));
        return shown.size() == folderNames().size() - 1;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(read(), qPrintable(list ? QStringLiteral("the list reads %1").arg(shown.join(" | "))
                                                      : QStringLiteral("no list \"Треки\" on the bus")),
                              15000);
    // The order the Linux program has always given: the names compared as
    // Qt compares text with case ignored, then by their bytes.
    QStringList expected = folderNames().filter(QRegularExpression(QStringLiteral("\\.mp3$"),
                                                                 QRegularExpression::CaseInsensitiveOption));
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int byName = QString::compare(a, b, Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a.toUtf8() < b.toUtf8();
    });
    QCOMPARE(shown, expected);
    // The names both programs share come in the shared order.
    const QStringList ordered = listedInOrder();
    QStringList shared = shown;
    shared.removeIf([&](const QString &name) { return !ordered.contains(name); });
    QCOMPARE(shared, ordered);
}

QTEST_GUILESS_MAIN(ListOrderTest)
#include "tst_listorder.moc"
