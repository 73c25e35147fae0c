#include "FakeCompositor.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velk::test {

namespace {
uint32_t word(const QByteArray& bytes, qsizetype at)
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.constData() + at, sizeof v);
    return v;
}
} // namespace

WireArgs& WireArgs::u(uint32_t v)
{
    bytes_.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
}

WireArgs& WireArgs::s(const QByteArray& text)
{
    u(uint32_t(text.size() + 1));
    bytes_.append(text);
    bytes_.append('\0');
    while (bytes_.size() % 4)
        bytes_.append('\0');
    return *this;
}

FakeCompositor::FakeCompositor(std::vector<Offer> globals, bool answers)
    : answers_(answers), globals_(std::move(globals))
{
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
        server_ = fds[0];
        client_ = fds[1];
    }
    thread_ = std::thread([this] { serve(); });
}

FakeCompositor::~FakeCompositor()
{
    stop_ = true;
    thread_.join();
    hangUp();
    if (client_ >= 0) ::close(client_);
}

int FakeCompositor::takeClientSocket()
{
    const int fd = client_;
    client_ = -1;
    return fd;
}

void FakeCompositor::send(uint32_t object, uint16_t opcode, const WireArgs& args)
{
    const std::lock_guard lock(mutex_);
    if (server_ < 0) return;
    QByteArray message;
    const uint32_t header[2] = {object, uint32_t(8 + args.bytes().size()) << 16 | opcode};
    message.append(reinterpret_cast<const char*>(header), sizeof header);
    message.append(args.bytes());
    // MSG_NOSIGNAL: a client that has gone must not end the test with SIGPIPE.
    (void)!::send(server_, message.constData(), size_t(message.size()), MSG_NOSIGNAL);
}

void FakeCompositor::announce(const Offer& global)
{
    uint32_t registry = 0;
    {
        const std::lock_guard lock(mutex_);
        globals_.push_back(global);
        registry = registry_;
    }
    if (registry) send(registry, 0, WireArgs().u(global.name).s(global.interface).u(global.version));
}

void FakeCompositor::withdraw(uint32_t name)
{
    uint32_t registry = 0;
    {
        const std::lock_guard lock(mutex_);
        registry = registry_;
    }
    send(registry, 1, WireArgs().u(name));
}

void FakeCompositor::hangUp()
{
    const std::lock_guard lock(mutex_);
    if (server_ >= 0) ::close(server_);
    server_ = -1;
}

void FakeCompositor::onRequest(OnRequest handler)
{
    const std::lock_guard lock(mutex_);
    onRequest_ = std::move(handler);
}

void FakeCompositor::onBind(OnBind handler)
{
    const std::lock_guard lock(mutex_);
    onBind_ = std::move(handler);
}

std::vector<FakeCompositor::Bind> FakeCompositor::binds() const
{
    const std::lock_guard lock(mutex_);
    return binds_;
}

uint32_t FakeCompositor::boundId(const QByteArray& interface) const
{
    for (const Bind& b : binds())
        if (b.interface == interface) return b.id;
    return 0;
}

void FakeCompositor::serve()
{
    QByteArray in;
    while (!stop_) {
        int fd = -1;
        {
            const std::lock_guard lock(mutex_);
            fd = server_;
        }
        if (fd < 0) return;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        char chunk[4096];
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got <= 0) return; // the client went
        in.append(chunk, got);
        while (in.size() >= 8) {
            const uint32_t size = word(in, 4) >> 16;
            if (size < 8 || in.size() < qsizetype(size)) break;
            handle(word(in, 0), uint16_t(word(in, 4) & 0xffff), in.mid(8, size - 8));
            in.remove(0, size);
        }
    }
}

void FakeCompositor::handle(uint32_t object, uint16_t opcode, const QByteArray& args)
{
    if (object == 1 && opcode == 0) { // wl_display.sync: the callback's done, then its id is free
        if (!answers_) return;
        const uint32_t callback = word(args, 0);
        send(callback, 0, WireArgs().u(++serial_));
        send(1, 1, WireArgs().u(callback));
        return;
    }
    if (object == 1 && opcode == 1) { // wl_display.get_registry: the globals
        std::vector<Offer> offers;
        {
            const std::lock_guard lock(mutex_);
            registry_ = word(args, 0);
            offers = globals_;
        }
        if (!answers_) return;
        for (const Offer& g : offers)
            send(registry_, 0, WireArgs().u(g.name).s(g.interface).u(g.version));
        return;
    }
    OnRequest handler;
    OnBind bound;
    Bind bind;
    {
        const std::lock_guard lock(mutex_);
        if (object == registry_ && opcode == 0) { // wl_registry.bind: name, interface, version, id
            const uint32_t length = word(args, 4);
            const qsizetype after = 8 + ((qsizetype(length) + 3) & ~qsizetype(3));
            bind = {word(args, 0), args.mid(8, qsizetype(length) - 1), word(args, after), word(args, after + 4)};
            binds_.push_back(bind);
            bound = onBind_;
        } else {
            handler = onRequest_;
        }
    }
    if (bound) bound(bind);
    if (handler) handler(object, opcode, args);
}

} // namespace velk::test
