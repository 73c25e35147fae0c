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
    qsizetype sent = 0;
    while (sent < hello.size()) {
        const ssize_t n = ::send(fd, hello.constData() + sent, size_t(hello.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) break;
        } else {
            answer = SocketAnswer::answered; // it closed the connection: nothing will wait on it
            break;
        }
    }
    if (sent == hello.size() && waitFor(fd, POLLIN, deadline)) answer = SocketAnswer::answered;
    ::close(fd);
    return answer;
}

SocketAnswer askBusAddress(const QByteArray& address, QDeadlineTimer deadline, QString* silentAt)
{
    // The client's first words: authenticate as this user (the id in hex-coded decimal).
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    bool asked = false;
    for (const QByteArray& entry : address.split(';')) {
        const std::optional<SocketAddress> socket = socketOf(entry.trimmed());
        if (!socket) {
            // A kind this check does not know: the bus library tries it in this order.
            if (!entry.trimmed().isEmpty()) return SocketAnswer::answered;
            continue;
        }
        asked = true;
        switch (askSocket(*socket, hello, deadline)) {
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
