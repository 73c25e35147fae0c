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
#include <QSocketNotifier>

#ifdef VELK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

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

#ifdef VELK_HAVE_XCB
// The XEmbed tray of the default screen, on a connection of its own (its events are few: a
// tray's arrival is announced to the root window, its end is its window's destruction).
class TrayWatch::XEmbed {
public:
    explicit XEmbed(TrayWatch* watch) : watch_(watch) {}
    ~XEmbed()
    {
        notifier_.reset();
        if (c_) xcb_disconnect(c_);
    }
    XEmbed(const XEmbed&) = delete;
    XEmbed& operator=(const XEmbed&) = delete;

    bool open()
    {
        int screen = 0;
        c_ = xcb_connect(nullptr, &screen);
        if (xcb_connection_has_error(c_)) return false;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screen && it.rem > 0; ++i)
            xcb_screen_next(&it);
        if (it.rem <= 0) return false;
        root_ = it.data->root;
        selection_ = atom(QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(screen));
        manager_ = atom(QByteArrayLiteral("MANAGER"));
        if (selection_ == XCB_ATOM_NONE || manager_ == XCB_ATOM_NONE) return false;
        // StructureNotify on the root is what a new tray's MANAGER message is sent with.
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        findOwner();
        notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, watch_, [this] { pump(); });
        pump();
        return true;
    }

private:
    xcb_atom_t atom(const QByteArray& name)
    {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    }

    // The selection's owner, watched for its end. A window that is gone before the watch is
    // set (the tray quit meanwhile) is asked about again.
    void findOwner()
    {
        owner_ = XCB_WINDOW_NONE;
        for (int tries = 0; tries < 3; ++tries) {
            xcb_get_selection_owner_reply_t* reply =
                xcb_get_selection_owner_reply(c_, xcb_get_selection_owner(c_, selection_), nullptr);
            const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
            std::free(reply);
            if (owner == XCB_WINDOW_NONE) break;
            const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_generic_error_t* error =
                xcb_request_check(c_, xcb_change_window_attributes_checked(c_, owner, XCB_CW_EVENT_MASK, &mask));
            if (!error) {
                owner_ = owner;
                break;
            }
            std::free(error);
        }
        watch_->setXEmbedTray(owner_ != XCB_WINDOW_NONE);
    }

    void pump()
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (message->type == manager_ && message->format == 32 && message->data.data32[1] == selection_)
                    findOwner();
            } else if (type == XCB_DESTROY_NOTIFY) {
                if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == owner_) findOwner();
            }
            std::free(event);
        }
        // The X server is gone: Qt ends the program on its own connection; this one stops
        // listening (a broken socket would read as ready for ever).
        if (xcb_connection_has_error(c_) && notifier_) notifier_->setEnabled(false);
    }

    TrayWatch* watch_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t selection_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_window_t owner_ = XCB_WINDOW_NONE;
    std::unique_ptr<QSocketNotifier> notifier_;
};
#else
class TrayWatch::XEmbed {};
#endif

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
#ifdef VELK_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        xembed_ = std::make_unique<XEmbed>(this);
        if (!xembed_->open()) xembed_.reset();
    }
#endif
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
