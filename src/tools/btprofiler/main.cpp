// velk-btprofiler: prints the connected Bluetooth devices' battery levels as JSON (see
// app/services/backends/media/BluetoothReport.h) and exits 0, also when there is no BlueZ, no adapter or no
// system bus, or one that does not answer (the report then has no devices). Arguments are
// accepted and ignored, so the poller can call it as it calls any report tool.
#include "app/services/backends/media/BluetoothReport.h"
#include "platform/core/SystemBusCheck.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Connecting to a system bus that never answers would never end; one found silent is
    // unreachable from here on, and the report is empty.
    if (const QString problem = velk::systemBusProblem(); !problem.isEmpty())
        std::fprintf(stderr, "velk-btprofiler: %s\n", qPrintable(problem));
    const QJsonObject report = velk::BluetoothReport::build(velk::BluetoothReport::read(QDBusConnection::systemBus()));
    const QByteArray out = QJsonDocument(report).toJson(QJsonDocument::Indented);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    return 0;
}
