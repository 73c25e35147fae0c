#pragma once
// A unix socket that takes connections (the kernel's backlog does) and never says a word: a
// display server that hangs, for the programs to leave after their deadline.
#include <QString>
#include <QTemporaryDir>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace velk::test {

class SilentSocket {
public:
    SilentSocket()
    {
        path_ = dir_.filePath(QStringLiteral("silent-0"));
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = path_.toLocal8Bit();
        if (fd_ < 0 || size_t(p.size()) >= sizeof addr.sun_path) return;
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 16) == 0;
    }
    ~SilentSocket() { close(); }
    SilentSocket(const SilentSocket&) = delete;
    SilentSocket& operator=(const SilentSocket&) = delete;

    bool ok() const { return ok_; }
    // The server goes away: what waited on a connection it took hears at once.
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Its path, as WAYLAND_DISPLAY takes it.
    QString path() const { return path_; }

private:
    QTemporaryDir dir_;
    QString path_;
    int fd_ = -1;
    bool ok_ = false;
};

} // namespace velk::test
