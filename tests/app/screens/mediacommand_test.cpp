// A tile's transport button with the app not running: the widget host's action asks the bus
// for the app, the bus starts it from its service file (as an installed one is started), and
// the command reaches the player. The stored state stays what the player reports.
//
// Runs on a bus of its own whose service folder holds the build's service file (see
// CMakeLists.txt).
#include "app/screens/VelkApp.h"
#include "app/services/backends/media/FakeMprisPlayer.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/data/media/MediaBridge.h"
#include "support/WaitLimit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace velk;

namespace {

QDBusConnectionInterface* bus()
{
    return QDBusConnection::sessionBus().interface();
}

// The programs the bus starts get this test's private folders, not the ones the bus was
// started with.
void shareEnvironmentWithTheBus()
{
    QMap<QString, QString> env;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "TZ", "LANG", "LC_ALL"})
        if (qEnvironmentVariableIsSet(name)) env.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage update = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("UpdateActivationEnvironment"));
    update << QVariant::fromValue(env);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(update);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

} // namespace

TEST(MediaCommand, ATileCommandStartsTheAppAndReachesThePlayer)
{
    if (!bus()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")) ||
        bus()->activatableServiceNames().value().indexOf(app::VelkApp::kBusName) < 0)
        GTEST_SKIP() << "this bus cannot start the app (run through CTest)";
    ASSERT_FALSE(bus()->isServiceRegistered(app::VelkApp::kBusName));
    shareEnvironmentWithTheBus();
    // A host already answers, so the started app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));

    test::FakeMprisPlayer player(QStringLiteral("commanded"));
    player.setMetadata(test::trackMetadata(QStringLiteral("Song"), QStringLiteral("Band"), qlonglong(180'000'000)));
    player.setState(QStringLiteral("Playing"));
    MediaBridge::setNowPlaying(std::nullopt);

    // The play/pause button's action, run as the host runs it.
    QProcess host;
    host.setProcessChannelMode(QProcess::ForwardedChannels);
    host.start(QStringLiteral(VELK_WIDGETS_PROGRAM),
               {QStringLiteral("run-intent"), QStringLiteral("MediaCommandIntent"), QStringLiteral("--param"),
                QStringLiteral("command=playpause")});
    ASSERT_TRUE(host.waitForFinished(60000));
    EXPECT_EQ(host.exitCode(), 0);

    // The bus started the app, and the app gave the player the command.
    EXPECT_TRUE(bus()->isServiceRegistered(app::VelkApp::kBusName));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return player.calls() == QStringList{QStringLiteral("PlayPause")}; }, test::kWaitLimitMs))
        << player.calls().join(u' ').toStdString();
    // Until the player says otherwise it plays, and the stored state says so.
    EXPECT_TRUE(QTest::qWaitFor([] { return MediaBridge::nowPlaying() && MediaBridge::nowPlaying()->isPlaying; },
                                test::kWaitLimitMs));
    player.setState(QStringLiteral("Paused"));
    EXPECT_TRUE(QTest::qWaitFor([] { return MediaBridge::nowPlaying() && !MediaBridge::nowPlaying()->isPlaying; },
                                test::kWaitLimitMs));
    EXPECT_EQ(MediaBridge::nowPlaying()->title, QStringLiteral("Song"));

    const uint app = bus()->servicePid(app::VelkApp::kBusName).value();
    ASSERT_GT(app, 0u);
    ::kill(pid_t(app), SIGTERM);
    EXPECT_TRUE(
        QTest::qWaitFor([] { return !bus()->isServiceRegistered(app::VelkApp::kBusName); }, test::kWaitLimitMs));
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
}
