#include "app/services/backends/desktop/DesktopActivity.h"

#include "app/services/backends/desktop/ActivitySources.h"
#include "app/services/backends/desktop/KWinActiveWindow.h"
#include "platform/core/Log.h"

#include <QDBusMessage>

namespace velk {

namespace activity {

QString ApplicationNames::displayName(const QString& instance, const QString& windowClass)
{
    if (!entries_ || sinceScan_.elapsed() > qint64{5} * 60 * 1000) {
        entries_.emplace();
        sinceScan_.start();
    }
    return entries_->displayName(instance, windowClass);
}

bool hasOwner(const QDBusConnection& bus, const QString& service)
{
    if (!bus.isConnected()) return false;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << service;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, 1000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

namespace {

const QString kMutterService = QStringLiteral("org.gnome.Mutter.IdleMonitor");

// GNOME tells the idle time only over D-Bus. The answer is asked for at each sample (twice a
// minute) and waited for at most half a second, so a hung compositor holds nothing up long.
class MutterIdle final : public DesktopActivity {
public:
    explicit MutterIdle(const QDBusConnection& bus) : bus_(bus) {}

    std::optional<QString> frontmostApplicationName() override { return std::nullopt; }
    double idleSeconds() override
    {
        const QDBusMessage ask =
            QDBusMessage::createMethodCall(kMutterService, QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core"),
                                           kMutterService, QStringLiteral("GetIdletime"));
        const QDBusMessage reply = bus_.call(ask, QDBus::Block, 500);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return 0;
        bool ok = false;
        const qulonglong ms = reply.arguments().first().toULongLong(&ok);
        return ok ? double(ms) / 1000.0 : 0;
    }

private:
    QDBusConnection bus_;
};

// The focused application from one source and the idle time from another (either may be
// missing: then nothing, or 0).
class CombinedActivity final : public DesktopActivity {
public:
    CombinedActivity(std::shared_ptr<DesktopActivity> focus, std::shared_ptr<DesktopActivity> idle)
        : focus_(std::move(focus)), idle_(std::move(idle))
    {}

    std::optional<QString> frontmostApplicationName() override
    {
        return focus_ ? focus_->frontmostApplicationName() : std::nullopt;
    }
    double idleSeconds() override { return idle_ ? idle_->idleSeconds() : 0; }

private:
    std::shared_ptr<DesktopActivity> focus_;
    std::shared_ptr<DesktopActivity> idle_;
};

} // namespace

std::shared_ptr<DesktopActivity> openMutterIdle(const QDBusConnection& bus)
{
    if (!hasOwner(bus, kMutterService)) return nullptr;
    return std::make_shared<MutterIdle>(bus);
}

} // namespace activity

namespace activity {
namespace {

// The focused application and the idle time each from the first source that offers it, the
// compositor's own (`wayland`, with what it offers) first.
std::unique_ptr<DesktopActivity> chooseSources(const std::shared_ptr<DesktopActivity>& wayland, Offers offers)
{
    std::shared_ptr<DesktopActivity> focus, idle;
    const char* focusFrom = "nothing";
    const char* idleFrom = "nothing";
    // On a Wayland session XWayland sees only its own windows and its own input, so the
    // compositor is asked first; X11 answers what it does not.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        if (wayland && offers.focus) {
            focus = wayland;
            focusFrom = "the Wayland compositor";
        }
        if (wayland && offers.idle) {
            idle = wayland;
            idleFrom = "the Wayland compositor";
        }
        const QDBusConnection bus = QDBusConnection::sessionBus();
        if (!focus && (focus = KWinActiveWindow::start(bus))) focusFrom = "a KWin script";
        if (!idle && (idle = openMutterIdle(bus))) idleFrom = "GNOME's idle monitor";
    }
    if (!focus || !idle) {
        if (const std::shared_ptr<DesktopActivity> x11 = openX11()) {
            if (!focus) {
                focus = x11;
                focusFrom = "X11";
            }
            if (!idle) {
                idle = x11;
                idleFrom = "X11";
            }
        }
    }
    qCInfo(lcGeneral) << "screen time: the focused application from" << focusFrom << "and the idle time from"
                      << idleFrom;
    return std::make_unique<CombinedActivity>(std::move(focus), std::move(idle));
}

// A compositor that took the connection and has not answered yet (stopped, or busy at login) is
// the session's all the same: the sources are not chosen without it (XWayland would then be
// taken for the session, seeing its own windows only). Until it answers nothing is known, so
// nothing is credited; at the first sample after, the sources are chosen as at a start where it
// answered at once.
class AfterTheCompositor final : public DesktopActivity {
public:
    explicit AfterTheCompositor(std::shared_ptr<DesktopActivity> wayland) : wayland_(std::move(wayland)) {}

    std::optional<QString> frontmostApplicationName() override
    {
        return settled() ? sources_->frontmostApplicationName() : std::nullopt;
    }
    double idleSeconds() override { return settled() ? sources_->idleSeconds() : 0; }

private:
    bool settled()
    {
        if (sources_) return true;
        Offers offers;
        switch (waylandAnswered(wayland_, &offers)) {
        case LateAnswer::notYet:
            return false;
        case LateAnswer::answered:
            sources_ = chooseSources(offers.focus || offers.idle ? wayland_ : nullptr, offers);
            break;
        case LateAnswer::gone:
            sources_ = chooseSources(nullptr, {});
            break;
        }
        wayland_.reset();
        return true;
    }

    std::shared_ptr<DesktopActivity> wayland_;
    std::unique_ptr<DesktopActivity> sources_;
};

} // namespace
} // namespace activity

std::unique_ptr<DesktopActivity> DesktopActivity::system()
{
    activity::Offers offers;
    bool late = false;
    std::shared_ptr<DesktopActivity> wayland = activity::openWayland(&offers, &late);
    if (late) return std::make_unique<activity::AfterTheCompositor>(std::move(wayland));
    return activity::chooseSources(wayland, offers);
}

} // namespace velk
