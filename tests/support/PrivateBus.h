#pragma once
// A session bus of its own, ended or stopped at will (a session whose bus ends, is restarted or
// hangs), and the two ways a bus can be there and useless: a socket nothing listens on (a daemon
// that was killed) and one that takes connections and never answers (a daemon that was stopped).
#include "support/SilentSocket.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velk::test {

class PrivateBus {
public:
    PrivateBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address"});
        if (daemon_.waitForReadyRead(30000)) address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() { end(); }
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;
    const QString& address() const { return address_; }
    void end()
    {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    // A daemon stopped (SIGSTOP) still takes connections and answers nothing, until resumed.
    void stop() { ::kill(pid_t(daemon_.processId()), SIGSTOP); }
    void resume() { ::kill(pid_t(daemon_.processId()), SIGCONT); }

private:
    QProcess daemon_;
    QString address_;
};

// The bus addresses of a killed daemon (its socket file left, nothing listening) and of a
// stopped one.
class UselessBuses {
public:
    UselessBuses()
    {
        const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("dead")));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::memcpy(at.sun_path, path.constData(), size_t(path.size()));
        ok_ = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && silent_.ok();
        if (fd >= 0) ::close(fd);
        dead_ = QStringLiteral("unix:path=") + QString::fromLocal8Bit(path);
    }
    bool ok() const { return ok_; }
    QString dead() const { return dead_; }
    QString stopped() const { return QStringLiteral("unix:path=") + silent_.path(); }

private:
    QTemporaryDir dir_;
    SilentSocket silent_;
    QString dead_;
    bool ok_ = false;
};

} // namespace velk::test
