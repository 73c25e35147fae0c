// The focused application and idle time from the Wayland compositor, over a connection of our
// own (the app's windows may well be on XWayland, and Qt's connection is not ours to read).
#include "app/services/backends/desktop/ActivitySources.h"

#include "platform/core/Log.h"
#include "wayland/WaylandConnection.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <ext-idle-notify-v1-client-protocol.h>
#include <idle-client-protocol.h>
#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <cstring>
#include <map>

namespace velk::activity {

namespace {

// How long the compositor may take to list its globals before the app goes on without it for
// now (it is asked again at each sample).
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
    ~WaylandActivity() override = default;

    // Connects, binds what the compositor offers and reads what it says at once: ready; absent
    // when there is no compositor or it closed the connection; late when it took the connection
    // and has not answered yet (asked again by answeredLate()).
    enum class Opened { ready, absent, late };
    Opened open();
    // For a source opened late: reads what the compositor sent meanwhile, without waiting, and
    // once it has answered sets the source up as open() would have.
    LateAnswer answeredLate();

    Offers offers() const { return {bool(toplevels_), bool(extIdle_) || bool(kdeIdle_)}; }

    std::optional<QString> frontmostApplicationName() override
    {
        pump();
        if (broken()) return std::nullopt;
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
        if (broken() || !idleSince_.isValid()) return 0;
        return (double(kIdleStepMs) + double(idleSince_.elapsed())) / 1000.0;
    }

private:
    struct Window {
        WaylandActivity* owner = nullptr;
        wayland::Proxy<zwlr_foreign_toplevel_handle_v1> handle;
        QString appId, pendingAppId;
        bool activated = false, pendingActivated = false;
        quint64 activatedOrder = 0;
    };

    bool broken() const { return !connection_ || connection_->broken(); }
    Opened setUp(QDeadlineTimer deadline);
    Opened unanswered();
    void pump();
    void addWindow(zwlr_foreign_toplevel_handle_v1* handle);
    void removeWindow(zwlr_foreign_toplevel_handle_v1* handle);
    void watchIdle();

    static const zwlr_foreign_toplevel_manager_v1_listener managerListener;
    static const zwlr_foreign_toplevel_handle_v1_listener windowListener;
    static const ext_idle_notification_v1_listener extIdleListener;
    static const org_kde_kwin_idle_timeout_listener kdeIdleListener;

    // The connection first: everything made on it goes before it does.
    std::unique_ptr<wayland::WaylandConnection> connection_;
    wayland::Proxy<wl_seat> seat_;
    wayland::Proxy<zwlr_foreign_toplevel_manager_v1> toplevels_;
    wayland::Proxy<ext_idle_notifier_v1> extIdle_;
    wayland::Proxy<ext_idle_notification_v1> extIdleNotification_;
    wayland::Proxy<org_kde_kwin_idle> kdeIdle_;
    wayland::Proxy<org_kde_kwin_idle_timeout> kdeIdleTimeout_;
    std::map<zwlr_foreign_toplevel_handle_v1*, std::unique_ptr<Window>> windows_;
    quint64 activations_ = 0;
    QElapsedTimer idleSince_; // valid while the seat is idle
    ApplicationNames names_;
    bool bound_ = false; // what the compositor offers is bound
    bool ready_ = false;
    bool lateSaid_ = false;
};

const zwlr_foreign_toplevel_manager_v1_listener WaylandActivity::managerListener = {
    [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
        static_cast<WaylandActivity*>(data)->addWindow(handle);
    },
    [](void* data, zwlr_foreign_toplevel_manager_v1*) {
        // The compositor stopped telling about windows: the ones known may be stale.
        auto* self = static_cast<WaylandActivity*>(data);
        self->windows_.clear();
        self->toplevels_.reset();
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

void WaylandActivity::addWindow(zwlr_foreign_toplevel_handle_v1* handle)
{
    auto window = std::make_unique<Window>();
    window->owner = this;
    window->handle = wayland::Proxy<zwlr_foreign_toplevel_handle_v1>(handle, zwlr_foreign_toplevel_handle_v1_destroy);
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &windowListener, window.get());
    windows_[handle] = std::move(window);
}

void WaylandActivity::removeWindow(zwlr_foreign_toplevel_handle_v1* handle)
{
    windows_.erase(handle);
}

void WaylandActivity::watchIdle()
{
    if (!seat_) return;
    // The standard protocol when there is one, else KDE's; one notification is enough.
    if (extIdle_) {
        extIdleNotification_ = wayland::Proxy<ext_idle_notification_v1>(
            ext_idle_notifier_v1_get_idle_notification(extIdle_.get(), kIdleStepMs, seat_.get()),
            ext_idle_notification_v1_destroy);
        ext_idle_notification_v1_add_listener(extIdleNotification_.get(), &extIdleListener, this);
        kdeIdle_.reset();
    } else if (kdeIdle_) {
        kdeIdleTimeout_ = wayland::Proxy<org_kde_kwin_idle_timeout>(
            org_kde_kwin_idle_get_idle_timeout(kdeIdle_.get(), seat_.get(), kIdleStepMs),
            org_kde_kwin_idle_timeout_release);
        org_kde_kwin_idle_timeout_add_listener(kdeIdleTimeout_.get(), &kdeIdleListener, this);
    }
}

WaylandActivity::Opened WaylandActivity::open()
{
    QString why;
    connection_ = wayland::WaylandConnection::connectTo({}, &why);
    if (!connection_) return Opened::absent;
    return setUp(QDeadlineTimer(kSetupLimitMs));
}

WaylandActivity::Opened WaylandActivity::setUp(QDeadlineTimer deadline)
{
    // The first answer lists the globals; the second brings the windows that exist and their
    // states, so the first sample already knows the focused one.
    if (!bound_) {
        if (!connection_->roundtrip(deadline)) return unanswered();
        auto& c = *connection_;
        seat_ = c.bindFirst<wl_seat>(wl_seat_interface, 1, wl_seat_destroy);
        toplevels_ = c.bindFirst<zwlr_foreign_toplevel_manager_v1>(
            zwlr_foreign_toplevel_manager_v1_interface, kToplevelVersion, zwlr_foreign_toplevel_manager_v1_destroy);
        if (toplevels_) zwlr_foreign_toplevel_manager_v1_add_listener(toplevels_.get(), &managerListener, this);
        // Idle notifications are per seat; without one there is nothing to watch.
        if (seat_) {
            extIdle_ =
                c.bindFirst<ext_idle_notifier_v1>(ext_idle_notifier_v1_interface, 1, ext_idle_notifier_v1_destroy);
            if (!extIdle_)
                kdeIdle_ = c.bindFirst<org_kde_kwin_idle>(org_kde_kwin_idle_interface, 1, org_kde_kwin_idle_destroy);
        }
        watchIdle();
        bound_ = true;
    }
    if (!connection_->roundtrip(deadline)) return unanswered();
    QObject::connect(connection_.get(), &wayland::WaylandConnection::broke, connection_.get(), [this] {
        // The compositor went away (or closed our connection): from now on nothing is known.
        qCWarning(lcGeneral) << "screen time: lost the Wayland connection:" << connection_->brokenWhy();
        idleSince_.invalidate();
    });
    connection_->watchInEventLoop();
    ready_ = true;
    if (lateSaid_) qCInfo(lcGeneral) << "screen time: the Wayland compositor answered";
    return Opened::ready;
}

WaylandActivity::Opened WaylandActivity::unanswered()
{
    if (connection_->broken()) {
        qCWarning(lcGeneral) << "screen time:" << connection_->brokenWhy();
        return Opened::absent;
    }
    // It took the connection: it is there, only stopped or busy (a login on a loaded machine).
    if (!lateSaid_)
        qCWarning(lcGeneral) << "screen time: the Wayland compositor has not answered yet; asked again at each sample";
    lateSaid_ = true;
    return Opened::late;
}

LateAnswer WaylandActivity::answeredLate()
{
    if (ready_) return LateAnswer::answered;
    pump();
    if (connection_->broken()) {
        qCWarning(lcGeneral) << "screen time:" << connection_->brokenWhy();
        return LateAnswer::gone;
    }
    // Its globals come first of all it says: until they are here it has not answered.
    if (connection_->globals().empty()) return LateAnswer::notYet;
    switch (setUp(QDeadlineTimer(kSetupLimitMs))) {
    case Opened::ready:
        return LateAnswer::answered;
    case Opened::late:
        return LateAnswer::notYet;
    case Opened::absent:
        break;
    }
    return LateAnswer::gone;
}

// Reads what the compositor has sent, without waiting for more.
void WaylandActivity::pump()
{
    if (connection_) connection_->dispatchNow();
}

} // namespace

std::shared_ptr<DesktopActivity> openWayland(Offers* offers, bool* late)
{
    *offers = {};
    if (late) *late = false;
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) return nullptr;
    auto activity = std::make_shared<WaylandActivity>();
    switch (activity->open()) {
    case WaylandActivity::Opened::absent:
        return nullptr;
    case WaylandActivity::Opened::late:
        if (!late) return nullptr;
        *late = true;
        return activity;
    case WaylandActivity::Opened::ready:
        break;
    }
    *offers = activity->offers();
    if (!offers->focus && !offers->idle) return nullptr;
    return activity;
}

LateAnswer waylandAnswered(const std::shared_ptr<DesktopActivity>& late, Offers* offers)
{
    *offers = {};
    auto* activity = static_cast<WaylandActivity*>(late.get());
    const LateAnswer answer = activity->answeredLate();
    if (answer == LateAnswer::answered) *offers = activity->offers();
    return answer;
}

} // namespace velk::activity
