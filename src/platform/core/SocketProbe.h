#pragma once
// Whether a server answers at a socket, asked on a short connection of its own with a deadline.
// The client libraries of the session bus and of X connect with no deadline of their own: a
// server that accepts and never answers (stopped, or hung) holds them for good. Asked first,
// such a server is found in time, and said.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <cstdint>

namespace velk {

struct SocketAddress {
    enum class Kind { path, abstract, tcp };
    Kind kind = Kind::path;
    QByteArray name; // the socket's path, its abstract name, or the TCP host
    uint16_t port = 0;
    QString text() const;
};

enum class SocketAnswer {
    answered, // it said something, or closed the connection: no wait on it can last
    absent,   // nothing takes connections there
    silent,   // it took the connection and said nothing before the deadline
};

// Connects, sends `hello` and waits for the first byte of the answer, all before `deadline`.
SocketAnswer askSocket(const SocketAddress& address, const QByteArray& hello, QDeadlineTimer deadline);

// A D-Bus address ("unix:path=…", "unix:abstract=…", "tcp:host=…,port=…", several separated by
// ';', values escaped as %XX) asked as the bus library tries it: its sockets in order, each with
// a client's first words (AUTH EXTERNAL as this user). Answered also when it names no socket, or
// one of a kind only the bus library knows; `silentAt` names the socket that said nothing.
SocketAnswer askBusAddress(const QByteArray& address, QDeadlineTimer deadline, QString* silentAt);

} // namespace velk
