#include "app/services/backends/media/MusicPlayer.h"

#include "BusProxy.h"
#include "MprisPlayerProxy.h"
#include "PropertiesProxy.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace velk {

namespace {

const QString kDBusService = QStringLiteral("org.freedesktop.DBus");
const QString kDBusPath = QStringLiteral("/org/freedesktop/DBus");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// D-Bus values arrive as plain variants or still marshalled (a{sv}, as, v); this unwraps them.
QVariant unwrap(const QVariant& v)
{
    if (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        return unwrap(qvariant_cast<QDBusVariant>(v).variant());
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        const QDBusArgument arg = qvariant_cast<QDBusArgument>(v);
        switch (arg.currentType()) {
        case QDBusArgument::MapType: {
            QVariantMap map;
            arg >> map;
            for (auto it = map.begin(); it != map.end(); ++it)
                *it = unwrap(*it);
            return map;
        }
        case QDBusArgument::ArrayType: {
            QStringList list;
            arg >> list;
            return list;
        }
        case QDBusArgument::VariantType: {
            QDBusVariant inner;
            arg >> inner;
            return unwrap(inner.variant());
        }
        default:
            return {};
        }
    }
    return v;
}

QString joinedText(const QVariant& v)
{
    if (v.userType() == QMetaType::QStringList) return v.toStringList().join(QStringLiteral(", "));
    if (v.userType() == QMetaType::QString) return v.toString();
    return {};
}

// Microseconds to seconds; nothing when the value is no usable number.
std::optional<double> seconds(const QVariant& microseconds)
{
    const QVariant v = unwrap(microseconds);
    switch (v.userType()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return double(v.toLongLong()) / 1e6;
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return double(v.toULongLong()) / 1e6;
    case QMetaType::Double: {
        const double d = v.toDouble();
        constexpr double limit = 9.2e18; // below 2^63
        if (!std::isfinite(d) || std::fabs(d) >= limit) return std::nullopt;
        return d / 1e6;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

void MusicPlayer::watch(const QDBusPendingCall& call, MessageHandler done)
{
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done(watcher->reply());
    });
}

bool MusicPlayer::noBus(const MessageHandler& done)
{
    if (bus_.isConnected()) return false;
    // A connection that is not there gives no pending call to watch: answer on the next turn.
    const QDBusMessage error = QDBusMessage::createError(QDBusError::Disconnected, QStringLiteral("no session bus"));
    QMetaObject::invokeMethod(
        this, [done, error] { done(error); }, Qt::QueuedConnection);
    return true;
}

void MusicPlayer::getProperty(const QString& owner, const QString& name, MessageHandler done)
{
    if (noBus(done)) return;
    // Players are called by their unique name: a player that quit meanwhile is never started
    // again by the call, and the proxy need not ask the bus who owns the name.
    VelkPropertiesProxy properties(owner, kPath, bus_);
    properties.setTimeout(callTimeoutMs_);
    watch(properties.Get(kPlayerInterface, name), std::move(done));
}

void MusicPlayer::answerLater(ReplyHandler done, const ScriptReply& reply)
{
    QMetaObject::invokeMethod(
        this, [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
}

MusicPlayer::MusicPlayer(const QDBusConnection& bus, QObject* parent, int callTimeoutMs)
    : QObject(parent), bus_(bus), callTimeoutMs_(callTimeoutMs)
{
    busProxy_ = new VelkBusProxy(kDBusService, kDBusPath, bus_, this);
    busProxy_->setTimeout(callTimeoutMs_);
    if (!bus_.isConnected()) return;
    // Notices from any player: the sender is known only from the message.
    bus_.connect(QString(), kPath, kPropertiesInterface, QStringLiteral("PropertiesChanged"), this,
                 SLOT(onPropertiesChanged(QDBusMessage)));
    connect(busProxy_, &VelkBusProxy::NameOwnerChanged, this, &MusicPlayer::onNameOwnerChanged);
}

QString MusicPlayer::secondsText(const QVariant& microseconds)
{
    const std::optional<double> s = seconds(microseconds);
    return s ? QString::number(*s, 'f', 3) : QStringLiteral("0");
}

namespace {

bool answered(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
}

QString reasonOf(const QDBusMessage& reply, const QString& fallback)
{
    if (!reply.errorMessage().isEmpty()) return reply.errorMessage();
    return reply.errorName().isEmpty() ? fallback : reply.errorName();
}

} // namespace

void MusicPlayer::findFollowed(std::function<void(const std::optional<Player>&)> done)
{
    MessageHandler listed = [this, done = std::move(done)](const QDBusMessage& reply) {
        QStringList names = answered(reply) ? reply.arguments().constFirst().toStringList() : QStringList();
        names.sort();
        names.removeIf([](const QString& name) { return !name.startsWith(kServicePrefix); });
        if (names.isEmpty()) {
            followedOwner_.clear();
            done(std::nullopt);
            return;
        }
        // All players are asked at once for their owner, then each owner for its state;
        // the choice is made when the last answer is in, in the order of the sorted names.
        struct Candidate {
            Player player;
            bool playing = false;
        };
        struct Gathering {
            QList<Candidate> candidates;
            int pending = 0;
        };
        auto gathering = std::make_shared<Gathering>();
        for (const QString& name : std::as_const(names))
            gathering->candidates.append({{name, QString()}, false});
        gathering->pending = int(names.size());
        const auto oneIn = [this, gathering, done] {
            if (--gathering->pending > 0) return;
            const Player* best = nullptr;
            bool bestPlaying = false;
            quint64 bestActivity = 0;
            for (const Candidate& c : std::as_const(gathering->candidates)) {
                if (c.player.owner.isEmpty()) continue; // gone meanwhile
                const quint64 activity = lastActivity_.value(c.player.owner, 0);
                if (!best || (c.playing && !bestPlaying) || (c.playing == bestPlaying && activity > bestActivity)) {
                    best = &c.player;
                    bestPlaying = c.playing;
                    bestActivity = activity;
                }
            }
            if (!best) {
                followedOwner_.clear();
                done(std::nullopt);
                return;
            }
            followedOwner_ = best->owner;
            done(*best);
        };
        for (qsizetype i = 0; i < names.size(); ++i) {
            watch(busProxy_->GetNameOwner(names.at(i)), [this, gathering, i, oneIn](const QDBusMessage& owner) {
                if (!answered(owner)) return oneIn();
                const QString unique = owner.arguments().constFirst().toString();
                getProperty(unique, QStringLiteral("PlaybackStatus"),
                            [gathering, i, unique, oneIn](const QDBusMessage& state) {
                                gathering->candidates[i].player.owner = unique;
                                gathering->candidates[i].playing =
                                    answered(state) && unwrap(state.arguments().constFirst()).toString() == u"Playing";
                                oneIn();
                            });
            });
        }
    };
    if (noBus(listed)) return;
    watch(busProxy_->ListNames(), std::move(listed));
}

void MusicPlayer::requestFollowedPlayer(std::function<void(const std::optional<QString>&)> done)
{
    findFollowed([done = std::move(done)](const std::optional<Player>& player) {
        done(player ? std::optional<QString>(player->name) : std::nullopt);
    });
}

void MusicPlayer::requestProperties(const QString& owner, std::function<void(const std::optional<QVariantMap>&)> done)
{
    MessageHandler read = [done = std::move(done)](const QDBusMessage& reply) {
        if (!answered(reply))
            done(std::nullopt);
        else
            done(unwrap(reply.arguments().constFirst()).toMap());
    };
    if (noBus(read)) return;
    VelkPropertiesProxy properties(owner, kPath, bus_);
    properties.setTimeout(callTimeoutMs_);
    watch(properties.GetAll(kPlayerInterface), std::move(read));
}

void MusicPlayer::requestStatus(ReplyHandler done)
{
    findFollowed([this, done = std::move(done)](const std::optional<Player>& player) {
        if (!player) return done(ScriptReply::failure(kNoPlayer));
        const QString owner = player->owner;
        requestProperties(owner, [this, owner, done](const std::optional<QVariantMap>& props) {
            if (!props) return done(ScriptReply::failure(QStringLiteral("the player did not answer")));
            const QString state = props->value(QStringLiteral("PlaybackStatus")).toString().toLower();
            if (state.isEmpty() || state == u"stopped") return done(ScriptReply::success(QStringLiteral("stopped")));
            const QVariantMap meta = props->value(QStringLiteral("Metadata")).toMap();
            const auto reply = [state, meta](const QString& positionText) {
                const QStringList fields{
                    state,
                    positionText,
                    secondsText(meta.value(QStringLiteral("mpris:length"))),
                    joinedText(meta.value(QStringLiteral("xesam:title"))),
                    joinedText(meta.value(QStringLiteral("xesam:artist"))),
                };
                return ScriptReply::success(fields.join(kSeparator));
            };
            if (const QVariant position = props->value(QStringLiteral("Position")); position.isValid())
                return done(reply(secondsText(position)));
            // Some players leave Position out of GetAll; ask for it alone then.
            getProperty(owner, QStringLiteral("Position"), [done, reply](const QDBusMessage& position) {
                done(reply(answered(position) ? secondsText(position.arguments().constFirst()) : QStringLiteral("0")));
            });
        });
    });
}

void MusicPlayer::requestPosition(ReplyHandler done)
{
    findFollowed([this, done = std::move(done)](const std::optional<Player>& player) {
        if (!player) return done(ScriptReply::failure(kNoPlayer));
        getProperty(player->owner, QStringLiteral("Position"), [done](const QDBusMessage& reply) {
            if (!answered(reply)) return done(ScriptReply::failure(reasonOf(reply, QStringLiteral("no position"))));
            done(ScriptReply::success(secondsText(reply.arguments().constFirst())));
        });
    });
}

void MusicPlayer::requestCommand(const QString& verb, ReplyHandler done)
{
    using Method = QDBusPendingReply<> (VelkMprisPlayerProxy::*)();
    Method method = nullptr;
    if (verb == u"playpause")
        method = &VelkMprisPlayerProxy::PlayPause;
    else if (verb == u"next track")
        method = &VelkMprisPlayerProxy::Next;
    else if (verb == u"previous track")
        method = &VelkMprisPlayerProxy::Previous;
    else
        return answerLater(std::move(done), ScriptReply::failure(QStringLiteral("unknown command ") + verb));
    findFollowed([this, method, done = std::move(done)](const std::optional<Player>& player) {
        if (!player) return done(ScriptReply::failure(kNoPlayer));
        const MessageHandler sent = [done](const QDBusMessage& reply) {
            if (reply.type() != QDBusMessage::ReplyMessage)
                return done(ScriptReply::failure(reasonOf(reply, QStringLiteral("no answer"))));
            done(ScriptReply::success(QString()));
        };
        if (noBus(sent)) return;
        VelkMprisPlayerProxy mpris(player->owner, kPath, bus_);
        mpris.setTimeout(callTimeoutMs_);
        watch((mpris.*method)(), sent);
    });
}

QVariantMap MusicPlayer::playerInfoOf(const QVariantMap& props) const
{
    QVariantMap info;
    const QString state = props.value(QStringLiteral("PlaybackStatus")).toString();
    info.insert(QStringLiteral("Player State"), state.isEmpty() ? QStringLiteral("Stopped") : state);
    const QVariantMap meta = props.value(QStringLiteral("Metadata")).toMap();
    if (meta.contains(QStringLiteral("xesam:title")))
        info.insert(QStringLiteral("Name"), joinedText(meta.value(QStringLiteral("xesam:title"))));
    if (meta.contains(QStringLiteral("xesam:artist")))
        info.insert(QStringLiteral("Artist"), joinedText(meta.value(QStringLiteral("xesam:artist"))));
    if (const std::optional<double> s = seconds(meta.value(QStringLiteral("mpris:length"))))
        info.insert(QStringLiteral("Total Time"), qint64(*s * 1000.0));
    return info;
}

void MusicPlayer::noteActivity(const QString& owner)
{
    lastActivity_.insert(owner, ++sequence_);
}

void MusicPlayer::onPropertiesChanged(const QDBusMessage& message)
{
    const QList<QVariant> args = message.arguments();
    if (args.size() < 2 || args.at(0).toString() != kPlayerInterface) return;
    const QVariantMap changed = unwrap(args.at(1)).toMap();
    QStringList invalidated = args.size() > 2 ? unwrap(args.at(2)).toStringList() : QStringList();
    const auto touches = [&](const QString& p) { return changed.contains(p) || invalidated.contains(p); };
    // Volume, rate and the like do not change what the widgets show.
    if (!touches(QStringLiteral("PlaybackStatus")) && !touches(QStringLiteral("Metadata"))) return;
    noteActivity(message.service());
    changedOwners_.insert(message.service(), changed);
    refresh();
}

void MusicPlayer::onNameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner)
{
    if (!name.startsWith(kServicePrefix)) return;
    if (!newOwner.isEmpty()) {
        noteActivity(newOwner); // a player just started counts as just used
        return;
    }
    lastActivity_.remove(oldOwner);
    changedOwners_.remove(oldOwner);
    if (oldOwner != followedOwner_) return;
    // The followed player went away: say what the next one does, or that nothing plays.
    followedQuit_ = true;
    refresh();
}

void MusicPlayer::refresh()
{
    if (refreshing_) return; // the read under way is followed by one more
    if (changedOwners_.isEmpty() && !followedQuit_) return;
    refreshing_ = true;
    const QHash<QString, QVariantMap> changed = std::exchange(changedOwners_, {});
    const bool quit = std::exchange(followedQuit_, false);
    findFollowed([this, changed, quit](const std::optional<Player>& followed) {
        const auto it = followed ? changed.constFind(followed->owner) : changed.constEnd();
        if (it == changed.constEnd() && !quit) return finishRefresh();
        if (!followed) {
            emit playerInfo({{QStringLiteral("Player State"), QStringLiteral("Stopped")}});
            return finishRefresh();
        }
        // A quit player is told by what the next one does; a change by what the player says now,
        // or by the notice itself when it does not answer.
        const std::optional<QVariantMap> fallback =
            it != changed.constEnd() ? std::optional<QVariantMap>(*it) : std::nullopt;
        requestProperties(followed->owner, [this, fallback](const std::optional<QVariantMap>& props) {
            if (props)
                emit playerInfo(playerInfoOf(*props));
            else if (fallback)
                emit playerInfo(playerInfoOf(*fallback));
            else
                emit playerInfo({{QStringLiteral("Player State"), QStringLiteral("Stopped")}});
            finishRefresh();
        });
    });
}

void MusicPlayer::finishRefresh()
{
    refreshing_ = false;
    refresh();
}

} // namespace velk
