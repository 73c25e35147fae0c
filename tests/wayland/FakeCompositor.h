#pragma once
// A compositor's end of a Wayland socket, spoken by hand: enough of the wire protocol to list
// globals, answer syncs, tell outputs' geometry, hang up or end the connection for an error.
// It serves on a thread of its own, so that the client under test may block in a round trip.
#include <QByteArray>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::test {

// Arguments of a message, in wire order.
class WireArgs {
public:
    WireArgs& u(uint32_t v);
    WireArgs& i(int32_t v) { return u(uint32_t(v)); }
    WireArgs& s(const QByteArray& text);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

class FakeCompositor {
public:
    struct Bind {
        uint32_t name = 0;
        QByteArray interface;
        uint32_t version = 0;
        uint32_t id = 0;
    };
    struct Offer {
        uint32_t name = 0;
        QByteArray interface;
        uint32_t version = 0;
    };
    // What the fake does when a request comes: object id, opcode, arguments.
    using OnRequest = std::function<void(uint32_t object, uint16_t opcode, const QByteArray& args)>;
    using OnBind = std::function<void(const Bind& bind)>;

    // `answers`: false for a compositor that accepts and never says a word.
    explicit FakeCompositor(std::vector<Offer> globals, bool answers = true);
    ~FakeCompositor();
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;

    // The client's end, to be handed over once.
    int takeClientSocket();

    void send(uint32_t object, uint16_t opcode, const WireArgs& args = {});
    void announce(const Offer& global);
    void withdraw(uint32_t name);
    void hangUp();
    // Called on the fake's thread for every request it does not answer itself.
    void onRequest(OnRequest handler);
    // Called on the fake's thread for every global bound.
    void onBind(OnBind handler);

    std::vector<Bind> binds() const;
    uint32_t boundId(const QByteArray& interface) const;

private:
    void serve();
    void handle(uint32_t object, uint16_t opcode, const QByteArray& args);

    int server_ = -1;
    int client_ = -1;
    bool answers_;
    std::vector<Offer> globals_;
    uint32_t registry_ = 0;
    uint32_t serial_ = 0;
    mutable std::mutex mutex_;
    std::vector<Bind> binds_;
    OnRequest onRequest_;
    OnBind onBind_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace velk::test
