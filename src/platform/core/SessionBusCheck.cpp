#include "platform/core/SessionBusCheck.h"

#include "platform/core/SocketProbe.h"

#include <QByteArrayList>
#include <QFileInfo>
#include <mutex>
#include <optional>
#include <unistd.h>

namespace velk {

namespace {

// Put in place of a bus that did not answer: the bus library fails on it at once (the path
// cannot exist), and a program started from here knows it for what it is.
constexpr char kSilentBus[] = "unix:path=/dev/null/velk-session-bus-did-not-answer";

// "unix:path=/run/user/1000/bus", "unix:abstract=/tmp/dbus-X,guid=…", "tcp:host=h,port=p",
// several separated by ';', values escaped as %XX.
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

QString ask(int answerMs)
{
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == kSilentBus)
        return QStringLiteral("the session bus did not answer the program that started this one");
    if (address.isEmpty()) {
        // The bus library's own default, where the session has one there.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime + "/bus"))) return {};
        address = "unix:path=" + runtime + "/bus";
    }
    // The client's first words: authenticate as this user (the id in hex-coded decimal).
    const QByteArray hello = QByteArray(1, '\0') + "AUTH EXTERNAL " + QByteArray::number(::getuid()).toHex() + "\r\n";
    const QDeadlineTimer deadline(answerMs);
    bool asked = false;
    QString silentAt;
    for (const QByteArray& entry : address.split(';')) {
        const std::optional<SocketAddress> socket = socketOf(entry.trimmed());
        if (!socket) {
            // A kind this check does not know: the bus library tries it in this order.
            if (!entry.trimmed().isEmpty()) return {};
            continue;
        }
        asked = true;
        switch (askSocket(*socket, hello, deadline)) {
        case SocketAnswer::answered:
            return {};
        case SocketAnswer::silent:
            silentAt = socket->text();
            break;
        case SocketAnswer::absent:
            continue;
        }
        break;
    }
    if (!asked) return {};
    if (silentAt.isEmpty())
        return QStringLiteral("nothing answers at its address (%1)").arg(QString::fromLocal8Bit(address));
    qputenv("DBUS_SESSION_BUS_ADDRESS", kSilentBus);
    return QStringLiteral("the session bus at %1 did not answer within %2 s").arg(silentAt).arg(answerMs / 1000.0);
}

} // namespace

QString sessionBusProblem(int answerMs)
{
    static std::once_flag once;
    static QString problem;
    std::call_once(once, [answerMs] { problem = ask(answerMs); });
    return problem;
}

} // namespace velk
