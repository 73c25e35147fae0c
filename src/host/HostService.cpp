#include "host/HostService.h"

#include "host/WidgetHost.h"
#include "platform/core/SessionBusCheck.h"
#include "platform/timeline/WidgetCenter.h"

#include "WidgetHostAdaptor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace velk::host {

namespace {
constexpr int kBusTimeoutMs = kSessionBusAnswerMs;

// Whether the one who asked for a change still waits for the answer. A call waits in the host's
// queue while the host cannot come to it (its display stopped, say); the command that made it
// gives up after a while, says nothing was changed and leaves the bus. Made then, the change
// would be one nobody was told of: a user who tries again would get it twice.
bool callerWaits(const QDBusConnection& bus, const QString& caller)
{
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({caller});
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kBusTimeoutMs);
    return !(reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
             !reply.arguments().first().toBool());
}
} // namespace

HostService::HostService(WidgetHost* host) : QObject(host), host_(host)
{
    new WidgetHostAdaptor(this); // a child: exported with this object
}

bool HostService::registerOnSessionBus(QString* error)
{
    if (const QString why = connectSessionBus(); !why.isEmpty()) {
        *error = QStringLiteral("no session bus: %1").arg(why);
        return false;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // What Qt itself asks through the bus's interface object (the accessibility bridge, as the
    // first tile is shown, whether its bus is there) would wait the bus library's 25 s on a bus
    // that stopped answering after the check: as long as the check's deadline, like the host's
    // own calls.
    if (bus.isConnected()) bus.interface()->setTimeout(kSessionBusAnswerMs);
    return registerOn(bus, error);
}

bool HostService::registerOn(QDBusConnection bus, QString* error)
{
    if (!bus.isConnected()) {
        *error = QStringLiteral("no session bus: %1").arg(bus.lastError().message());
        return false;
    }
    // RequestName with "do not queue": answered 1 when the name is ours. Asked directly, with a
    // short timeout, so a bus that does not answer cannot hold up the start.
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    constexpr uint kDoNotQueue = 4;
    ask.setArguments({timeline::WidgetCenter::kService, kDoNotQueue});
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kBusTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        *error = QStringLiteral("the session bus did not answer: %1").arg(reply.errorMessage());
        return false;
    }
    if (reply.arguments().first().toUInt() != 1) {
        // Named by its process, and how it is ended, so the user can tell which one runs.
        QDBusMessage askPid = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
        askPid.setArguments({timeline::WidgetCenter::kService});
        const QDBusMessage pid = bus.call(askPid, QDBus::Block, kBusTimeoutMs);
        const QString process = pid.type() == QDBusMessage::ReplyMessage && !pid.arguments().isEmpty()
                                    ? QStringLiteral(" (process %1)").arg(pid.arguments().first().toUInt())
                                    : QString();
        *error = QStringLiteral("a widget host is already running in this session%1; velk-widgets quit ends it")
                     .arg(process);
        return false;
    }
    if (!bus.registerObject(timeline::WidgetCenter::kPath, this, QDBusConnection::ExportAdaptors)) {
        bus.unregisterService(timeline::WidgetCenter::kService);
        *error = QStringLiteral("cannot register %1 on the session bus").arg(timeline::WidgetCenter::kPath);
        return false;
    }
    // The bus tells its own end as a local signal.
    bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"), QStringLiteral("org.freedesktop.DBus.Local"),
                QStringLiteral("Disconnected"), this, SLOT(disconnected()));
    bus_ = bus;
    return true;
}

void HostService::askWhetherBusAnswers()
{
    if (!bus_.isConnected() || toldStalled_) return;
    const QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kBusTimeoutMs), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusError::ErrorType error = call->error().type();
        if (toldStalled_ ||
            (error != QDBusError::NoReply && error != QDBusError::Timeout && error != QDBusError::TimedOut))
            return;
        toldStalled_ = true;
        emit busStalled();
    });
}

void HostService::disconnected()
{
    emit busLost();
}

void HostService::ReloadTimelines(const QString& kind)
{
    host_->reloadTimelines(kind);
}
void HostService::ReloadAllTimelines()
{
    host_->reloadAllTimelines();
}
bool HostService::callerGaveUp()
{
    if (!calledFromDBus() || callerWaits(connection(), message().service())) return false;
    sendErrorReply(timeline::WidgetCenter::kNotSavedError, QStringLiteral("asked too long ago; nothing was changed"));
    return true;
}
QString HostService::AddWidget(const QString& kind)
{
    if (callerGaveUp()) return {};
    QString error;
    const bool asked = calledFromDBus();
    // Answered as soon as it is saved: the tile is made next, and that waits on the display,
    // which may not answer for a while (an X server stopped).
    QString id = host_->addWidget(kind, std::nullopt, &error, [&](const QString& saved) {
        if (!asked) return;
        setDelayedReply(true);
        connection().send(message().createReply(saved));
    });
    if (!error.isEmpty() && asked) sendErrorReply(timeline::WidgetCenter::kNotSavedError, error);
    return id;
}
bool HostService::RemoveWidget(const QString& id)
{
    if (callerGaveUp()) return false;
    QString error;
    const bool asked = calledFromDBus();
    const bool removed = host_->removeWidget(id, &error, [&] {
        if (!asked) return;
        setDelayedReply(true);
        connection().send(message().createReply(true));
    });
    if (!error.isEmpty() && asked) sendErrorReply(timeline::WidgetCenter::kNotSavedError, error);
    return removed;
}
void HostService::Quit()
{
    // After this call's answer has gone out.
    QMetaObject::invokeMethod(this, &HostService::quitRequested, Qt::QueuedConnection);
}
QString HostService::PlacedWidgets()
{
    return QString::fromUtf8(serializePlacements(host_->placements()));
}

} // namespace velk::host
