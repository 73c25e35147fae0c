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
    answered, // it said something (for a bus: all it had to), or closed the connection
    absent,   // nothing takes connections there
    silent,   // it took the connection and said nothing (all it had to) before the deadline
};

// Connects, sends `hello` and waits for the first byte of the answer, all before `deadline`.
SocketAnswer askSocket(const SocketAddress& address, const QByteArray& hello, QDeadlineTimer deadline);

// Whether a D-Bus bus at `address` lets a client in, all before `deadline`: it is asked as the
// bus library starts, authenticated as this user, to the bus's answer to the Hello call. A bus
// that says its first line, or anything but OK, and then stalls holds the library as long as one
// that never speaks; so does one whose answer claims more than a Hello's answer ever holds.
// Answered also when the bus refuses or closes the connection (the library then gives up at
// once).
SocketAnswer askBusSocket(const SocketAddress& address, QDeadlineTimer deadline);

// A D-Bus address ("unix:path=…", "unix:abstract=…", "tcp:host=…,port=…", several separated by
// ';', values escaped as %XX) asked as the bus library tries it: its sockets in order, each with
// askBusSocket. Answered also when it names no socket, or one of a kind only the bus library
// knows; `silentAt` names the socket that did not let a client in.
SocketAnswer askBusAddress(const QByteArray& address, QDeadlineTimer deadline, QString* silentAt);

} // namespace velk
