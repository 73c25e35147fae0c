// The focused application and idle time from the Wayland compositor, over a connection of our
// own (the app's windows may well be on XWayland, and Qt's connection is not ours to read).
#include "app/services/backends/desktop/ActivitySources.h"

#include "platform/core/Log.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <ext-idle-notify-v1-client-protocol.h>
#include <kde-idle-client-protocol.h>
#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <poll.h>

namespace velk::activity {

namespace {

// How long the compositor may take to list its globals before the app goes on without it.
constexpr int kSetupLimitMs = 2000;
// The idle notifications tell when input stopped this long ago; the idle time is this plus
// the time since. Short, so the idle time is right to the second; the cost is two small
// messages per pause in the user's input.
constexpr uint32_t kIdleStepMs = 1000;

// The newest versions whose events we handle.
constexpr uint32_t kToplevelVersion = 3;

class WaylandActivity final : public DesktopActivity {
public:
    WaylandActivity() = default;
    WaylandActivity(const WaylandActivity&) = delete;
    WaylandActivity& operator=(const WaylandActivity&) = delete;
    ~WaylandActivity() override { close(); }

    // Connects, binds what the compositor offers and reads what it says at once; false when
    // there is no compositor, or it failed or took too long to answer.
    bool open();

    Offers offers() const { return {toplevels_ != nullptr, extIdle_ != nullptr || kdeIdle_ != nullptr}; }

    std::optional<QString> frontmostApplicationName() override
    {
        pump();
        if (broken_) return std::nullopt;
        const Window* front = nullptr;
        for (const auto& [handle, window] : windows_)
            if (window->activated && (!front || window->activatedOrder > front->activatedOrder)) front = window.get();
        if (!front) return std::nullopt;
        // A window without an app id is still an application in front, just a nameless one.
        if (front->appId.isEmpty()) return QString();
        return names_.displayName(front->appId, front->appId);
    }

    double idleSeconds() override
    {
        pump();
        if (broken_ || !idleSince_.isValid()) return 0;
        return (double(kIdleStepMs) + double(idleSince_.elapsed())) / 1000.0;
    }

private:
    struct Window {
        WaylandActivity* owner = nullptr;
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        QString appId, pendingAppId;
        bool activated = false, pendingActivated = false;
        quint64 activatedOrder = 0;
    };

    bool roundtrip(QDeadlineTimer deadline);
    void pump();
    void breakDown();
    void close();

    void global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void addWindow(zwlr_foreign_toplevel_handle_v1* handle);
    void removeWindow(zwlr_foreign_toplevel_handle_v1* handle);
    void watchIdle();

    static const wl_registry_listener registryListener;
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener windowListener;
    static const ext_idle_notification_v1_listener extIdleListener;
    static const org_kde_kwin_idle_timeout_listener kdeIdleListener;

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevels_ = nullptr;
    ext_idle_notifier_v1* extIdle_ = nullptr;
    ext_idle_notification_v1* extIdleNotification_ = nullptr;
    org_kde_kwin_idle* kdeIdle_ = nullptr;
    org_kde_kwin_idle_timeout* kdeIdleTimeout_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::map<zwlr_foreign_toplevel_handle_v1*, std::unique_ptr<Window>> windows_;
    quint64 activations_ = 0;
    QElapsedTimer idleSince_; // valid while the seat is idle
    bool broken_ = false;
    ApplicationNames names_;
};

const wl_registry_listener WaylandActivity::registryListener = {
    [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
        static_cast<WaylandActivity*>(data)->global(registry, name, interface, version);
    },
    // A seat or manager that goes away takes its objects with it; nothing to do here.
    [](void*, wl_registry*, uint32_t) {},
};

const zwlr_foreign_toplevel_manager_v1_listener WaylandActivity::managerListener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        static_cast<WaylandActivity*>(data)->addWindow(handle);
    },
    [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        // The compositor stopped telling about windows: the ones known may be stale.
        auto* self = static_cast<WaylandActivity*>(data);
        for (auto& [handle, window] : self->windows_)
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
        self->windows_.clear();
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->toplevels_ = nullptr;
    },
};

const zwlr_foreign_toplevel_handle_v1_listener WaylandActivity::windowListener = {
    // title
    [](void*, zwlr_foreign_toplevel_handle_v1*, const char*) {},
    // app_id
    [](void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
        static_cast<Window*>(data)->pendingAppId = QString::fromUtf8(appId ? appId : "");
    },
    // output_enter, output_leave
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
    // state: an array of 32-bit state values
    [](void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* window = static_cast<Window*>(data);
        window->pendingActivated = false;
        const size_t count = states ? states->size / sizeof(uint32_t) : 0;
        for (size_t i = 0; i < count; ++i) {
            uint32_t state = 0;
            std::memcpy(&state, static_cast<const char*>(states->data) + i * sizeof(uint32_t), sizeof state);
            if (state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) window->pendingActivated = true;
        }
    },
    // done: what came since the last done now holds
    [](void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* window = static_cast<Window*>(data);
        window->appId = window->pendingAppId;
        if (window->pendingActivated && !window->activated) window->activatedOrder = ++window->owner->activations_;
        window->activated = window->pendingActivated;
    },
    // closed
    [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
        static_cast<Window*>(data)->owner->removeWindow(handle);
    },
    // parent
    [](void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {},
};

const ext_idle_notification_v1_listener WaylandActivity::extIdleListener = {
    [](void* data, ext_idle_notification_v1*) { static_cast<WaylandActivity*>(data)->idleSince_.start(); },
    [](void* data, ext_idle_notification_v1*) { static_cast<WaylandActivity*>(data)->idleSince_.invalidate(); },
};

const org_kde_kwin_idle_timeout_listener WaylandActivity::kdeIdleListener = {
    [](void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandActivity*>(data)->idleSince_.start(); },
    [](void* data, org_kde_kwin_idle_timeout*) { static_cast<WaylandActivity*>(data)->idleSince_.invalidate(); },
};

void WaylandActivity::global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    const auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
    if (is(wl_seat_interface) && !seat_) {
        seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (is(zwlr_foreign_toplevel_manager_v1_interface) && !toplevels_) {
        toplevels_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, kToplevelVersion)));
        zwlr_foreign_toplevel_manager_v1_add_listener(toplevels_, &managerListener, this);
    } else if (is(ext_idle_notifier_v1_interface) && !extIdle_) {
        extIdle_ =
            static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    } else if (is(org_kde_kwin_idle_interface) && !kdeIdle_) {
        kdeIdle_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
    }
}

void WaylandActivity::addWindow(zwlr_foreign_toplevel_handle_v1* handle)
{
    auto window = std::make_unique<Window>();
    window->owner = this;
    window->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &windowListener, window.get());
    windows_[handle] = std::move(window);
}

void WaylandActivity::removeWindow(zwlr_foreign_toplevel_handle_v1* handle)
{
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    windows_.erase(handle);
}

void WaylandActivity::watchIdle()
{
    if (!seat_) return;
    // The standard protocol when there is one, else KDE's; one notification is enough.
    if (extIdle_) {
        extIdleNotification_ = ext_idle_notifier_v1_get_idle_notification(extIdle_, kIdleStepMs, seat_);
        ext_idle_notification_v1_add_listener(extIdleNotification_, &extIdleListener, this);
        if (kdeIdle_) {
            org_kde_kwin_idle_destroy(kdeIdle_);
            kdeIdle_ = nullptr;
        }
    } else if (kdeIdle_) {
        kdeIdleTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, kIdleStepMs);
        org_kde_kwin_idle_timeout_add_listener(kdeIdleTimeout_, &kdeIdleListener, this);
    }
}

bool WaylandActivity::open()
{
    display_ = wl_display_connect(nullptr);
    if (!display_) return false;
    registry_ = wl_display_get_registry(display_);
    wl_registry_add_listener(registry_, &registryListener, this);
    const QDeadlineTimer deadline(kSetupLimitMs);
    // The first answer lists the globals; the second brings the windows that exist and their
    // states, so the first sample already knows the focused one.
    if (!roundtrip(deadline)) return false;
    if (!seat_) {
        // Idle notifications are per seat; without one there is nothing to watch.
        if (extIdle_) ext_idle_notifier_v1_destroy(extIdle_);
        if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
        extIdle_ = nullptr;
        kdeIdle_ = nullptr;
    }
    watchIdle();
    if (!roundtrip(deadline)) return false;
    notifier_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { pump(); });
    return true;
}

// wl_display_roundtrip() would wait for ever on a compositor that hangs; this waits on the
// socket until the deadline and then gives up.
bool WaylandActivity::roundtrip(QDeadlineTimer deadline)
{
    bool done = false;
    static const wl_callback_listener doneListener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; },
    };
    wl_callback* callback = wl_display_sync(display_);
    wl_callback_add_listener(callback, &doneListener, &done);
    bool ok = true;
    while (!done && ok) {
        if (wl_display_prepare_read(display_) != 0) {
            ok = wl_display_dispatch_pending(display_) >= 0;
            continue;
        }
        if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display_);
            ok = false;
            break;
        }
        pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        const int ready = left == 0 ? 0 : ::poll(&fd, 1, int(std::clamp<qint64>(left, 0, kSetupLimitMs)));
        if (ready <= 0) {
            wl_display_cancel_read(display_);
            if (ready < 0 && errno == EINTR) continue;
            ok = false;
            break;
        }
        ok = wl_display_read_events(display_) >= 0 && wl_display_dispatch_pending(display_) >= 0;
    }
    // Also when unanswered: a late answer then finds no listener writing to `done`.
    wl_callback_destroy(callback);
    if (!ok || !done) qCWarning(lcGeneral) << "screen time: the Wayland compositor did not answer in time";
    return ok && done;
}

// Reads what the compositor has sent, without waiting for more.
void WaylandActivity::pump()
{
    if (!display_ || broken_) return;
    if (wl_display_prepare_read(display_) == 0) wl_display_read_events(display_); // EAGAIN: nothing there
    wl_display_dispatch_pending(display_);
    wl_display_flush(display_);
    if (wl_display_get_error(display_) != 0) breakDown();
}

// The compositor went away (or closed our connection): from now on nothing is known.
void WaylandActivity::breakDown()
{
    qCWarning(lcGeneral) << "screen time: lost the Wayland connection:"
                         << qt_error_string(wl_display_get_error(display_));
    broken_ = true;
    if (notifier_) notifier_->setEnabled(false);
    idleSince_.invalidate();
}

void WaylandActivity::close()
{
    notifier_.reset();
    for (auto& [handle, window] : windows_)
        zwlr_foreign_toplevel_handle_v1_destroy(handle);
    windows_.clear();
    if (toplevels_) zwlr_foreign_toplevel_manager_v1_destroy(toplevels_);
    if (extIdleNotification_) ext_idle_notification_v1_destroy(extIdleNotification_);
    if (extIdle_) ext_idle_notifier_v1_destroy(extIdle_);
    if (kdeIdleTimeout_) org_kde_kwin_idle_timeout_release(kdeIdleTimeout_);
    if (kdeIdle_) org_kde_kwin_idle_destroy(kdeIdle_);
    if (seat_) wl_seat_destroy(seat_);
    if (registry_) wl_registry_destroy(registry_);
    if (display_) wl_display_disconnect(display_);
    toplevels_ = nullptr;
    extIdleNotification_ = nullptr;
    extIdle_ = nullptr;
    kdeIdleTimeout_ = nullptr;
    kdeIdle_ = nullptr;
    seat_ = nullptr;
    registry_ = nullptr;
    display_ = nullptr;
}

} // namespace

std::shared_ptr<DesktopActivity> openWayland(Offers* offers)
{
    *offers = {};
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return nullptr;
    auto activity = std::make_shared<WaylandActivity>();
    if (!activity->open()) return nullptr;
    *offers = activity->offers();
    if (!offers->focus && !offers->idle) return nullptr;
    return activity;
}

} // namespace velk::activity
