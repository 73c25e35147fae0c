/*
 * Reads BlueZ's object tree over D-Bus and turns it into a JSON report under
 * "SPBluetoothDataType", with one section per adapter listing its connected devices and their
 * battery percentage. read fetches the objects, after registerTypes has made the map types known
 * for demarshalling, and build only reshapes what it is given.
 */
#include "app/services/backends/media/BluetoothReport.h"

#include "BusProxy.h"
#include "ObjectManagerProxy.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingReply>
#include <QJsonArray>

#include <mutex>

namespace velk {

void BluetoothReport::registerTypes()
{
    // call_once keeps the registration to a single run even when reports start on several threads.
    static std::once_flag once;
    std::call_once(once, [] {
        qDBusRegisterMetaType<BluezInterfaces>();
        qDBusRegisterMetaType<BluezObjects>();
    });
}

BluezObjects BluetoothReport::read(const QDBusConnection& bus)
{
    registerTypes();
    // A disconnected bus or any failed call yields an empty map, and build then gives an empty
    // sections array.
    if (!bus.isConnected()) return {};
    // BlueZ is started by the system when a device needs it; a report never starts it, so it is
    // called by the unique name of the running one.
    VelkBusProxy busProxy(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"), bus);
    busProxy.setTimeout(kCallTimeoutMs);
    // GetNameOwner does not activate a service, so it fails when BlueZ is not running.
    QDBusPendingReply<QString> owner = busProxy.GetNameOwner(QStringLiteral("org.bluez"));
    owner.waitForFinished();
    if (!owner.isValid()) return {};
    VelkObjectManagerProxy bluez(owner.value(), QStringLiteral("/"), bus);
    bluez.setTimeout(kCallTimeoutMs);
    QDBusPendingReply<BluezObjects> reply = bluez.GetManagedObjects();
    reply.waitForFinished();
    if (!reply.isValid()) return {};
    return reply.value();
}

QJsonObject BluetoothReport::build(const BluezObjects& objects)
{
    const QString adapterInterface = QStringLiteral("org.bluez.Adapter1");
    const QString deviceInterface = QStringLiteral("org.bluez.Device1");
    const QString batteryInterface = QStringLiteral("org.bluez.Battery1");

    QJsonArray sections;
    // Each adapter scans every object, and a device is listed under the adapter whose path matches
    // its Adapter property.
    for (auto adapter = objects.cbegin(); adapter != objects.cend(); ++adapter) {
        if (!adapter.value().contains(adapterInterface)) continue;
        QJsonArray connected;
        for (auto device = objects.cbegin(); device != objects.cend(); ++device) {
            const BluezInterfaces& ifaces = device.value();
            // Connected devices without Battery1 are left out of the report.
            if (!ifaces.contains(deviceInterface) || !ifaces.contains(batteryInterface)) continue;
            const QVariantMap props = ifaces.value(deviceInterface);
            const QString owner = qvariant_cast<QDBusObjectPath>(props.value(QStringLiteral("Adapter"))).path();
            if (owner != adapter.key().path()) continue;
            if (!props.value(QStringLiteral("Connected")).toBool()) continue;
            const QVariant level = ifaces.value(batteryInterface).value(QStringLiteral("Percentage"));
            bool isNumber = false;
            const uint percent = level.toUInt(&isNumber);
            // A non-numeric value fails toUInt and is skipped.
            if (!isNumber || percent > 100) continue; // no reading, whatever a device claims
            QString name = props.value(QStringLiteral("Alias")).toString();
            if (name.isEmpty()) name = props.value(QStringLiteral("Name")).toString();
            if (name.isEmpty()) name = props.value(QStringLiteral("Address")).toString();
            // Each device gets its own single-key object, so two devices with the same name do not
            // overwrite each other; "Headset" at 80 gives {"Headset": {"device_batteryLevelMain":
            // "80%"}}.
            connected.append(QJsonObject{
                {name, QJsonObject{{QStringLiteral("device_batteryLevelMain"), QString::number(percent) + u'%'}}}});
        }
        // An adapter with no qualifying device still gets a section holding an empty array.
        QJsonObject section;
        section.insert(QStringLiteral("device_connected"), connected);
        sections.append(section);
    }
    return QJsonObject{{QStringLiteral("SPBluetoothDataType"), sections}};
}

} // namespace velk
