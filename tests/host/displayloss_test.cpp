// The real velk-widgets on an X server of its own, which goes away under it.
#include "host/PlacementStore.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

// The X server goes away under a running host (a session that ends, a server that crashes):
// Qt's X11 plug-in then ends the program, and the host ends it itself first, with its web
// widgets still waiting on a server that never answers. It says why, exits 1 once its quit wait
// is over, leaves no sanitizer report (the static teardown used to run under its threads), and
// the placements stay as they were, free for the next host. The same when the user's logging
// rules hide Qt's warnings, among them the one Qt gives as the connection breaks.
TEST(DisplayLossTest, AHostWhoseXServerGoesAwayEndsAndKeepsItsPlacements)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb";
    QTcpServer silent; // takes the web widgets' connections and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    struct Case {
        const char* name;
        bool kill;         // else terminated, as at the end of a session
        const char* rules; // QT_LOGGING_RULES, when set
    };
    for (const Case& c :
         {Case{"the X server is killed", true, nullptr}, Case{"the X server is terminated", false, nullptr},
          Case{"killed, Qt's warnings hidden", true, "default.warning=false"},
          Case{"terminated, every message hidden", false, "*=false"}}) {
        SCOPED_TRACE(c.name);
        const QTemporaryDir home;
        const velk::host::PlacementStore store(home.filePath("config/velk/widgets.json"));
        std::vector<velk::host::Placement> placed;
        for (const char* kind : {"velk.clock.matrixSmall", "velk.notes.quick", "velk.calendar.monthGrid", "velk.stock",
                                 "velk.stock.watchlist", "velk.system.monitor"})
            placed.push_back(
                {QUuid::createUuid().toString(QUuid::WithoutBraces), kind, QPoint(int(placed.size()) * 170, 0), 1, {}});
        ASSERT_TRUE(store.save(placed, nullptr, QRect(0, 0, 1280, 1024)));

        // Its own X server: -displayfd 1 prints the display's number once it takes connections.
        QProcess server;
        server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 60000));
        const QString display = ':' + QString::fromLatin1(server.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", display);
        env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        env.insert("VELK_CHART_URL", QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        env.insert("VELK_HOST_FIRST_PAINT", "1");
        if (c.rules)
            env.insert("QT_LOGGING_RULES", c.rules);
        else
            env.remove("QT_LOGGING_RULES");
        QProcess host;
        host.setProcessEnvironment(env);
        host.start(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        QString err;
        auto said = [&](const QString& text) {
            err += QString::fromUtf8(host.readAllStandardError());
            return err.contains(text);
        };
        // Drawn, and the web widgets wait on the server.
        ASSERT_TRUE(QTest::qWaitFor([&] { return said("first paint at") && silent.hasPendingConnections(); }, 120000))
            << err.toStdString();

        if (c.kill)
            server.kill();
        else
            server.terminate();
        ASSERT_TRUE(server.waitForFinished(60000));
        ASSERT_TRUE(host.waitForFinished(60000)) << err.toStdString();
        err += QString::fromUtf8(host.readAllStandardError());
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 1);
        EXPECT_TRUE(said(
            QStringLiteral("velk-widgets: the X server is gone (the connection to %1 broke); quitting").arg(display)))
            << err.toStdString();
        EXPECT_FALSE(err.contains(QRegularExpression("Sanitizer|runtime error"))) << err.toStdString();
        // Qt's own warning shows only where the rules show it.
        EXPECT_EQ(err.contains("The X11 connection broke"), !c.rules) << err.toStdString();
        EXPECT_EQ(store.load().placements, placed);
        EXPECT_TRUE(store.holdAsHost(0));
        while (silent.hasPendingConnections())
            delete silent.nextPendingConnection();
    }
}
