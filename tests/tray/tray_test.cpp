// A tray that comes after the programs and goes again, on an X server of their own (Xvfb) and a
// private bus: the watch on both of Qt's roads (an XEmbed tray, bench/tray-owner.c, and a
// StatusNotifierWatcher on the bus), the app's login-item start and its way back in when the
// tray goes for good, the two real programs docking in a tray that appears after them, the
// host's tray menu through a tray that comes and goes, i3 restarting its bar's tray, and
// `velk-widgets quit`. Run by CTest under dbus-run-session and xvfb-run, with Qt on xcb.
#include "app/screens/AppLinks.h"
#include "app/screens/MainWindow.h"
#include "app/screens/VelkApp.h"
#include "support/WaitLimit.h"
#include "tray/FakeTrayWatcher.h"
#include "tray/TrayWatch.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Last: Xlib's macros (None, KeyPress, Status...) would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace velk;
using velk::test::FakeTrayWatcher;
using velk::test::kWaitLimitMs;
using velk::tray::TrayWatch;

namespace {

// A program of the test, its standard output and error gathered as they come, ended with the
// test whatever happened.
struct Program {
    QProcess process;
    QString out;
    QString err;

    Program(const QString& path, const QStringList& args)
    {
        QObject::connect(&process, &QProcess::readyReadStandardOutput, &process,
                         [this] { out += QString::fromUtf8(process.readAllStandardOutput()); });
        QObject::connect(&process, &QProcess::readyReadStandardError, &process,
                         [this] { err += QString::fromUtf8(process.readAllStandardError()); });
        process.start(path, args);
        EXPECT_TRUE(process.waitForStarted()) << path.toStdString();
    }
    ~Program()
    {
        if (process.state() == QProcess::NotRunning) return;
        process.terminate();
        if (!process.waitForFinished(kWaitLimitMs)) process.kill();
        process.waitForFinished();
    }
    qint64 pid() const { return process.processId(); }
    bool says(const QString& text, int times = 1) const { return err.count(text) >= times; }
    // A bare XEmbed tray: one "dock PID" line per icon that asked to be shown.
    bool docked(qint64 iconPid) const { return out.contains(QStringLiteral("dock %1\n").arg(iconPid)); }
    bool ended() { return process.state() == QProcess::NotRunning; }
};

std::unique_ptr<Program> startTray()
{
    auto tray = std::make_unique<Program>(QStringLiteral(VELK_TRAY_OWNER), QStringList{});
    return tray;
}

bool busNameOwned(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value();
}

// What i3 says to `i3-msg ARGS`.
QByteArray i3Message(const QStringList& args)
{
    QProcess msg;
    msg.start(QStringLiteral("i3-msg"), args);
    if (!msg.waitForFinished(kWaitLimitMs)) return {};
    return msg.readAllStandardOutput();
}

// The windows in i3's tree, as `i3-msg -t get_tree` gives them: each one's X window, class and
// whether i3 has focused it.
struct I3Window {
    qulonglong window;
    QString windowClass;
    bool focused;
};

QList<I3Window> i3Windows()
{
    QList<I3Window> windows;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.value(QStringLiteral("window")).isDouble())
            windows.push_back(
                {qulonglong(node.value(QStringLiteral("window")).toInteger()),
                 node.value(QStringLiteral("window_properties")).toObject().value(QStringLiteral("class")).toString(),
                 node.value(QStringLiteral("focused")).toBool()});
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue child : node.value(QLatin1String(children)).toArray())
                walk(child.toObject());
    };
    walk(QJsonDocument::fromJson(i3Message({QStringLiteral("-t"), QStringLiteral("get_tree")})).object());
    return windows;
}

QList<I3Window> i3WindowsOf(const QString& windowClass)
{
    QList<I3Window> found;
    for (const I3Window& w : i3Windows())
        if (w.windowClass == windowClass) found << w;
    return found;
}

// Whether a window of class `windowClass` (a tray icon) sits inside `bar`'s window.
bool dockedIn(qulonglong bar, const QByteArray& windowClass)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    bool found = false;
    std::function<void(Window)> look = [&](Window window) {
        XClassHint hint{};
        if (XGetClassHint(display, window, &hint)) {
            found = found || windowClass == hint.res_class;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
        for (unsigned int i = 0; i < count && !found; ++i)
            look(children[i]);
        if (children) XFree(children);
    };
    look(Window(bar));
    XCloseDisplay(display);
    return found;
}

} // namespace

TEST(TrayWatch, FollowsAnXEmbedTrayThatComesGoesAndComesAgain)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    TrayWatch watch;
    ASSERT_FALSE(watch.available());
    QList<bool> changes;
    QObject::connect(&watch, &TrayWatch::availableChanged, &watch, [&](bool on) { changes << on; });
    for (int round = 0; round < 2; ++round) {
        auto tray = startTray();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.available(); }, kWaitLimitMs)) << round;
        EXPECT_TRUE(watch.xembedTray());
        EXPECT_FALSE(watch.statusNotifierHost());
        // A watch made while the tray is there sees it at once.
        EXPECT_TRUE(TrayWatch().available());
        tray.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.available(); }, kWaitLimitMs)) << round;
    }
    EXPECT_EQ(changes, (QList<bool>{true, false, true, false}));
}

TEST(TrayWatch, AWatcherOnTheBusIsATrayOnlyWithAHost)
{
    TrayWatch watch;
    ASSERT_FALSE(watch.available());
    {
        // A watcher alone (its panel not started yet) shows no icon.
        FakeTrayWatcher watcher(false);
        ASSERT_TRUE(watcher.start());
        EXPECT_FALSE(TrayWatch().available());
        watcher.setHostRegistered(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.available(); }, kWaitLimitMs));
        EXPECT_TRUE(watch.statusNotifierHost());
        EXPECT_TRUE(TrayWatch().available());
        watcher.setHostRegistered(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.available(); }, kWaitLimitMs));
    }
    {
        // A panel that is watcher and host at once, coming and going.
        auto watcher = std::make_unique<FakeTrayWatcher>(true);
        ASSERT_TRUE(watcher->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return watch.available(); }, kWaitLimitMs));
        watcher.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watch.available(); }, kWaitLimitMs));
    }
}

// Every window of the app shown, whether or not it is shown still: a window offered and taken
// back again in between is as much a window popped up as one that stays.
struct ShownWindows : QObject {
    int count = 0;
    ShownWindows() { qApp->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow()) ++count;
        return false;
    }
};

// The first tray icon this process makes is made while the watcher is there, so Qt takes the bus
// road for all of them (it keeps its first answer).
TEST(AppTray, ALoginStartWaitsForTheTrayAndTheWindowIsTheWayBackWhenItGoes)
{
    {
        // The panel comes within the wait: the tray alone, the icon registered with it.
        app::AppLinks links;
        app::VelkApp app(&links);
        ShownWindows shown;
        app.start({.loginItem = true, .urls = {}});
        EXPECT_FALSE(app.hasTray());
        auto watcher = std::make_unique<FakeTrayWatcher>(true);
        ASSERT_TRUE(watcher->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.hasTray() && !watcher->items().isEmpty(); }, kWaitLimitMs));
        // The panel restarts: it is back within the wait, and no window came up meanwhile.
        watcher.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.hasTray(); }, kWaitLimitMs));
        watcher = std::make_unique<FakeTrayWatcher>(true);
        ASSERT_TRUE(watcher->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.hasTray() && !watcher->items().isEmpty(); }, kWaitLimitMs));
        EXPECT_EQ(shown.count, 0);
        EXPECT_FALSE(app.mainWindow());
        // The panel goes for good: once the wait is over the window, minimised, is the way back
        // in, shown without taking the focus.
        watcher.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !app.hasTray(); }, kWaitLimitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }, kWaitLimitMs));
        EXPECT_TRUE(app.mainWindow()->isMinimized());
        EXPECT_TRUE(app.mainWindow()->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_EQ(shown.count, 1);
    }
    {
        // No tray within the wait: the window, minimised; the panel that comes later gets the
        // icon and, the window untouched, takes it back.
        app::AppLinks links;
        app::VelkApp app(&links);
        app.start({.loginItem = true, .urls = {}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.mainWindow() != nullptr; }, kWaitLimitMs));
        EXPECT_TRUE(app.mainWindow()->isMinimized());
        FakeTrayWatcher watcher(true);
        ASSERT_TRUE(watcher.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.hasTray() && !watcher.items().isEmpty(); }, kWaitLimitMs));
        EXPECT_FALSE(app.mainWindow());
    }
}

// A window the user has done something with, or asked for, is theirs: a tray that comes leaves it.
TEST(AppTray, AnOfferedWindowTouchedStaysWhenTheTrayComes)
{
    const std::vector<std::pair<const char*, std::function<void(app::VelkApp&)>>> touches{
        {"a click", [](app::VelkApp& app) { QTest::mouseClick(app.mainWindow(), Qt::LeftButton); }},
        {"a key", [](app::VelkApp& app) { QTest::keyClick(app.mainWindow(), Qt::Key_Down); }},
        {"opened", [](app::VelkApp& app) { app.openMain(); }},
    };
    for (const auto& [name, touch] : touches) {
        app::AppLinks links;
        app::VelkApp app(&links);
        app.start({.loginItem = true, .urls = {}});
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.mainWindow() != nullptr; }, kWaitLimitMs)) << name;
        touch(app);
        FakeTrayWatcher watcher(true);
        ASSERT_TRUE(watcher.start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return app.hasTray(); }, kWaitLimitMs)) << name;
        ASSERT_TRUE(app.mainWindow()) << name;
        EXPECT_TRUE(app.mainWindow()->isVisible()) << name;
    }
}

// The real programs as a login starts them, a panel's tray appearing after both have settled
// on the road without one.
TEST(TrayPrograms, BothTakeALateTrayAndDropBackWhenItGoes)
{
    Program host(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.says(QStringLiteral("no system tray")); }, kWaitLimitMs))
        << host.err.toStdString();
    Program app(QStringLiteral(VELK_APP_PROGRAM), {QStringLiteral("--login-item")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.says(QStringLiteral("no system tray here")); }, kWaitLimitMs))
        << app.err.toStdString();

    auto tray = startTray();
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray->docked(host.pid()) && tray->docked(app.pid()); }, kWaitLimitMs))
        << tray->out.toStdString();
    EXPECT_TRUE(host.says(QStringLiteral("a system tray is here")));

    tray.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.says(QStringLiteral("no system tray"), 2); }, kWaitLimitMs))
        << host.err.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.says(QStringLiteral("the system tray went away")); }, kWaitLimitMs))
        << app.err.toStdString();
    EXPECT_FALSE(host.ended());
    EXPECT_FALSE(app.ended());
}

TEST(TrayPrograms, QuitEndsTheRunningHostWithoutATray)
{
    {
        Program host(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
        ASSERT_TRUE(QTest::qWaitFor([&] { return busNameOwned(QStringLiteral("com.harrowcrest.velk.WidgetHost")); },
                                    kWaitLimitMs));
        Program quit(QStringLiteral(VELK_WIDGETS_PROGRAM), {QStringLiteral("quit")});
        ASSERT_TRUE(quit.process.waitForFinished(kWaitLimitMs));
        EXPECT_EQ(quit.process.exitCode(), 0) << quit.err.toStdString();
        // Gone when the command returns, so a new host can start at once.
        EXPECT_FALSE(busNameOwned(QStringLiteral("com.harrowcrest.velk.WidgetHost")));
        ASSERT_TRUE(host.process.waitForFinished(kWaitLimitMs));
        EXPECT_EQ(host.process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.process.exitCode(), 0) << host.err.toStdString();
    }
    // No host: said plainly, and a failure.
    Program quit(QStringLiteral(VELK_WIDGETS_PROGRAM), {QStringLiteral("quit")});
    ASSERT_TRUE(quit.process.waitForFinished(kWaitLimitMs));
    quit.err += QString::fromUtf8(quit.process.readAllStandardError());
    EXPECT_EQ(quit.process.exitCode(), 1);
    EXPECT_EQ(quit.err, QStringLiteral("velk-widgets: no widget host is running in this session\n"));
}

// The host beside a tray on the bus from its start, the tray going and coming ten times: the
// tray's menu is made with each icon and let go with it, the add menu in it is kept whole, and
// nothing of either is left at the end (a build with LeakSanitizer ends the host with a failure
// and a report on a leak).
TEST(TrayPrograms, TheHostLeavesNothingOfItsTrayMenuWhateverTheTrayDoes)
{
    auto watcher = std::make_unique<FakeTrayWatcher>(true);
    ASSERT_TRUE(watcher->start());
    Program host(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->items().isEmpty(); }, kWaitLimitMs)) << host.err.toStdString();
    for (int round = 1; round <= 10; ++round) {
        watcher.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return host.says(QStringLiteral("no system tray"), round); }, kWaitLimitMs))
            << host.err.toStdString();
        watcher = std::make_unique<FakeTrayWatcher>(true);
        ASSERT_TRUE(watcher->start());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher->items().isEmpty(); }, kWaitLimitMs))
            << round << host.err.toStdString();
    }
    // The icon that came last has the whole menu, the add menu's groups and entries in it.
    QProcess layout;
    layout.start(QStringLiteral("dbus-send"),
                 {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                  QStringLiteral("--dest=") + watcher->items().constFirst(), QStringLiteral("/MenuBar"),
                  QStringLiteral("com.canonical.dbusmenu.GetLayout"), QStringLiteral("int32:0"),
                  QStringLiteral("int32:-1"), QStringLiteral("array:string:")});
    ASSERT_TRUE(layout.waitForFinished(kWaitLimitMs));
    const QString menu = QString::fromUtf8(layout.readAllStandardOutput());
    for (const char* label : {"Add Widget", "Quit", "Clock"})
        EXPECT_TRUE(menu.contains(QLatin1String(label))) << label << menu.left(2000).toStdString();
    Program quit(QStringLiteral(VELK_WIDGETS_PROGRAM), {QStringLiteral("quit")});
    ASSERT_TRUE(quit.process.waitForFinished(kWaitLimitMs));
    ASSERT_TRUE(host.process.waitForFinished(kWaitLimitMs));
    EXPECT_EQ(host.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.process.exitCode(), 0) << host.err.toStdString();
    EXPECT_FALSE(host.says(QStringLiteral("LeakSanitizer"))) << host.err.toStdString();
}

// i3 restarts i3bar, and so its tray, at every `i3-msg restart`; a bar gone for good is a tray
// gone, and a bar that comes back is a late tray. The app, started at login, is in the tray.
TEST(TrayPrograms, OnI3ARestartedTrayBringsNoWindowUpAndALateOneTakesItBack)
{
    const QString i3 = QStandardPaths::findExecutable(QStringLiteral("i3"));
    if (i3.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("i3-msg")).isEmpty())
        GTEST_SKIP() << "i3 is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("i3.conf"));
    const auto writeConfig = [&config](bool bar) {
        QFile f(config);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(QByteArrayLiteral("# i3 config file (v4)\nfont fixed\n") + (bar ? "bar {\n}\n" : "")) > 0;
    };
    ASSERT_TRUE(writeConfig(true));
    TrayWatch trays;
    Program wm(i3, {QStringLiteral("-c"), config});
    ASSERT_TRUE(QTest::qWaitFor([&] { return trays.available(); }, kWaitLimitMs)) << wm.err.toStdString();
    Program host(QStringLiteral(VELK_WIDGETS_PROGRAM), {});
    // The app starts a host of its own when none answers yet.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return busNameOwned(QStringLiteral("com.harrowcrest.velk.WidgetHost")); }, kWaitLimitMs))
        << host.err.toStdString();
    Program app(QStringLiteral(VELK_APP_PROGRAM), {QStringLiteral("--login-item")});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<I3Window> bars = i3WindowsOf(QStringLiteral("i3bar"));
            return !bars.isEmpty() && dockedIn(bars.first().window, "velk") &&
                   dockedIn(bars.first().window, "velk-widgets");
        },
        kWaitLimitMs))
        << app.err.toStdString();

    for (int restart = 1; restart <= 2; ++restart) {
        ASSERT_FALSE(i3Message({QStringLiteral("restart")}).isEmpty());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return app.says(QStringLiteral("a system tray is here"), restart); }, kWaitLimitMs))
            << app.err.toStdString();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return host.says(QStringLiteral("a system tray is here"), restart); }, kWaitLimitMs))
            << host.err.toStdString();
    }
    EXPECT_FALSE(app.says(QStringLiteral("the window stays"))) << app.err.toStdString();
    EXPECT_TRUE(i3WindowsOf(QStringLiteral("velk")).isEmpty());

    // No bar after the restart: once the wait is over the window is there, tiled (i3 has no
    // minimised state) and with the focus left where it was.
    ASSERT_TRUE(writeConfig(false));
    ASSERT_FALSE(i3Message({QStringLiteral("restart")}).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return i3WindowsOf(QStringLiteral("velk")).size() == 1; }, kWaitLimitMs))
        << app.err.toStdString();
    EXPECT_FALSE(i3WindowsOf(QStringLiteral("velk")).first().focused);
    // The bar back: the window, untouched, goes back into its tray.
    ASSERT_TRUE(writeConfig(true));
    ASSERT_FALSE(i3Message({QStringLiteral("restart")}).isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.says(QStringLiteral("a system tray is here"), 3); }, kWaitLimitMs))
        << app.err.toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return i3WindowsOf(QStringLiteral("velk")).isEmpty(); }, kWaitLimitMs));
    EXPECT_FALSE(app.ended());
}
