// A peer that floods a D-Bus method with megabyte arguments, from a process of its own (a
// flood sent from the test's process would go through the same D-Bus thread as the answers
// the test waits for).
//
//     kwin_flood SERVICE PATH INTERFACE METHOD COUNT
//
// Sends COUNT calls of two string arguments, the first of 1 MiB, then prints "flooding" once the
// bus has taken them all (a round trip to the bus after them): they wait at the receiver's end.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: kwin_flood SERVICE PATH INTERFACE METHOD COUNT\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 1;
    const QString huge(qsizetype{1024} * 1024, u'x');
    const int count = args[5].toInt();
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(args[1], args[2], args[3], args[4]);
        call << huge << QStringLiteral("flood");
        bus.send(call);
    }
    bus.interface()->isServiceRegistered(args[1]);
    std::printf("flooding\n");
    std::fflush(stdout);
    return 0;
}
