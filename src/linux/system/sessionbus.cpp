#include "sessionbus.h"

// GLib names a member "signals", which Qt's headers define as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QByteArrayList>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <memory>

namespace {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using ConnectionPtr = std::unique_ptr<GDBusConnection, GObjectUnref>;
using CancellablePtr = std::unique_ptr<GCancellable, GObjectUnref>;

QByteArray escapedAddressValue(const QByteArray &value)
{
    const std::unique_ptr<gchar, decltype(&g_free)> escaped(g_dbus_address_escape_value(value.constData()), g_free);
    return QByteArray(escaped.get());
}

// The entries that libdbus would try in turn before it met an address of
// another kind than a unix socket. GLib names the runtime folder's bus by
// its path only.
QByteArray unixEntries(const QByteArray &address)
{
    QByteArrayList entries;
    for (QByteArray entry : address.split(';')) {
        if (entry.isEmpty())
            continue;
        if (!entry.startsWith("unix:"))
            break;
        if (entry == "unix:runtime=yes" && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
            entry = "unix:path=" + escapedAddressValue(qgetenv("XDG_RUNTIME_DIR") + "/bus");
        entries << entry;
    }
    return entries.join(';');
}

// A question to the bus runs on a main context of its own, so that
// nothing else of the process is dispatched meanwhile. A timer there
// cancels whatever is under way at the bound, and a cancelled step ends
// at once.
class BoundedContext {
public:
    explicit BoundedContext(std::chrono::milliseconds bound) : timer_(g_timeout_source_new(guint(bound.count())))
    {
        g_main_context_push_thread_default(context_);
        g_source_set_callback(
            timer_,
            [](gpointer cancellable) {
                g_cancellable_cancel(G_CANCELLABLE(cancellable));
                return gboolean(G_SOURCE_REMOVE);
            },
            cancellable_.get(), nullptr);
        g_source_attach(timer_, context_);
    }
    ~BoundedContext()
    {
        g_source_destroy(timer_);
        g_source_unref(timer_);
        // A closed connection's last notices hold references to it.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    BoundedContext(const BoundedContext &) = delete;
    BoundedContext &operator=(const BoundedContext &) = delete;

    GCancellable *cancellable() const { return cancellable_.get(); }
    void runUntil(const bool &done)
    {
        while (!done)
            g_main_context_iteration(context_, TRUE);
    }

private:
    GMainContext *context_ = g_main_context_new();
    CancellablePtr cancellable_{g_cancellable_new()};
    GSource *timer_;
};

struct Attempt {
    ConnectionPtr connection;
    bool answered = false;
    bool done = false;
};

void onConnected(GObject *, GAsyncResult *result, gpointer data)
{
    auto *attempt = static_cast<Attempt *>(data);
    attempt->connection.reset(g_dbus_connection_new_for_address_finish(result, nullptr));
    attempt->done = true;
}

void onHelloAnswered(GObject *connection, GAsyncResult *result, gpointer data)
{
    auto *attempt = static_cast<Attempt *>(data);
    GVariant *reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, nullptr);
    attempt->answered = reply != nullptr;
    if (reply)
        g_variant_unref(reply);
    attempt->done = true;
}

} // namespace

QByteArray desktopSessionBusAddress()
{
    const QByteArray named = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return named;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    if (runtime.isEmpty() || !QFileInfo::exists(socket))
        return {};
    return "unix:path=" + escapedAddressValue(QFile::encodeName(socket));
}

// GLib's client authenticates and is then asked the Hello itself: with
// G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION it would send the Hello
// within the connection's set-up, which no cancellation reaches, and a
// bus that never answers it would hold the question for 25 s.
bool sessionBusAnswers(const QByteArray &address, std::chrono::milliseconds bound)
{
    const QByteArray entries = unixEntries(address);
    if (entries.isEmpty())
        return false;
    BoundedContext context(bound);
    Attempt attempt;
    g_dbus_connection_new_for_address(entries.constData(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr,
                                      context.cancellable(), onConnected, &attempt);
    context.runUntil(attempt.done);
    if (!attempt.connection)
        return false;
    attempt.done = false;
    g_dbus_connection_call(attempt.connection.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "Hello", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           context.cancellable(), onHelloAnswered, &attempt);
    context.runUntil(attempt.done);
    g_dbus_connection_close_sync(attempt.connection.get(), nullptr, nullptr);
    return attempt.answered;
}

bool answeringSessionBus()
{
    static const bool answers = [] {
        const QByteArray address = desktopSessionBusAddress();
        return !address.isEmpty() && sessionBusAnswers(address);
    }();
    return answers;
}

void useOnlyAnsweringSessionBus()
{
    const QByteArray address = desktopSessionBusAddress();
    if (!answeringSessionBus())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}
