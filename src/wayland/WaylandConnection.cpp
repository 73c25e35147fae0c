#include "wayland/WaylandConnection.h"

#include <QAbstractEventDispatcher>
#include <QSocketNotifier>
#include <cerrno>
#include <climits>
#include <cstring>
#include <poll.h>
#include <wayland-client.h>

namespace velk::wayland {

std::unique_ptr<WaylandConnection> WaylandConnection::connectTo(const QByteArray& display, QString* why)
{
    wl_display* d = wl_display_connect(display.isEmpty() ? nullptr : display.constData());
    if (!d) {
        const int error = errno;
        QByteArray shown = display.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : display;
        if (shown.isEmpty()) shown = "wayland-0";
        *why = QStringLiteral("no Wayland compositor answers at %1 (%2)")
                   .arg(QString::fromLocal8Bit(shown), qt_error_string(error));
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(d));
}

std::unique_ptr<WaylandConnection> WaylandConnection::adoptSocket(int fd, QString* why)
{
    // libwayland closes the socket when it cannot take it.
    wl_display* d = wl_display_connect_to_fd(fd);
    if (!d) {
        *why = QStringLiteral("the Wayland socket cannot be used (%1)").arg(qt_error_string(errno));
        return nullptr;
    }
    return std::unique_ptr<WaylandConnection>(new WaylandConnection(d));
}

WaylandConnection::WaylandConnection(wl_display* display) : display_(display)
{
    static const wl_registry_listener listener = {onGlobal, onGlobalRemove};
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &listener, this);
}

WaylandConnection::~WaylandConnection()
{
    delete readable_;
    delete writable_;
    wl_registry_destroy(registry_);
    // What was asked last (surfaces destroyed, say) reaches the compositor before the socket
    // closes, so it acts at once rather than when it notices the hang-up.
    if (!broken_) wl_display_flush(display_);
    wl_display_disconnect(display_);
}

void WaylandConnection::onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<WaylandConnection*>(data);
    self->globals_.push_back({name, QByteArray(interface), version});
    const Global added = self->globals_.back();
    emit self->globalAdded(added);
}

void WaylandConnection::onGlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<WaylandConnection*>(data);
    auto& all = self->globals_;
    const auto it = std::find_if(all.begin(), all.end(), [name](const Global& g) { return g.name == name; });
    if (it == all.end()) return;
    const Global gone = *it;
    all.erase(it);
    emit self->globalRemoved(gone);
}

std::optional<Global> WaylandConnection::global(const wl_interface& interface) const
{
    for (const Global& g : globals_)
        if (g.interface == interface.name) return g;
    return std::nullopt;
}

bool WaylandConnection::offers(const QByteArray& interfaceName) const
{
    return std::any_of(globals_.begin(), globals_.end(), [&](const Global& g) { return g.interface == interfaceName; });
}

void* WaylandConnection::bindRaw(uint32_t name, const wl_interface& interface, uint32_t version)
{
    return wl_registry_bind(registry_, name, &interface, version);
}

int WaylandConnection::error() const
{
    if (const int e = wl_display_get_error(display_)) return e;
    return broken_ ? EPIPE : 0;
}

bool WaylandConnection::roundtrip(QDeadlineTimer deadline)
{
    if (broken_) return false;
    // Not wl_display_roundtrip(): that one waits for ever on a compositor that hangs.
    bool done = false;
    static const wl_callback_listener doneListener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
    };
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &doneListener, &done);
    int failed = 0; // the errno that broke the connection
    while (!done) {
        if (wl_display_prepare_read(display_) != 0) {
            // Events already queued: dispatched before reading more.
            if (wl_display_dispatch_pending(display_) < 0) {
                failed = errno ? errno : EPIPE;
                break;
            }
            continue;
        }
        bool moreToSend = false;
        if (wl_display_flush(display_) < 0) {
            if (errno == EAGAIN) {
                moreToSend = true;
            } else if (errno != EPIPE) {
                // A hang-up shows on the reading side, with the compositor's last word.
                failed = errno;
                wl_display_cancel_read(display_);
                break;
            }
        }
        pollfd fd{wl_display_get_fd(display_), short(POLLIN | (moreToSend ? POLLOUT : 0)), 0};
        const qint64 left = deadline.remainingTime();
        const int ready = ::poll(&fd, 1, left < 0 ? -1 : int(std::min<qint64>(left, INT_MAX)));
        if (ready < 0 && errno == EINTR) {
            wl_display_cancel_read(display_);
            continue;
        }
        if (ready <= 0) {
            wl_display_cancel_read(display_);
            break; // the deadline passed
        }
        if (!(fd.revents & (POLLIN | POLLHUP | POLLERR))) {
            wl_display_cancel_read(display_); // room to send: the loop sends the rest
            continue;
        }
        if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
            failed = errno ? errno : EPIPE;
            break;
        }
    }
    // Also when unanswered: a late answer then finds no listener to write to `done`.
    wl_callback_destroy(callback);
    if (failed || wl_display_get_error(display_)) breakDown(failed);
    return done && !broken_;
}

void WaylandConnection::watchInEventLoop()
{
    if (readable_) return;
    const int fd = wl_display_get_fd(display_);
    readable_ = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(readable_, &QSocketNotifier::activated, this, &WaylandConnection::dispatchFromLoop);
    writable_ = new QSocketNotifier(fd, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_, &QSocketNotifier::activated, this, &WaylandConnection::flush);
    // What the program asked for (a paint, a move) goes out before the loop sleeps.
    if (QAbstractEventDispatcher* loop = QAbstractEventDispatcher::instance())
        connect(loop, &QAbstractEventDispatcher::aboutToBlock, this, &WaylandConnection::flush);
    if (broken_) readable_->setEnabled(false);
}

void WaylandConnection::dispatchFromLoop()
{
    dispatchQueued_ = false;
    if (!readAndDispatch()) return;
    flush();
    if (!broken_) emit dispatched();
}

void WaylandConnection::dispatchSoon()
{
    if (dispatchQueued_ || broken_) return;
    dispatchQueued_ = true;
    QMetaObject::invokeMethod(this, &WaylandConnection::dispatchFromLoop, Qt::QueuedConnection);
}

void WaylandConnection::dispatchNow()
{
    if (readAndDispatch()) flush();
}

bool WaylandConnection::readAndDispatch()
{
    if (broken_) return false;
    // Called again from inside a handler (a nested event loop there): the outer call goes on
    // with what is queued. The notifier rests meanwhile, or it would fire without end.
    if (dispatching_) return false;
    dispatching_ = true;
    if (readable_) readable_->setEnabled(false);
    int failed = 0;
    while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
            failed = errno ? errno : EPIPE;
            break;
        }
    }
    // The read takes what has arrived and does not wait for more.
    if (!failed && (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0))
        failed = errno ? errno : EPIPE;
    dispatching_ = false;
    if (failed || wl_display_get_error(display_)) {
        breakDown(failed);
        return false;
    }
    if (readable_) readable_->setEnabled(true);
    return true;
}

void WaylandConnection::flush()
{
    if (broken_) return;
    if (wl_display_flush(display_) >= 0) {
        if (writable_) writable_->setEnabled(false);
        return;
    }
    if (errno == EAGAIN) {
        // The socket is full: the rest goes when there is room.
        if (writable_) writable_->setEnabled(true);
        return;
    }
    const int error = errno;
    // The compositor hung up: its last word (a protocol error, say) may still be unread.
    if (readAndDispatch()) breakDown(error);
}

void WaylandConnection::breakDown(int error)
{
    if (broken_) return;
    broken_ = true;
    if (readable_) readable_->setEnabled(false);
    if (writable_) writable_->setEnabled(false);
    const int kept = wl_display_get_error(display_);
    if (kept == EPROTO) {
        const wl_interface* interface = nullptr;
        uint32_t id = 0;
        const uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        brokenWhy_ = QStringLiteral("the Wayland compositor ended the connection for a protocol error (%1 on %2@%3)")
                         .arg(code)
                         .arg(QString::fromLatin1(interface ? interface->name : "an unknown object"))
                         .arg(id);
    } else {
        const int e = kept ? kept : (error ? error : EPIPE);
        brokenWhy_ = QStringLiteral("the Wayland compositor closed the connection (%1)").arg(qt_error_string(e));
    }
    emit broke();
}

} // namespace velk::wayland
