#include "shared/data/activity/ButtonIntents.h"

#include "platform/core/Clock.h"
#include "platform/core/DistributedNotifications.h"
#include "platform/core/Log.h"
#include "platform/intents/IntentRegistry.h"
#include "shared/data/activity/ExtrasStore.h"
#include "shared/data/activity/ExtrasStoreActivity.h"
#include "shared/models/ActivityRecords.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QRegularExpression>
#include <limits>

namespace velk {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

qint64 saturatingMultiply(qint64 a, qint64 b)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) == (b < 0) ? kMax : kMin;
    return product;
}

// The 36-character form, hyphens in place, either case; nothing else names a habit.
bool isUuidString(const QString& text)
{
    // Anchored as a whole: a plain "$" would also accept a trailing line break, which QUuid
    // then quietly drops.
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    return form.match(text).hasMatch();
}

const StopwatchState kStoppedStopwatch{std::nullopt, {}};

// Only the app talks to the player. Running, it hears the command's notification; not
// running, the bus starts it (its service file starts it as a service: no window) and hands
// it a call that carries the command. The call is waited for: the bus drops what a caller
// asked of a program it is starting once that caller is gone (a `run-intent` that ended).
// The wait is the app's start, once; how long it may take before the command is given up:
constexpr int kAppStartTimeoutMs = 15000;

void sendMediaCommandToApp(const QString& command)
{
    const QString app = QStringLiteral("com.harrowcrest.velk.App");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (names && !names->isServiceRegistered(app).value()) {
        QString why = QStringLiteral("the session bus cannot start it");
        if (names->activatableServiceNames().value().contains(app)) {
            QDBusMessage call = QDBusMessage::createMethodCall(app, QStringLiteral("/com/harrowcrest/velk/App"),
                                                               QStringLiteral("org.freedesktop.Application"),
                                                               QStringLiteral("ActivateAction"));
            call << QStringLiteral("media") << QVariantList{command} << QVariantMap();
            const QDBusMessage reply = bus.call(call, QDBus::Block, kAppStartTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage) return;
            why = reply.errorMessage();
        }
        // Not installed (a build tree has no service file), or it did not start: the
        // notification still reaches any listener there is.
        qCWarning(lcWidgets).noquote()
            << QStringLiteral("the app is not running (%1); %2 is only posted").arg(why, command);
    }
    DistributedNotifications().post(MediaCommandIntent::kNotificationPrefix + command);
}

} // namespace

void FocusToggleIntent::perform() const
{
    FocusSession session = ExtrasStore::read<FocusSession>(kKey).value_or(FocusSession{std::nullopt, kDefaultMinutes});
    const Date now = Clock::now();
    const bool running = session.endDate && *session.endDate > now;
    if (running)
        session.endDate = std::nullopt;
    else
        session.endDate = now.addingSeconds(double(saturatingMultiply(session.minutes, 60)));
    requireStored(ExtrasStore::write(session, kKey));
    reloadKinds({kKind});
}

void StopwatchToggleIntent::perform() const
{
    StopwatchState state = ExtrasStore::read<StopwatchState>(kKey).value_or(kStoppedStopwatch);
    const Date now = Clock::now();
    if (state.startDate) {
        state.laps.push_back(now.secondsSince(*state.startDate));
    } else {
        state.startDate = now;
        state.laps.clear();
    }
    requireStored(ExtrasStore::write(state, kKey));
    reloadKinds({kKind});
}

void StopwatchResetIntent::perform() const
{
    requireStored(ExtrasStore::write(kStoppedStopwatch, StopwatchToggleIntent::kKey));
    reloadKinds({StopwatchToggleIntent::kKind});
}

void HabitToggleIntent::perform() const
{
    if (!isUuidString(habitID)) requireStored({QStringLiteral("\"%1\" is not a habit id (a UUID)").arg(habitID)});
    requireStored(ExtrasStore::toggleHabitToday(QUuid::fromString(habitID)));
    reloadKinds({kKind});
}

void AddWaterIntent::perform() const
{
    requireStored(ExtrasStore::addToCounter(kCounter, 1));
    reloadKinds({kKind});
}

void AddStepsIntent::perform() const
{
    requireStored(ExtrasStore::addToCounter(kCounter, steps));
    reloadKinds({kKind});
}

void MediaCommandIntent::perform() const
{
    // The stored snapshot is left to the app, which reads the player back after the command
    // and reloads the two kinds: the tiles show what the player does, not what a tap meant.
    sendMediaCommandToApp(command);
}

void registerButtonIntents(intents::IntentRegistry& registry)
{
    registry.registerAction<FocusToggleIntent>();
    registry.registerAction<StopwatchToggleIntent>();
    registry.registerAction<StopwatchResetIntent>();
    registry.registerAction<HabitToggleIntent>();
    registry.registerAction<AddWaterIntent>();
    registry.registerAction<AddStepsIntent>();
    registry.registerAction<MediaCommandIntent>();
}

} // namespace velk
