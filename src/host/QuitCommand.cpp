#include "host/QuitCommand.h"

#include "host/WidgetCommands.h"
#include "platform/core/SessionBusCheck.h"
#include "platform/timeline/WidgetCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QTimer>

namespace velk::host {

namespace {

constexpr int kBusTimeoutMs = 3000;

int fail(QTextStream& err, const QString& message)
{
    err << "velk-widgets: " << message << '\n';
    err.flush();
    return kExitFailed;
}

QDBusMessage busCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

} // namespace

int runQuitCommand(QTextStream& err, int waitMs)
{
    if (const QString why = connectSessionBus(); !why.isEmpty())
        return fail(err, QStringLiteral("no session bus (%1), so no widget host to reach").arg(why));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(err,
                    QStringLiteral("no session bus (%1), so no widget host to reach").arg(bus.lastError().message()));
    // The host's own connection: the name may be taken by a new host the moment the old one
    // lets it go, and it is the old one whose end is awaited.
    const QDBusMessage owner = bus.call(busCall(QStringLiteral("GetNameOwner"), {timeline::WidgetCenter::kService}),
                                        QDBus::Block, kBusTimeoutMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()) {
        if (owner.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            return fail(err, QStringLiteral("no widget host is running in this session"));
        return fail(err, QStringLiteral("the session bus did not answer: %1").arg(owner.errorMessage()));
    }
    const QString host = owner.arguments().first().toString();

    QEventLoop loop;
    bool gone = false;
    // Watched before it is asked, so its end cannot come unseen.
    QDBusServiceWatcher watcher(host, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, [&] {
        gone = true;
        loop.quit();
    });
    QDBusMessage quit = QDBusMessage::createMethodCall(host, timeline::WidgetCenter::kPath,
                                                       timeline::WidgetCenter::kInterface, QStringLiteral("Quit"));
    const QDBusMessage reply = bus.call(quit, QDBus::Block, kBusTimeoutMs);
    // A host that ended before its answer went out, or was gone when the call came (its name
    // let go), has done what was asked; one that has taken its service down (asked to quit by
    // another `quit` a moment before) is on its way out, and its end is awaited as after an
    // answer.
    const QString refusal = reply.errorName();
    const bool ending = refusal == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
                        refusal == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
    if (reply.type() != QDBusMessage::ReplyMessage && !ending &&
        refusal != QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
        refusal != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
        refusal != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return fail(err, QStringLiteral("the widget host did not quit: %1").arg(reply.errorMessage()));
    const QDBusMessage still = bus.call(busCall(QStringLiteral("NameHasOwner"), {host}), QDBus::Block, kBusTimeoutMs);
    if (still.type() == QDBusMessage::ReplyMessage && !still.arguments().isEmpty() &&
        !still.arguments().first().toBool())
        return kExitOk;
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    if (!gone) loop.exec();
    if (!gone && ending) return fail(err, QStringLiteral("the widget host did not quit: %1").arg(reply.errorMessage()));
    if (!gone)
        return fail(
            err,
            QStringLiteral("the widget host was asked to quit but is still running after %1 s").arg(waitMs / 1000));
    return kExitOk;
}

} // namespace velk::host
