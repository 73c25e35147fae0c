// The real velk program on the test's private session bus, offscreen: one instance per
// session, later starts handing over and leaving, the widget host started when none answers.
#include "app/screens/VelkApp.h"
#include "platform/timeline/WidgetCenter.h"
#include "support/SilentSocket.h"
#include "support/WaitLimit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using namespace velk;
using namespace velk::app;

namespace {

QDBusConnectionInterface* bus()
{
    return QDBusConnection::sessionBus().interface();
}

bool owned(const QString& name)
{
    return bus()->isServiceRegistered(name);
}

uint ownerPid(const QString& name)
{
    return bus()->servicePid(name).value();
}

// A started velk, ended when the test ends whatever happened.
struct Running {
    QProcess process;
    Running(const QStringList& args)
    {
        process.start(QStringLiteral(VELK_APP_PROGRAM), args);
        EXPECT_TRUE(process.waitForStarted());
    }
    ~Running()
    {
        process.terminate();
        if (!process.waitForFinished(30000)) process.kill();
    }
};

struct Finished {
    int status = -1;
    QString err;
};

Finished runToEnd(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VELK_APP_PROGRAM), args);
    const bool ended = p.waitForFinished(60000);
    EXPECT_TRUE(ended) << "velk " << args.join(u' ').toStdString() << " did not hand over and end";
    if (!ended) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(VelkProgram, OneInstanceAndLaterStartsHandOverAndEnd)
{
    // A host already answers, so the app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));
    Running first({QStringLiteral("--login-item")});
    ASSERT_TRUE(QTest::qWaitFor([] { return owned(VelkApp::kBusName); }, test::kWaitLimitMs));
    const uint pid = ownerPid(VelkApp::kBusName);
    EXPECT_EQ(pid, uint(first.process.processId()));

    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("velkwidgets://open/reminders")},
                                    QStringList{QStringLiteral("--login-item")}}) {
        const Finished second = runToEnd(args);
        EXPECT_EQ(second.status, 0) << second.err.toStdString();
        EXPECT_EQ(first.process.state(), QProcess::Running);
        EXPECT_EQ(ownerPid(VelkApp::kBusName), pid);
    }

    // Offscreen there is no tray: the app says so once and keeps its window.
    first.process.terminate();
    first.process.waitForFinished(30000);
    const QString err = QString::fromUtf8(first.process.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("no system tray")), 1) << err.toStdString();
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
}

// Its X server gone (a session that ends, a server that crashes), the app says so and ends with
// status 1 before Qt's own exit, whose static teardown ran under the collectors' threads.
TEST(VelkProgram, EndsWhenItsXServerGoesAway)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb";
    // -displayfd 1 prints the display's number once the server takes connections.
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 60000));
    const QString display = ':' + QString::fromLatin1(server.readLine()).trimmed();

    // A host already answers, so the app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VELK_APP_PROGRAM), {});
    ASSERT_TRUE(QTest::qWaitFor([] { return owned(VelkApp::kBusName); }, 120000));

    server.kill();
    ASSERT_TRUE(server.waitForFinished(60000));
    ASSERT_TRUE(app.waitForFinished(60000));
    const QString err = QString::fromUtf8(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1);
    EXPECT_TRUE(
        err.contains(QStringLiteral("velk: the X server is gone (the connection to %1 broke); quitting").arg(display)))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QRegularExpression("Sanitizer|runtime error"))) << err.toStdString();
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
}

TEST(VelkProgram, StartsTheWidgetHostWhenNoneAnswers)
{
    ASSERT_FALSE(owned(timeline::WidgetCenter::kService));
    Running app({});
    ASSERT_TRUE(QTest::qWaitFor([] { return owned(timeline::WidgetCenter::kService); }, test::kWaitLimitMs));
    // The host outlives the app by design; this test ends the one it caused.
    const uint host = ownerPid(timeline::WidgetCenter::kService);
    ASSERT_GT(host, 0u);
    ::kill(pid_t(host), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([] { return !owned(timeline::WidgetCenter::kService); }, test::kWaitLimitMs));
}

TEST(VelkProgram, HelpVersionAndRefusalsStartNothing)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    // --help and --version need no display; a refusal is read once Qt has its own options out,
    // so it has the offscreen one.
    QProcessEnvironment noDisplay = env;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        noDisplay.remove(QString::fromLatin1(name));
    // No display answers: said, before Qt would abort (or hang on a compositor that never
    // answers); options are read before that.
    QProcessEnvironment unreachable = noDisplay;
    unreachable.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("velk-no-such-display"));
    test::SilentSocket silent;
    ASSERT_TRUE(silent.ok());
    QProcessEnvironment hanging = noDisplay;
    hanging.insert(QStringLiteral("WAYLAND_DISPLAY"), silent.path());
    struct Case {
        QStringList args;
        const QProcessEnvironment* env;
        int status;
        QRegularExpression says; // stdout, or stderr for a refusal
    };
    const Case cases[] = {
        {{QStringLiteral("--help")}, &noDisplay, 0, QRegularExpression(QStringLiteral("^Usage: velk .*--login-item"))},
        {{QStringLiteral("--version")},
         &noDisplay,
         0,
         QRegularExpression(QStringLiteral("^velk \\d+\\.\\d+\\.\\d+\n$"))},
        {{QStringLiteral("--frobnicate"), QStringLiteral("--help")},
         &noDisplay,
         0,
         QRegularExpression(QStringLiteral("^Usage: velk "))},
        {{QStringLiteral("--frobnicate")}, &env, 2, QRegularExpression(QStringLiteral("(?m)^velk: .*frobnicate"))},
        {{QStringLiteral("not-a-link")}, &env, 2, QRegularExpression(QStringLiteral("(?m)^velk: .*not-a-link"))},
        {{}, &unreachable, 1, QRegularExpression(QStringLiteral("^velk: no display can be reached: .*DISPLAY"))},
        {{}, &hanging, 1, QRegularExpression(QStringLiteral("^velk: no display can be reached: .*did not answer"))},
        {{QStringLiteral("--bogus")},
         &unreachable,
         2,
         QRegularExpression(QStringLiteral("^velk: Unknown option 'bogus'"))},
    };
    for (const Case& c : cases) {
        QProcess p;
        p.setProcessEnvironment(*c.env);
        p.start(QStringLiteral(VELK_APP_PROGRAM), c.args);
        ASSERT_TRUE(p.waitForFinished(60000)) << c.args.join(u' ').toStdString();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.status) << c.args.join(u' ').toStdString() << err.toStdString();
        EXPECT_TRUE(c.says.match(c.status == 0 ? out : err).hasMatch())
            << c.args.join(u' ').toStdString() << ": " << (c.status == 0 ? out : err).toStdString();
    }
    // Neither the app nor a host came up, and nothing was written.
    EXPECT_FALSE(owned(VelkApp::kBusName));
    EXPECT_FALSE(owned(timeline::WidgetCenter::kService));
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/config")).exists());
}
