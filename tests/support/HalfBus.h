#pragma once
// A bus daemon that hangs partway through letting a client in: it answers a client's first line
// ("OK", or what it is told to say) and then says nothing more, the connection held open. The
// first `letIn` clients it lets all the way in, as far as a client's start goes: their Hello is
// answered (with `helloAnswer`, a proper answer unless told otherwise). A bus that was there for
// the first look at it and stopped right after.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace velk::test {

class HalfBus {
public:
    explicit HalfBus(int letIn = 0, QByteArray firstLine = okLine(), QByteArray helloAnswer = helloReply())
        : letIn_(letIn), firstLine_(std::move(firstLine)), helloAnswer_(std::move(helloAnswer))
    {
        const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("bus")));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        if (listener_ < 0 || size_t(path.size()) >= sizeof at.sun_path || ::pipe2(wake_, O_CLOEXEC) != 0) return;
        std::memcpy(at.sun_path, path.constData(), size_t(path.size()));
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 16) != 0) return;
        address_ = QStringLiteral("unix:path=") + QString::fromLocal8Bit(path);
        thread_ = std::thread([this] { serve(); });
    }
    ~HalfBus()
    {
        if (thread_.joinable()) {
            const char bye = 0;
            [[maybe_unused]] const ssize_t n = ::write(wake_[1], &bye, 1);
            thread_.join();
        }
        for (int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }
    HalfBus(const HalfBus&) = delete;
    HalfBus& operator=(const HalfBus&) = delete;

    bool ok() const { return !address_.isEmpty(); }
    QString address() const { return address_; }
    // Clients that have connected so far.
    int clients() const { return clients_; }

    static QByteArray okLine() { return "OK 0123456789abcdef0123456789abcdef\r\n"; }

    // The answer to the Hello call (serial 1): a method return with the client's name.
    static QByteArray helloReply()
    {
        // 'l', method return, no flags, version 1; a body of 9 bytes; serial 1; 15 bytes of
        // fields: REPLY_SERIAL (5) as a 'u', 1, and SIGNATURE (8) as a 'g', "s"; padded to 8; the
        // body: the string ":1.1".
        static const char bytes[] = "l\x02\x00\x01"
                                    "\x09\x00\x00\x00"
                                    "\x01\x00\x00\x00"
                                    "\x0f\x00\x00\x00"
                                    "\x05\x01u\x00"
                                    "\x01\x00\x00\x00"
                                    "\x08\x01g\x00"
                                    "\x01s\x00\x00"
                                    "\x04\x00\x00\x00"
                                    ":1.1\x00";
        return QByteArray(bytes, sizeof bytes - 1);
    }

    // The start of an answer to the Hello whose header claims a body of 64 MB, none of which comes.
    static QByteArray hugeHelloReply()
    {
        QByteArray reply = helloReply();
        // The body's length, little-endian: 0x04000000.
        reply[4] = 0;
        reply[7] = 4;
        return reply;
    }

private:
    struct Client {
        int fd = -1;
        bool letIn = false;
        bool answeredLine = false;
        bool answeredFds = false;
        bool answeredHello = false;
        QByteArray heard;
    };

    void answer(Client& c)
    {
        if (!c.answeredLine && c.heard.contains("\r\n")) {
            c.answeredLine = true;
            send(c, firstLine_);
        }
        // The bus library asks to pass file descriptors before BEGIN.
        if (c.letIn && !c.answeredFds && c.heard.contains("NEGOTIATE_UNIX_FD\r\n")) {
            c.answeredFds = true;
            send(c, "AGREE_UNIX_FD\r\n");
        }
        // BEGIN, then the Hello call's 16-byte fixed header and the rest of it.
        const qsizetype begin = c.heard.indexOf("BEGIN\r\n");
        if (c.letIn && !c.answeredHello && begin >= 0 && c.heard.size() >= begin + 7 + 16) {
            c.answeredHello = true;
            send(c, helloAnswer_);
        }
    }

    static void send(const Client& c, const QByteArray& bytes)
    {
        [[maybe_unused]] const ssize_t n = ::send(c.fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    }

    void serve()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> watch{{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Client& c : clients)
                watch.push_back({c.fd, POLLIN, 0});
            if (::poll(watch.data(), watch.size(), -1) < 0) continue;
            if (watch[0].revents) break;
            for (size_t i = 2; i < watch.size(); ++i) {
                if (!watch[i].revents) continue;
                Client& c = clients[i - 2];
                char chunk[4096];
                const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n > 0) {
                    c.heard.append(chunk, n);
                    answer(c);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    ::close(c.fd);
                    c.fd = -1;
                }
            }
            std::erase_if(clients, [](const Client& c) { return c.fd < 0; });
            if (watch[1].revents) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) clients.push_back({fd, clients_++ < letIn_, false, false, false, {}});
            }
        }
        for (const Client& c : clients)
            ::close(c.fd);
    }

    QTemporaryDir dir_;
    int letIn_;
    QByteArray firstLine_;
    QByteArray helloAnswer_;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    QString address_;
    std::atomic<int> clients_{0};
    std::thread thread_;
};

} // namespace velk::test
