// The real velk program on the test's private session bus, offscreen: one instance per
// session, later starts handing over and leaving, the widget host started when none answers.
#include "app/screens/VelkApp.h"
#include "platform/timeline/WidgetCenter.h"
#include "support/HalfBus.h"
#include "support/PrivateBus.h"
#include "support/SilentSocket.h"
#include "support/WaitLimit.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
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

// KWin's scripting service, as far as the app uses it: which scripts are loaded, from which file.
class ScriptingService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")
public:
    ScriptingService() : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-kwin"))
    {
        bus_.registerObject("/Scripting", this, QDBusConnection::ExportScriptableSlots);
        bus_.registerService("org.kde.KWin");
    }
    ~ScriptingService() override
    {
        bus_.unregisterService("org.kde.KWin");
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    QHash<QString, QString> loaded; // plug-in name -> script file

public slots:
    Q_SCRIPTABLE int loadScript(const QString& path, const QString& pluginName)
    {
        if (loaded.contains(pluginName)) return -1;
        loaded.insert(pluginName, path);
        return int(loaded.size());
    }
    Q_SCRIPTABLE bool unloadScript(const QString& pluginName) { return loaded.remove(pluginName) > 0; }
    Q_SCRIPTABLE void start() {}

private:
    QDBusConnection bus_;
};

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

    // Offscreen there is no tray: once it has waited a moment for one, the app says so once and
    // keeps its window.
    QString err;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(first.process.readAllStandardError());
            return err.contains(QStringLiteral("no system tray"));
        },
        test::kWaitLimitMs));
    first.process.terminate();
    first.process.waitForFinished(30000);
    err += QString::fromUtf8(first.process.readAllStandardError());
    EXPECT_EQ(err.count(QStringLiteral("no system tray")), 1) << err.toStdString();
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
}

// Its X server gone (a session that ends, a server that crashes), the app says so and ends with
// status 1 before Qt's own exit, whose static teardown ran under the collectors' threads: also
// when the user's logging rules hide Qt's warning that the connection broke.
TEST(VelkProgram, EndsWhenItsXServerGoesAway)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb";
    // A host already answers, so the app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));
    for (const char* rules : {static_cast<const char*>(nullptr), "default.warning=false"}) {
        SCOPED_TRACE(rules ? rules : "no logging rules");
        // -displayfd 1 prints the display's number once the server takes connections.
        QProcess server;
        server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 60000));
        const QString display = ':' + QString::fromLatin1(server.readLine()).trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", display);
        if (rules)
            env.insert("QT_LOGGING_RULES", rules);
        else
            env.remove("QT_LOGGING_RULES");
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
        EXPECT_TRUE(err.contains(
            QStringLiteral("velk: the X server is gone (the connection to %1 broke); quitting").arg(display)))
            << err.toStdString();
        EXPECT_FALSE(err.contains(QRegularExpression("Sanitizer|runtime error"))) << err.toStdString();
        // Gone from the bus before the next start claims the name.
        ASSERT_TRUE(QTest::qWaitFor([] { return !owned(VelkApp::kBusName); }, 60000));
    }
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
}

// An X server too busy to answer as the app starts took the connection: the app waits for it,
// says so once, and starts once it answers.
TEST(VelkProgram, WaitsForAnXServerSlowToAnswer)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "no Xvfb";
    // A host already answers, so the app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));
    QProcess server;
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.canReadLine(); }, 60000));
    const QString display = ':' + QString::fromLatin1(server.readLine()).trimmed();
    const auto end = qScopeGuard([&] {
        ::kill(pid_t(server.processId()), SIGCONT);
        server.kill();
        server.waitForFinished();
        QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
    });
    ::kill(pid_t(server.processId()), SIGSTOP);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("WAYLAND_DISPLAY");
    env.insert("DISPLAY", display);
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VELK_APP_PROGRAM), {});
    const auto ended = qScopeGuard([&] {
        app.terminate();
        if (!app.waitForFinished(30000)) app.kill();
    });
    QString err;
    const QString slow =
        QStringLiteral("velk: the X server at DISPLAY=%1 is slow to answer; waiting for it").arg(display);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            err += QString::fromUtf8(app.readAllStandardError());
            return err.contains(slow) || app.state() == QProcess::NotRunning;
        },
        test::kWaitLimitMs))
        << err.toStdString();
    EXPECT_EQ(app.state(), QProcess::Running) << err.toStdString();
    EXPECT_FALSE(owned(VelkApp::kBusName));
    ::kill(pid_t(server.processId()), SIGCONT);
    EXPECT_TRUE(QTest::qWaitFor([] { return owned(VelkApp::kBusName); }, 120000))
        << (err + QString::fromUtf8(app.readAllStandardError())).toStdString();
    err += QString::fromUtf8(app.readAllStandardError());
    EXPECT_EQ(err.count(slow), 1) << err.toStdString();
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(30000));
    EXPECT_TRUE(QTest::qWaitFor([] { return !owned(VelkApp::kBusName); }, 60000));
}

// A compositor that took the connection and says nothing, with no X server beside it, is the
// session's display: the app waits for it and says so once, and SIGTERM or Ctrl+C ends the wait
// at once, before anything has started.
TEST(VelkProgram, WaitsForACompositorThatTookTheConnectionUntilASignal)
{
    test::SilentSocket silent;
    ASSERT_TRUE(silent.ok());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("WAYLAND_DISPLAY"), silent.path());
    const QString slow =
        QStringLiteral("velk: the Wayland compositor at %1 is slow to answer; waiting for it\n").arg(silent.path());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELK_APP_PROGRAM), {});
        const auto ended = qScopeGuard([&] {
            app.kill();
            app.waitForFinished();
        });
        QString err;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                err += QString::fromUtf8(app.readAllStandardError());
                return err.contains(slow) || app.state() == QProcess::NotRunning;
            },
            test::kWaitLimitMs));
        ASSERT_EQ(app.state(), QProcess::Running) << err.toStdString();
        ::kill(pid_t(app.processId()), signal);
        EXPECT_TRUE(app.waitForFinished(test::kWaitLimitMs));
        err += QString::fromUtf8(app.readAllStandardError());
        EXPECT_EQ(err, slow);
        EXPECT_FALSE(owned(VelkApp::kBusName));
    }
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

// Ended by the session (SIGTERM) or from a terminal (SIGINT), the app ends as its Quit does: the
// script it loaded into KWin is unloaded and its file removed.
TEST(VelkProgram, ASignalEndsTheAppWithItsKWinScriptGone)
{
    ScriptingService kwin;
    ASSERT_TRUE(QTest::qWaitFor([] { return owned(QStringLiteral("org.kde.KWin")); }, test::kWaitLimitMs));
    // A host already answers, so the app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        QTemporaryDir runtime;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // The screen time asks KWin on a Wayland session (this display cannot be reached, so
        // the compositor itself answers nothing).
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("velk-test-no-such-display"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELK_APP_PROGRAM), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !kwin.loaded.isEmpty(); }, 120000))
            << app.readAllStandardError().toStdString();
        const QString script = kwin.loaded.begin().value();
        EXPECT_TRUE(script.startsWith(runtime.path() + u'/')) << script.toStdString();
        EXPECT_TRUE(QFile::exists(script));

        ::kill(pid_t(app.processId()), signal);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(script));
        EXPECT_TRUE(QTest::qWaitFor([&] { return kwin.loaded.isEmpty(); }, test::kWaitLimitMs));
        EXPECT_FALSE(owned(VelkApp::kBusName));
    }
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
}

// The app ends with its session bus, and says so: a session whose bus restarts gets an app of its
// own on the new bus, never a second one beside this. Without a bus that answers (nothing
// listening at its address, a daemon that was stopped, or one that stops after its first line,
// be it OK, garbage or DATA, after the start of an answer to the Hello far too large to be one,
// or right after the app's first look) it says so in one line and runs alone.
TEST(VelkProgram, EndsWithItsBusAndSaysWhenThereIsNone)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    // A host the app starts ends at once: it finds no plug-in.
    env.insert(QStringLiteral("VELK_WIDGETS_PLUGIN"), home.path() + QStringLiteral("/no-plugin"));
    {
        test::PrivateBus bus;
        ASSERT_FALSE(bus.address().isEmpty());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        const QDBusConnection watch = QDBusConnection::connectToBus(bus.address(), QStringLiteral("app-bus-watch"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELK_APP_PROGRAM), {});
        EXPECT_TRUE(QTest::qWaitFor([&] { return watch.interface()->isServiceRegistered(VelkApp::kBusName).value(); },
                                    test::kWaitLimitMs));
        bus.end();
        EXPECT_TRUE(app.waitForFinished(60000));
        const QString err = QString::fromUtf8(app.readAllStandardError());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("velk: the session bus ended; quitting"))) << err.toStdString();
        QDBusConnection::disconnectFromBus(QStringLiteral("app-bus-watch"));
    }
    const test::UselessBuses useless;
    const test::HalfBus firstLineOnly;
    const test::HalfBus garbage(1000, "?@!\r\n"), data(1000, "DATA\r\n");
    const test::HalfBus hugeHello(1000, test::HalfBus::okLine(), test::HalfBus::hugeHelloReply());
    const test::HalfBus stopsAfterTheFirstLook(1);
    ASSERT_TRUE(useless.ok() && firstLineOnly.ok() && garbage.ok() && data.ok() && hugeHello.ok() &&
                stopsAfterTheFirstLook.ok());
    for (const QString& address : {useless.dead(), useless.stopped(), firstLineOnly.address(), garbage.address(),
                                   data.address(), hugeHello.address(), stopsAfterTheFirstLook.address()}) {
        SCOPED_TRACE(address.toStdString());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELK_APP_PROGRAM), {});
        QString err;
        // Started: the window is up, with no tray beside it.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                err += QString::fromUtf8(app.readAllStandardError());
                return err.contains(QStringLiteral("no system tray"));
            },
            test::kWaitLimitMs))
            << err.toStdString();
        EXPECT_EQ(err.count(QStringLiteral("velk: no session bus (")), 1) << err.toStdString();
        // Said as the deadline passed, not after whatever Qt's connection would have waited.
        EXPECT_EQ(err.contains(QStringLiteral("did not answer within 3 s")), address != useless.dead())
            << err.toStdString();
        app.terminate();
        EXPECT_TRUE(app.waitForFinished(60000));
        EXPECT_EQ(app.exitCode(), 0);
    }
}

// A session bus that lets the app in (its Hello answered) and then answers nothing more: the app
// says it is the bus, not a VELK already running, and ends.
TEST(VelkProgram, ABusThatStallsAfterLettingTheAppInIsSaid)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("VELK_WIDGETS_PLUGIN"), home.path() + QStringLiteral("/no-plugin"));
    const test::HalfBus stallsAfterHello(1000);
    ASSERT_TRUE(stallsAfterHello.ok());
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), stallsAfterHello.address());
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(VELK_APP_PROGRAM), {});
    EXPECT_TRUE(app.waitForFinished(120000));
    const QString err = QString::fromUtf8(app.readAllStandardError());
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("velk: the session bus let VELK in and then did not answer for 20 s")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("already running"))) << err.toStdString();
}

// A system bus that takes the connection and never answers (a wedged daemon), or answers only
// the first line (OK or DATA), holds nothing up: the window comes up, a second start hands over to the app,
// the app says once that the system bus does not answer, and it ends on SIGTERM.
TEST(VelkProgram, ASilentSystemBusHoldsNothingUp)
{
    // A host already answers, so the app starts none.
    ASSERT_TRUE(QDBusConnection::sessionBus().registerService(timeline::WidgetCenter::kService));
    const test::UselessBuses useless;
    const test::HalfBus firstLineOnly;
    const test::HalfBus data(0, "DATA\r\n");
    ASSERT_TRUE(useless.ok() && firstLineOnly.ok() && data.ok());
    for (const QString& address : {useless.stopped(), firstLineOnly.address(), data.address()}) {
        SCOPED_TRACE(address.toStdString());
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        // The position comes from GeoClue, on the system bus.
        env.remove(QStringLiteral("VELK_NMEA_FILE"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.start(QStringLiteral(VELK_APP_PROGRAM), {});
        QString err;
        // Started: the window is up, and the system bus has had its chance.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                err += QString::fromUtf8(app.readAllStandardError());
                return err.contains(QStringLiteral("no system tray")) &&
                       err.contains(QStringLiteral("the system bus is not answering"));
            },
            test::kWaitLimitMs))
            << err.toStdString();
        const Finished second = runToEnd({});
        EXPECT_EQ(second.status, 0) << second.err.toStdString();
        ::kill(pid_t(app.processId()), SIGTERM);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.state() == QProcess::NotRunning; }, 60000));
        err += QString::fromUtf8(app.readAllStandardError());
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(err.count(QStringLiteral("the system bus is not answering")), 1) << err.toStdString();
    }
    QDBusConnection::sessionBus().unregisterService(timeline::WidgetCenter::kService);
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

// Every VELK_* variable the sources read is named in a program's --help, and so in its man page:
// one read under src/host in velk-widgets', one under src/app in velk's, one of the layers both
// programs link in at least one of them.
TEST(VelkProgram, HelpsNameEveryVelkVariableTheSourcesRead)
{
    const auto help = [](const char* program) {
        QProcess p;
        p.start(QString::fromUtf8(program), {QStringLiteral("--help")});
        EXPECT_TRUE(p.waitForFinished(60000)) << program;
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString app = help(VELK_APP_PROGRAM);
    const QString host = help(VELK_WIDGETS_PROGRAM);
    ASSERT_TRUE(app.startsWith(QStringLiteral("Usage: velk ")));
    ASSERT_TRUE(host.startsWith(QStringLiteral("Usage: velk-widgets ")));

    const QString src = qEnvironmentVariable("VELK_SOURCE_DIR") + QStringLiteral("/src/");
    const QRegularExpression literal(QStringLiteral(R"re("(VELK_[A-Z_]+)")re"));
    int found = 0;
    for (QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        const QString where = path.mid(src.size());
        for (auto m = literal.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++found;
            const bool inApp = app.contains(name), inHost = host.contains(name);
            if (where.startsWith(QStringLiteral("host/")))
                EXPECT_TRUE(inHost) << name.toStdString() << " (" << where.toStdString() << ")";
            else if (where.startsWith(QStringLiteral("app/")))
                EXPECT_TRUE(inApp) << name.toStdString() << " (" << where.toStdString() << ")";
            else
                EXPECT_TRUE(inApp || inHost) << name.toStdString() << " (" << where.toStdString() << ")";
        }
    }
    EXPECT_GT(found, 0);
}
#include "program_test.moc"
