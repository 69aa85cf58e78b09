/*
 * Tells whether the desktop's session bus really answers, by speaking just enough D-Bus over a raw
 * unix socket, and sets the environment to match. The address comes from the environment or the
 * runtime folder; the first of its parts that accepts a connection is put through authentication
 * and Hello. One deadline, fixed at the start, runs through every wait, so a bus that accepts and
 * then stays silent costs no more than the bound. The verdict is worked out once per process and
 * kept.
 */
#include "sessionbus.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtEndian>
#include <QtGlobal>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// D-Bus message types.
constexpr char methodReturn = 2;
constexpr char errorReply = 3;
// Far more than any answer to Hello; a longer message is no bus's.
constexpr quint32 largestMessage = 1 << 20;

// Characters that stand for themselves in an address value.
bool plainInAddress(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
           || std::strchr("-_/.\\*", c) != nullptr;
}

// A space becomes "%20". Commas, semicolons and equals signs are escaped too, so that a folder's
// name cannot be taken for the address's own separators.
QByteArray escapedAddressValue(const QByteArray &value)
{
    QByteArray escaped;
    for (const char c : value) {
        if (plainInAddress(c))
            escaped += c;
        else
            escaped += '%' + QByteArray(1, c).toHex();
    }
    return escaped;
}

std::optional<QByteArray> unescapedAddressValue(const QByteArray &value)
{
    QByteArray plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != '%') {
            plain += value[i];
            continue;
        }
        // Two characters must follow the '%': "%2f" gives '/', while a value ending in "%2" is
        // refused as a whole.
        if (i + 2 >= value.size())
            return std::nullopt;
        bool ok = false;
        const int byte = value.mid(i + 1, 2).toInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        plain += char(byte);
        i += 2;
    }
    return plain;
}

// One address of a bus: "transport:key=value,key=value".
struct BusAddress {
    QByteArray transport;
    QList<std::pair<QByteArray, QByteArray>> values;

    // The first pair with the key wins. A missing key and an empty value both give an empty array.
    QByteArray value(const char *key) const
    {
        for (const auto &[name, value] : values)
            if (name == key)
                return value;
        return {};
    }
};

// "unix:path=/tmp/a,guid=1f" gives the transport "unix" and two pairs. Empty pairs are skipped,
// but one without a key or an '=' fails the whole address. Values are unescaped only after the
// split, so an escaped comma stays inside its value.
std::optional<BusAddress> parsedAddress(const QByteArray &text)
{
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return std::nullopt;
    BusAddress address{text.left(colon), {}};
    for (const QByteArray &pair : text.mid(colon + 1).split(',')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        const std::optional<QByteArray> value = unescapedAddressValue(pair.mid(equals + 1));
        if (!value)
            return std::nullopt;
        address.values.append({pair.left(equals), *value});
    }
    return address;
}

// Owns one descriptor and closes it once: a move leaves -1 behind, which the destructor passes
// over.
class Socket {
public:
    explicit Socket(int fd = -1) : fd_(fd) {}
    ~Socket()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Socket(Socket &&other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket &operator=(Socket &&) = delete;
    int fd() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Milliseconds left until `deadline`, rounded up; 0 once it has passed.
int millisecondsLeft(Clock::time_point deadline)
{
    // Rounded down, 0.4 ms would become 0 and poll would give up before the deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd request{fd, events, 0};
        // An error or hang-up also counts as ready; the caller's next socket call finds out which
        // it was. After a signal the time left is computed afresh, so interruptions do not stretch
        // the wait.
        const int ready = ::poll(&request, 1, millisecondsLeft(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

// A socket connected to a unix address (path, abstract name, or the
// runtime folder's bus), never blocking; invalid when it is refused or the
// address is of another kind.
Socket connectedSocket(const BusAddress &address, Clock::time_point deadline)
{
    if (address.transport != "unix")
        return Socket();
    sockaddr_un peer{};
    peer.sun_family = AF_UNIX;
    QByteArray path = address.value("path");
    const QByteArray abstract = address.value("abstract");
    if (path.isEmpty() && address.value("runtime") == "yes" && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        path = qgetenv("XDG_RUNTIME_DIR") + "/bus";
    socklen_t length = 0;
    if (!path.isEmpty() && size_t(path.size()) < sizeof(peer.sun_path)) {
        std::memcpy(peer.sun_path, path.constData(), size_t(path.size()));
        // The structure is zeroed and the path shorter than sun_path, so the terminating zero is
        // in place; the length counts it.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
    } else if (!abstract.isEmpty() && size_t(abstract.size()) < sizeof(peer.sun_path)) {
        std::memcpy(peer.sun_path + 1, abstract.constData(), size_t(abstract.size()));
        // An abstract name follows a zero byte and has no terminator. The length alone ends it,
        // and one byte too many would name another socket.
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(abstract.size()));
    } else {
        return Socket();
    }
    Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid())
        return Socket();
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr *>(&peer), length) == 0)
        return socket;
    if (errno != EINPROGRESS || !waitFor(socket.fd(), POLLOUT, deadline))
        return Socket();
    // Writable means only that the attempt to connect has ended; SO_ERROR tells whether it
    // succeeded.
    int error = 0;
    socklen_t errorLength = sizeof(error);
    if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0)
        return Socket();
    return socket;
}

bool sendAll(int fd, const QByteArray &data, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a closed connection an error return instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, deadline))
            continue;
        return false;
    }
    return true;
}

// Adds what the bus has sent to `received`; false when it has closed the
// connection or sent nothing before the deadline.
bool receiveMore(int fd, QByteArray &received, Clock::time_point deadline)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n > 0) {
            received.append(chunk, n);
            return true;
        }
        if (n == 0)
            return false;
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || !waitFor(fd, POLLIN, deadline))
            return false;
    }
}

// One line of the authentication, without its "\r\n".
std::optional<QByteArray> authLine(int fd, QByteArray &received, Clock::time_point deadline)
{
    qsizetype end;
    while ((end = received.indexOf("\r\n")) < 0) {
        // The limit stops a peer that keeps sending without ever ending the line.
        if (received.size() > 16384 || !receiveMore(fd, received, deadline))
            return std::nullopt;
    }
    const QByteArray line = received.left(end);
    // Bytes that came after the line stay in `received` for the next reader.
    received.remove(0, end + 2);
    return line;
}

// The bus's Hello call, the first message of every client.
QByteArray helloCall()
{
    QByteArray message;
    const auto align = [&message](int to) {
        while (message.size() % to)
            message += '\0';
    };
    const auto uint32 = [&](quint32 value) {
        align(4);
        char bytes[4];
        qToLittleEndian(value, bytes);
        message.append(bytes, 4);
    };
    // One header field: its code, a one-letter type signature, then the text behind its length,
    // which leaves out the closing zero. Each field starts at a multiple of 8.
    const auto field = [&](char code, char type, const char *text) {
        align(8);
        message += code;
        message += '\1';
        message += type;
        message += '\0';
        uint32(quint32(std::strlen(text)));
        message += text;
        message += '\0';
    };
    message += 'l';   // little-endian
    message += '\1';  // method call
    message += '\0';  // no flags
    message += '\1';  // protocol version
    uint32(0);        // no body
    uint32(1);        // serial
    uint32(0);        // the header fields' length, set below
    field(1, 'o', "/org/freedesktop/DBus");
    field(6, 's', "org.freedesktop.DBus");
    field(2, 's', "org.freedesktop.DBus");
    field(3, 's', "Hello");
    // The length counts the padding between the fields but not that after the last, so it is set
    // before the final align. Here the fields run from byte 16 to 126: 110 is stored at offset 12,
    // and the message is then padded to 128.
    qToLittleEndian(quint32(message.size() - 16), message.data() + 12);
    align(8);
    return message;
}

// The first byte of each message names its byte order, so the caller needs at least the header in
// hand.
quint32 uint32At(const QByteArray &message, qsizetype offset)
{
    return message[0] == 'B' ? qFromBigEndian<quint32>(message.constData() + offset)
                             : qFromLittleEndian<quint32>(message.constData() + offset);
}

// Reads messages until the answer to Hello: its return, or an error. The
// bus may send signals meanwhile.
bool helloAnswered(int fd, QByteArray &received, Clock::time_point deadline)
{
    for (;;) {
        while (received.size() < 16)
            if (!receiveMore(fd, received, deadline))
                return false;
        if (received[0] != 'l' && received[0] != 'B')
            return false;
        const quint32 fields = uint32At(received, 12);
        const quint32 body = uint32At(received, 4);
        // Checked before the lengths are used, so that a nonsense header cannot make the loop
        // below gather gigabytes.
        if (fields > largestMessage || body > largestMessage)
            return false;
        // The header is padded to a multiple of 8 before the body: with 61 bytes of fields and a
        // body of 10, 77 becomes 80 and the message is 90 long.
        const qsizetype length = ((16 + qsizetype(fields) + 7) & ~qsizetype(7)) + qsizetype(body);
        while (received.size() < length)
            if (!receiveMore(fd, received, deadline))
                return false;
        const char type = received[1];
        // Hello is the only call made on this connection, so the reply's serial need not be
        // compared.
        if (type == methodReturn)
            return true;
        if (type == errorReply)
            return false;
        received.remove(0, length);
    }
}

// The client's side of the bus's authentication (EXTERNAL: the user this
// process runs as, which the bus reads from the socket) and its Hello.
bool answersOn(int fd, Clock::time_point deadline)
{
    // The user id goes out as the hex of its decimal digits: 1000 becomes "31303030".
    const QByteArray user = QByteArray::number(uint(::geteuid())).toHex();
    if (!sendAll(fd, QByteArray(1, '\0') + "AUTH EXTERNAL " + user + "\r\n", deadline))
        return false;
    QByteArray received;
    const std::optional<QByteArray> verdict = authLine(fd, received, deadline);
    if (!verdict || !verdict->startsWith("OK "))
        return false;
    // The bus does not answer BEGIN, so Hello can follow it in the same send.
    return sendAll(fd, "BEGIN\r\n" + helloCall(), deadline) && helloAnswered(fd, received, deadline);
}

} // namespace

QByteArray desktopSessionBusAddress()
{
    const QByteArray named = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!named.isEmpty())
        return named;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString socket = runtime + QStringLiteral("/bus");
    // Existence is all that is checked here; a socket left by a dead bus still gives an address.
    if (runtime.isEmpty() || !QFileInfo::exists(socket))
        return {};
    return "unix:path=" + escapedAddressValue(QFile::encodeName(socket));
}

bool sessionBusAnswers(const QByteArray &address, std::chrono::milliseconds bound)
{
    const Clock::time_point deadline = Clock::now() + bound;
    // libdbus takes the first address that accepts the connection.
    for (const QByteArray &text : address.split(';')) {
        if (text.isEmpty())
            continue;
        const std::optional<BusAddress> parsed = parsedAddress(text);
        // An address of another kind, or one that cannot be parsed, ends the test there; those
        // after it are not tried.
        if (!parsed || parsed->transport != "unix")
            return false;
        const Socket socket = connectedSocket(*parsed, deadline);
        if (socket.valid())
            return answersOn(socket.fd(), deadline);
    }
    return false;
}

bool answeringSessionBus()
{
    // The first call does the waiting; later ones get its result, even if the environment has
    // changed since.
    static const bool answers = [] {
        const QByteArray address = desktopSessionBusAddress();
        return !address.isEmpty() && sessionBusAnswers(address);
    }();
    return answers;
}

void useOnlyAnsweringSessionBus()
{
    const QByteArray address = desktopSessionBusAddress();
    // The variable is set, not removed: without it desktopSessionBusAddress would turn to the
    // runtime folder's socket again. A bus found through that folder is written out, so libraries
    // that read the variable use the one tested. Call this before they do.
    if (!answeringSessionBus())
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}
