#include "tray/TrayWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPointer>

#include "xserver/SelectionWatch.h"

namespace velk::tray {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// The start waits this long at most for the watcher's first answer; later answers come as
// they come.
constexpr int kFirstAnswerTimeoutMs = 1000;
constexpr int kAnswerTimeoutMs = 3000;

QDBusMessage hostRegisteredCall()
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        kWatcherService, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << kWatcherService << QStringLiteral("IsStatusNotifierHostRegistered");
    return call;
}

bool hostRegistered(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

TrayWatch::TrayWatch(QObject* parent) : QObject(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        auto* names = new QDBusServiceWatcher(kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(names, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString&, const QString&, const QString& owner) {
                    if (owner.isEmpty()) {
                        ++asked_; // an answer still on its way is from the watcher that left
                        setStatusNotifierHost(false);
                    } else
                        askWatcher();
                });
        // A panel may register its host with a watcher that another program runs. Matched by
        // path and interface only: naming the service would make Qt ask the bus for its owner
        // and wait the bus library's 25 s for the answer on a bus that stopped answering.
        for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
            bus.connect(QString(), kWatcherPath, kWatcherService, QLatin1String(signal), this, SLOT(askWatcher()));
        // The first answer before the programs decide how to start.
        QDBusMessage owned = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
        owned << kWatcherService;
        // Asked again just before each call: Qt 6.4 aborts in libdbus on a blocking call made
        // once the bus has gone (a session ending while the program starts).
        const auto ask = [&bus](const QDBusMessage& message) {
            return bus.isConnected() ? bus.call(message, QDBus::Block, kFirstAnswerTimeoutMs) : QDBusMessage();
        };
        const QDBusMessage reply = ask(owned);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().first().toBool())
            statusNotifierHost_ = hostRegistered(ask(hostRegisteredCall()));
    }
    // The XEmbed tray of the screen, where Qt runs on X11: its arrival is its taking the
    // selection, its end the selection's loss.
    xembed_ = xserver::SelectionWatch::ofScreen(QByteArrayLiteral("_NET_SYSTEM_TRAY_S"), this);
    if (xembed_) {
        xembedTray_ = xembed_->owned();
        connect(xembed_.get(), &xserver::SelectionWatch::came, this, [this] { setXEmbedTray(true); });
        connect(xembed_.get(), &xserver::SelectionWatch::went, this, [this] { setXEmbedTray(false); });
    }
}

TrayWatch::~TrayWatch() = default;

TrayWatch& TrayWatch::instance()
{
    static QPointer<TrayWatch> watch;
    if (!watch) watch = new TrayWatch(QCoreApplication::instance());
    return *watch;
}

void TrayWatch::askWatcher()
{
    const quint64 asking = ++asked_;
    auto* pending = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(hostRegisteredCall(), kAnswerTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, asking](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (asking == asked_) setStatusNotifierHost(hostRegistered(call->reply()));
    });
}

void TrayWatch::setStatusNotifierHost(bool on)
{
    const bool before = available();
    statusNotifierHost_ = on;
    if (available() != before) emit availableChanged(available());
}

void TrayWatch::setXEmbedTray(bool on)
{
    const bool before = available();
    xembedTray_ = on;
    if (available() != before) emit availableChanged(available());
}

} // namespace velk::tray
