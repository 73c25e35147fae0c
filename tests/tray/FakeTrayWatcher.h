#pragma once
// A StatusNotifierWatcher on the test's private bus, the part of a panel's tray that tray icons
// on the bus road register with: it takes the watcher's name on a connection of its own, says
// whether a host (the panel) is registered, and keeps the items that registered. It answers on a
// thread of its own, as a panel in its own process would: the programs ask it while blocking
// the thread they run on.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QStringList>
#include <QThread>

namespace velk::test {

class FakeTrayWatcher : public QDBusVirtualObject {
public:
    static inline const QString kService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString kPath = QStringLiteral("/StatusNotifierWatcher");

    explicit FakeTrayWatcher(bool hostRegistered) : host_(hostRegistered) {}
    ~FakeTrayWatcher() override
    {
        stop();
        thread_.quit();
        thread_.wait();
    }

    bool start()
    {
        thread_.start();
        moveToThread(&thread_);
        name_ = QStringLiteral("fake-tray-watcher-%1").arg(quintptr(this));
        bus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name_);
        return bus_.isConnected() && bus_.registerVirtualObject(kPath, this) && bus_.registerService(kService);
    }
    // The panel ends: the name and the connection go.
    void stop()
    {
        if (name_.isEmpty()) return;
        bus_.unregisterService(kService);
        bus_.unregisterObject(kPath);
        bus_ = QDBusConnection(QString());
        QDBusConnection::disconnectFromBus(name_);
        name_.clear();
    }
    // A host registers (or leaves) as a panel starts (or ends) beside a watcher of its own.
    void setHostRegistered(bool on)
    {
        {
            const QMutexLocker lock(&mutex_);
            host_ = on;
        }
        bus_.send(QDBusMessage::createSignal(kPath, kService,
                                             on ? QStringLiteral("StatusNotifierHostRegistered")
                                                : QStringLiteral("StatusNotifierHostUnregistered")));
    }
    // The bus names of the items that registered, in order.
    QStringList items() const
    {
        const QMutexLocker lock(&mutex_);
        return items_;
    }

    QString introspect(const QString&) const override
    {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
            "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            // A member of a type Qt has no C++ type for, as watchers may offer: Qt's D-Bus
            // registers one for it when Qt's tray icon asks the watcher.
            "<property name=\"IconPixmaps\" type=\"a(iiay)\" access=\"read\"/>"
            "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "<signal name=\"StatusNotifierHostUnregistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QMutexLocker lock(&mutex_);
        const QString member = message.member();
        if (member == QLatin1String("RegisterStatusNotifierItem") && !message.arguments().isEmpty()) {
            // An item names its bus name, or only its path (then it is the caller's name).
            QString item = message.arguments().first().toString();
            if (item.startsWith(QLatin1Char('/'))) item = message.service();
            items_ << item;
            connection.send(message.createReply());
            return true;
        }
        if (member == QLatin1String("Get") && message.arguments().size() == 2) {
            const QString property = message.arguments().at(1).toString();
            QVariant value;
            if (property == QLatin1String("IsStatusNotifierHostRegistered"))
                value = host_;
            else if (property == QLatin1String("ProtocolVersion"))
                value = 0;
            else if (property == QLatin1String("RegisteredStatusNotifierItems"))
                value = items_;
            else
                return false;
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        if (member == QLatin1String("GetAll")) {
            const QVariantMap all{{QStringLiteral("IsStatusNotifierHostRegistered"), host_},
                                  {QStringLiteral("ProtocolVersion"), 0},
                                  {QStringLiteral("RegisteredStatusNotifierItems"), items_}};
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        if (member == QLatin1String("RegisterStatusNotifierHost")) {
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    mutable QMutex mutex_;
    bool host_;
    QStringList items_;
    QString name_;
    QDBusConnection bus_{QString()};
    QThread thread_;
};

} // namespace velk::test
