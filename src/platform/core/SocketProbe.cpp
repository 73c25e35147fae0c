#include "platform/core/SocketProbe.h"

#include <QByteArrayList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velk {

namespace {

// Waits for `events` on `fd` until the deadline; false when it passed first.
bool waitFor(int fd, short events, QDeadlineTimer deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, int(deadline.remainingTime()));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// A connected non-blocking socket, or -1 (with `refused` set when nothing listens there).
int connectTo(const SocketAddress& address, QDeadlineTimer deadline, bool* refused)
{
    *refused = false;
    auto finish = [&](int fd, const sockaddr* to, socklen_t length) {
        if (::connect(fd, to, length) == 0) return fd;
        if (errno == EAGAIN) {
            // A local listener whose backlog is full: it takes no connection, as good as silent.
        } else if (errno == EINPROGRESS) {
            // A TCP handshake.
            int error = 0;
            socklen_t size = sizeof error;
            if (waitFor(fd, POLLOUT, deadline) && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                error == 0)
                return fd;
            *refused = error != 0;
        } else {
            *refused = true;
        }
        ::close(fd);
        return -1;
    };
    if (address.kind == SocketAddress::Kind::tcp) {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray port = QByteArray::number(address.port);
        if (::getaddrinfo(address.name.constData(), port.constData(), &hints, &found) != 0) {
            *refused = true;
            return -1;
        }
        int fd = -1;
        for (addrinfo* a = found; a && fd < 0 && !deadline.hasExpired(); a = a->ai_next) {
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (s >= 0) fd = finish(s, a->ai_addr, a->ai_addrlen);
        }
        ::freeaddrinfo(found);
        return fd;
    }
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    const bool abstract = address.kind == SocketAddress::Kind::abstract;
    const qsizetype offset = abstract ? 1 : 0; // an abstract name begins with a zero byte
    if (address.name.size() + offset >= qsizetype(sizeof to.sun_path)) {
        *refused = true;
        return -1;
    }
    std::memcpy(to.sun_path + offset, address.name.constData(), size_t(address.name.size()));
    const auto length =
        socklen_t(offsetof(sockaddr_un, sun_path) + size_t(offset + address.name.size()) + (abstract ? 0 : 1));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *refused = true;
        return -1;
    }
    return finish(fd, reinterpret_cast<const sockaddr*>(&to), length);
}

// One entry of a D-Bus address; nothing for a kind only the bus library knows.
std::optional<SocketAddress> socketOf(const QByteArray& entry)
{
    const qsizetype colon = entry.indexOf(':');
    if (colon < 0) return std::nullopt;
    const QByteArray transport = entry.left(colon);
    QByteArray path, abstract, host, port;
    for (const QByteArray& pair : entry.mid(colon + 1).split(',')) {
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = pair.left(eq);
        const QByteArray value = QByteArray::fromPercentEncoding(pair.mid(eq + 1));
        if (key == "path")
            path = value;
        else if (key == "abstract")
            abstract = value;
        else if (key == "host")
            host = value;
        else if (key == "port")
            port = value;
    }
    if (transport == "unix" && !path.isEmpty()) return SocketAddress{SocketAddress::Kind::path, path, 0};
    if (transport == "unix" && !abstract.isEmpty()) return SocketAddress{SocketAddress::Kind::abstract, abstract, 0};
    bool ok = false;
    const uint16_t number = port.toUShort(&ok);
    if (transport == "tcp" && ok)
        return SocketAddress{SocketAddress::Kind::tcp, host.isEmpty() ? "localhost" : host, number};
    return std::nullopt;
}

enum class Step {
    done,  // what was asked for was sent, or came
    ended, // the other end closed the connection (or broke it)
    late,  // the deadline passed first
};

Step sendAll(int fd, const QByteArray& bytes, QDeadlineTimer deadline)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) return Step::late;
        } else {
            return Step::ended;
        }
    }
    return Step::done;
}

// Reads into `buffer` until `enough` says it holds what is wanted.
template <typename Enough>
Step readUntil(int fd, QByteArray& buffer, Enough enough, QDeadlineTimer deadline)
{
    char chunk[4096];
    while (!enough(buffer)) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer.append(chunk, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLIN, deadline)) return Step::late;
        } else {
            return Step::ended;
        }
    }
    return Step::done;
}

// The bus's Hello, the first call every client makes (the bus answers it with the client's
// name): a method call in the wire format, little-endian, serial 1, no body.
QByteArray helloCall()
{
    QByteArray m("l\x01\x00\x01", 4);
    const auto pad = [&m](qsizetype to) {
        while (m.size() % to)
            m.append('\0');
    };
    const auto u32 = [&m, &pad](quint32 v) {
        pad(4);
        for (int i = 0; i < 4; ++i)
            m.append(char((v >> (8 * i)) & 0xff));
    };
    u32(0); // the body's length
    u32(1); // the serial
    u32(0); // the header fields' length, filled in below
    const auto field = [&](char code, char type, const QByteArray& value) {
        pad(8);
        m.append(code);
        m.append(QByteArray("\x01", 1) + type + QByteArray(1, '\0')); // the variant's signature
        u32(quint32(value.size()));
        m.append(value);
        m.append('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus"); // path
    field(6, 's', "org.freedesktop.DBus");  // destination
    field(2, 's', "org.freedesktop.DBus");  // interface
    field(3, 's', "Hello");                 // member
    const auto fields = quint32(m.size() - 16);
    for (int i = 0; i < 4; ++i)
        m[12 + i] = char((fields >> (8 * i)) & 0xff);
    pad(8);
    return m;
}

quint32 u32At(const QByteArray& bytes, qsizetype at, bool little)
{
    quint32 v = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = quint32(uchar(bytes[at + (little ? i : 3 - i)]));
        v |= byte << (8 * i);
    }
    return v;
}

// The length of the whole message that begins `bytes`, once its fixed header is there; 0 before.
qsizetype messageLength(const QByteArray& bytes)
{
    if (bytes.size() < 16) return 0;
    const bool little = bytes[0] == 'l';
    const qsizetype fields = u32At(bytes, 12, little);
    const qsizetype body = u32At(bytes, 4, little);
    return 16 + (fields + 7) / 8 * 8 + body;
}

// Reads and drops what comes until the other end closes the connection or the deadline passes.
Step readToEnd(int fd, QDeadlineTimer deadline)
{
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0 || (n < 0 && errno == EINTR)) continue;
        if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLIN, deadline)) return Step::late;
            continue;
        }
        return Step::ended;
    }
}

// A client's start, as the bus library makes it: authenticated as this user (EXTERNAL, the id
// in hex-coded decimal), then the Hello call, answered. Only that, or a refusal the library
// gives up on at once (REJECTED, a hang-up, a line too long to keep), lets nothing wait on the
// bus. Whatever else it says, the library answers it as it does here and waits for more: a bus
// that says its first line, or anything but OK, and then stalls, holds a client as long as one
// that says nothing.
SocketAnswer busHandshake(int fd, QDeadlineTimer deadline)
{
    const auto fromStep = [](Step step) { return step == Step::late ? SocketAnswer::silent : SocketAnswer::answered; };
    const QByteArray auth = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    if (const Step step = sendAll(fd, auth, deadline); step != Step::done) return fromStep(step);
    // The library drops a connection whose unanswered lines grow past this.
    constexpr qsizetype kMaxLine = 16384;
    QByteArray heard;
    for (;;) {
        if (const Step step = readUntil(
                fd, heard, [](const QByteArray& b) { return b.contains("\r\n") || b.size() > kMaxLine; }, deadline);
            step != Step::done)
            return fromStep(step);
        const qsizetype end = heard.indexOf("\r\n");
        if (end < 0 || end > kMaxLine) return SocketAnswer::answered;
        const QByteArray line = heard.left(end);
        heard.remove(0, end + 2);
        const qsizetype space = line.indexOf(' ');
        const QByteArray command = space < 0 ? line : line.left(space);
        if (command == "OK") break;
        // The library tries its other ways, each refused at once by a bus this lively, and gives up.
        if (command == "REJECTED") return SocketAnswer::answered;
        // Its answers: an error is cancelled, data means nothing to EXTERNAL (it waits on), and
        // anything else is an unknown command. A bus that speaks on is heard on.
        const QByteArray answer = command == "ERROR" ? "CANCEL\r\n" : command == "DATA" ? "" : "ERROR\r\n";
        if (const Step step = sendAll(fd, answer, deadline); step != Step::done) return fromStep(step);
    }
    // What came after OK's line belongs to nothing: the bus says nothing more before BEGIN.
    if (const Step step = sendAll(fd, "BEGIN\r\n" + helloCall(), deadline); step != Step::done) return fromStep(step);
    // A bus that has something else to say first (it never has) is heard to the end of it. The
    // Hello's answer is a few dozen bytes; a message that claims more than this is read no
    // further: the library would wait for all of it, and so it counts as no answer unless the
    // bus hangs up before the deadline.
    constexpr qsizetype kMaxMessage = 64 * 1024;
    QByteArray reply;
    for (;;) {
        const Step step = readUntil(
            fd, reply,
            [](const QByteArray& b) {
                const qsizetype length = messageLength(b);
                return length > 0 && (b.size() >= length || length > kMaxMessage);
            },
            deadline);
        if (step != Step::done) return fromStep(step);
        // A byte order or version no bus uses: the library drops the connection at once.
        if ((reply[0] != 'l' && reply[0] != 'B') || reply[3] != 1) return SocketAnswer::answered;
        const qsizetype length = messageLength(reply);
        if (length > kMaxMessage) return fromStep(readToEnd(fd, deadline));
        constexpr char kMethodReturn = 2, kError = 3;
        if (reply[1] == kMethodReturn || reply[1] == kError) return SocketAnswer::answered;
        reply.remove(0, length);
    }
}
} // namespace

QString SocketAddress::text() const
{
    switch (kind) {
    case Kind::path:
        return QString::fromLocal8Bit(name);
    case Kind::abstract:
        return QLatin1Char('@') + QString::fromLocal8Bit(name);
    case Kind::tcp:
        return QStringLiteral("%1:%2").arg(QString::fromLocal8Bit(name)).arg(port);
    }
    return {};
}

SocketAnswer askSocket(const SocketAddress& address, const QByteArray& hello, QDeadlineTimer deadline)
{
    bool refused = false;
    const int fd = connectTo(address, deadline, &refused);
    if (fd < 0) return refused ? SocketAnswer::absent : SocketAnswer::silent;
    SocketAnswer answer = SocketAnswer::silent;
    switch (sendAll(fd, hello, deadline)) {
    case Step::done:
        if (waitFor(fd, POLLIN, deadline)) answer = SocketAnswer::answered;
        break;
    case Step::ended:
        answer = SocketAnswer::answered; // it closed the connection: nothing will wait on it
        break;
    case Step::late:
        break;
    }
    ::close(fd);
    return answer;
}

SocketAnswer askBusSocket(const SocketAddress& address, QDeadlineTimer deadline)
{
    bool refused = false;
    const int fd = connectTo(address, deadline, &refused);
    if (fd < 0) return refused ? SocketAnswer::absent : SocketAnswer::silent;
    const SocketAnswer answer = busHandshake(fd, deadline);
    ::close(fd);
    return answer;
}

SocketAnswer askBusAddress(const QByteArray& address, QDeadlineTimer deadline, QString* silentAt)
{
    bool asked = false;
    for (const QByteArray& entry : address.split(';')) {
        const std::optional<SocketAddress> socket = socketOf(entry.trimmed());
        if (!socket) {
            // A kind this check does not know: the bus library tries it in this order.
            if (!entry.trimmed().isEmpty()) return SocketAnswer::answered;
            continue;
        }
        asked = true;
        switch (askBusSocket(*socket, deadline)) {
        case SocketAnswer::answered:
            return SocketAnswer::answered;
        case SocketAnswer::silent:
            *silentAt = socket->text();
            return SocketAnswer::silent;
        case SocketAnswer::absent:
            continue;
        }
    }
    return asked ? SocketAnswer::absent : SocketAnswer::answered;
}

} // namespace velk
