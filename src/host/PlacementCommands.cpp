#include "host/PlacementCommands.h"

#include "host/FreePlace.h"
#include "host/WidgetCommands.h"
#include "platform/core/ProgramHelp.h"
#include "platform/core/SessionBusCheck.h"
#include "platform/timeline/WidgetCenter.h"

#include "WidgetHostProxy.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QScopeGuard>
#include <memory>

namespace velk::host {

namespace {

int fail(QTextStream& err, int status, const QString& message)
{
    // A kind or an id as typed: its control characters stay off the terminal.
    err << "velk-widgets: " << escapedControls(message) << '\n';
    err.flush();
    return status;
}

// A command waits this long at most for the bus or the host, then says so.
constexpr int kBusTimeoutMs = 3000;

bool hostRuns()
{
    if (!connectSessionBus().isEmpty()) return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask.setArguments({timeline::WidgetCenter::kService});
    const QDBusMessage reply = bus.call(ask, QDBus::Block, kBusTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().first().toBool();
}

} // namespace

QString placedListing(const std::vector<Placement>& placements)
{
    QString out;
    for (const Placement& p : placements) {
        // Added while no host had seen a screen: the next host to start gives it a place.
        const QString place = p.unplaced ? QStringLiteral("not placed yet")
                                         : QStringLiteral("%1,%2").arg(p.position.x()).arg(p.position.y());
        out += QStringLiteral("%1\t%2\t%3\t%4\n").arg(p.id, p.kind, place).arg(p.scale);
    }
    return out;
}

int runPlacementCommand(const HostCommand& c, const timeline::WidgetBundle& bundle, const PlacementStore& store,
                        QTextStream& out, QTextStream& err, bool useBus)
{
    if (c.verb == Verb::add && !bundle.widget(c.target))
        return fail(err, kExitUsage,
                    QStringLiteral("unknown widget kind \"%1\" (velk-widgets list shows the kinds)").arg(c.target));

    if (useBus && hostRuns()) {
        // A connection of the command's own, so that it can leave the bus before it says the host
        // did not answer: the host makes no change asked by one who has left (see HostService).
        static const QString kAsking = QStringLiteral("velk-widgets-command");
        const auto leave = qScopeGuard([] { QDBusConnection::disconnectFromBus(kAsking); });
        auto host = std::make_unique<ComHarrowcrestVelkWidgetHostInterface>(
            timeline::WidgetCenter::kService, timeline::WidgetCenter::kPath,
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, kAsking));
        host->setTimeout(kBusTimeoutMs);
        auto noAnswer = [&](const QDBusError& e) {
            if (e.name() == timeline::WidgetCenter::kNotSavedError)
                return fail(err, kExitFailed, e.message() + QStringLiteral("; nothing was changed"));
            if (c.verb == Verb::placed || (e.type() != QDBusError::NoReply && e.type() != QDBusError::Timeout &&
                                           e.type() != QDBusError::TimedOut))
                return fail(err, kExitFailed, QStringLiteral("the widget host did not answer: %1").arg(e.message()));
            // Gone from the bus first: a host that comes to the call later finds its asker gone.
            host.reset();
            QDBusConnection::disconnectFromBus(kAsking);
            return fail(err, kExitFailed,
                        QStringLiteral("the widget host did not answer within %1 s (its display may not be answering); "
                                       "nothing was changed")
                            .arg(kBusTimeoutMs / 1000));
        };
        if (c.verb == Verb::add) {
            QDBusReply<QString> id = host->AddWidget(c.target);
            if (!id.isValid()) return noAnswer(id.error());
            if (id.value().isEmpty())
                return fail(err, kExitFailed, QStringLiteral("the host refused %1").arg(c.target));
            out << id.value() << '\n';
        } else if (c.verb == Verb::remove) {
            QDBusReply<bool> removed = host->RemoveWidget(c.target);
            if (!removed.isValid()) return noAnswer(removed.error());
            if (!removed.value())
                return fail(err, kExitUsage, QStringLiteral("no placed widget has the id %1").arg(c.target));
        } else {
            QDBusReply<QString> placed = host->PlacedWidgets();
            if (!placed.isValid()) return noAnswer(placed.error());
            out << placedListing(parsePlacements(placed.value().toUtf8(), nullptr).value_or(std::vector<Placement>{}));
        }
        out.flush();
        return kExitOk;
    }

    // The host may start, or another command run, at this very moment. Without the lock,
    // nothing is written.
    std::unique_ptr<QLockFile> lock;
    if (c.verb != Verb::placed) {
        QString why;
        lock = store.lock(PlacementStore::kCommandLockWaitMs, &why);
        if (!lock) return fail(err, kExitFailed, why + QStringLiteral("; nothing was changed"));
    }
    PlacementStore::Loaded loaded = store.load();
    if (!loaded.warning.isEmpty()) err << "velk-widgets: " << loaded.warning << '\n';
    if (!loaded.canSave && c.verb != Verb::placed) return fail(err, kExitFailed, QStringLiteral("nothing was changed"));
    // A file that could not be read is not an empty desktop: an empty listing would say so.
    if (!loaded.canSave && c.verb == Verb::placed)
        return fail(err, kExitFailed, QStringLiteral("the placed widgets cannot be listed"));
    std::vector<Placement> placements = std::move(loaded.placements);
    if (c.verb == Verb::placed) {
        out << placedListing(placements);
        out.flush();
        return kExitOk;
    }
    if (c.verb == Verb::add) {
        const timeline::WidgetDefinition* widget = bundle.widget(c.target);
        const QPoint place =
            freePlace(timeline::designSize(widget->family()).toSize(), loaded.screenArea.value_or(kFallbackScreenArea),
                      placedRects(placements, bundle));
        // With no screen seen yet, the host that starts next places it on the screen it has.
        placements.push_back(
            {newPlacementId(), c.target, place, 1, widget->configuration(), {}, !loaded.screenArea.has_value()});
    } else {
        const auto it =
            std::find_if(placements.begin(), placements.end(), [&](const Placement& p) { return p.id == c.target; });
        if (it == placements.end())
            return fail(err, kExitUsage, QStringLiteral("no placed widget has the id %1").arg(c.target));
        placements.erase(it);
    }
    QString error;
    if (!store.save(placements, &error)) return fail(err, kExitFailed, error + QStringLiteral("; nothing was changed"));
    // The new id only once the placement is saved: a script that reads it may rely on it.
    if (c.verb == Verb::add) out << placements.back().id << '\n';
    out.flush();
    return kExitOk;
}

} // namespace velk::host
