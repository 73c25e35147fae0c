#pragma once
// One connection of VELK's own to a Wayland compositor: the road check's short question, the
// host's layer-shell tiles and the app's screen time each hold one. It never waits on the
// compositor without a deadline (a compositor that accepts and never answers would otherwise
// hang the program for good), lists the compositor's globals and binds them, and reads and
// dispatches inside Qt's event loop once watched. When the compositor closes the connection
// (or ends it for a protocol error) it says so once, through broke(), and stays broken: every
// later call is a harmless no-op.
//
// Objects made on the connection are held by Proxy (WaylandProxy.h) and must go before it.
#include "wayland/WaylandProxy.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct wl_display;
struct wl_interface;
struct wl_registry;
class QSocketNotifier;

namespace velk::wayland {

// A global the compositor offers: its name (a number), interface and highest version.
struct Global {
    uint32_t name = 0;
    QByteArray interface;
    uint32_t version = 0;
};

class WaylandConnection : public QObject {
    Q_OBJECT
public:
    // How long the compositor may take to answer a round trip, by default: a healthy one
    // answers in a few milliseconds, even on a loaded machine.
    static constexpr int kAnswerMs = 2000;

    // Connects to the compositor `display` names (a socket name in the runtime folder or a
    // path, as WAYLAND_DISPLAY takes it); an empty name takes the environment's as libwayland
    // does. Null, with the reason in `why`, when nothing listens there. Nothing is waited for:
    // the globals arrive with the first roundtrip().
    static std::unique_ptr<WaylandConnection> connectTo(const QByteArray& display, QString* why);
    // The same on a socket already connected (taken over: closed with the connection).
    static std::unique_ptr<WaylandConnection> adoptSocket(int fd, QString* why);
    ~WaylandConnection() override;
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    wl_display* display() const { return display_; }
    wl_registry* registry() const { return registry_; }

    // Sends what is queued and waits until the compositor has answered it, dispatching every
    // event that comes meanwhile. False when the deadline passes first (the connection stays
    // usable; a late answer is dropped) or the connection broke.
    bool roundtrip(QDeadlineTimer deadline = QDeadlineTimer(kAnswerMs));

    // The globals offered now, in the order the compositor announced them.
    const std::vector<Global>& globals() const { return globals_; }
    // The first global of that interface, if offered.
    std::optional<Global> global(const wl_interface& interface) const;
    bool offers(const wl_interface& interface) const { return global(interface).has_value(); }
    // By the interface's name, for a question that needs none of its code.
    bool offers(const QByteArray& interfaceName) const;

    // Binds a global at its version or `highest`, whichever is lower (wl_proxy_get_version
    // tells which); `destroy` ends it.
    template <class T>
    Proxy<T> bind(const Global& global, const wl_interface& interface, uint32_t highest,
                  typename Proxy<T>::Destroy destroy)
    {
        return Proxy<T>(static_cast<T*>(bindRaw(global.name, interface, std::min(global.version, highest))), destroy);
    }
    // The first global of that interface bound; empty when it is not offered.
    template <class T>
    Proxy<T> bindFirst(const wl_interface& interface, uint32_t highest, typename Proxy<T>::Destroy destroy)
    {
        const std::optional<Global> g = global(interface);
        if (!g) return {};
        return bind<T>(*g, interface, highest, destroy);
    }

    // Reads and dispatches what the compositor sends whenever it sends it, and sends what was
    // asked for before Qt's event loop sleeps. Events are dispatched on the thread that calls
    // this, which must run a Qt event loop.
    void watchInEventLoop();
    // Reads what has arrived (without waiting for more), dispatches it and sends what is
    // queued: for a caller that wants to be up to date now.
    void dispatchNow();
    // For a caller that read events into the queue outside the event loop's watch (the socket
    // is then drained, and its notifier would not fire for them): dispatches them once the
    // event loop comes back, as if they had just arrived.
    void dispatchSoon();
    // Sends what is queued; when the socket is full, the rest goes once it drains (watched).
    void flush();

    // The compositor closed the connection or ended it for an error.
    bool broken() const { return broken_; }
    // Why, in words, once broken.
    QString brokenWhy() const { return brokenWhy_; }
    // The error number libwayland keeps (EPIPE when the compositor hung up, EPROTO for a
    // protocol error), 0 while the connection is whole.
    int error() const;

signals:
    // A global announced (during a roundtrip or later, while watched).
    void globalAdded(const velk::wayland::Global& global);
    // A global withdrawn; the objects bound to it should go.
    void globalRemoved(const velk::wayland::Global& global);
    // Events were dispatched from the event loop (after each batch).
    void dispatched();
    // The connection broke; said once.
    void broke();

private:
    explicit WaylandConnection(wl_display* display);
    void* bindRaw(uint32_t name, const wl_interface& interface, uint32_t version);
    bool readAndDispatch();
    void dispatchFromLoop();
    bool check();
    void breakDown(int error);
    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    std::vector<Global> globals_;
    QSocketNotifier* readable_ = nullptr;
    QSocketNotifier* writable_ = nullptr;
    bool dispatching_ = false;
    bool dispatchQueued_ = false;
    bool broken_ = false;
    QString brokenWhy_;
};

} // namespace velk::wayland

Q_DECLARE_METATYPE(velk::wayland::Global)
