#include "app/screens/AppLinks.h"
#include "app/screens/GalleryView.h"
#include "app/screens/MainWindow.h"
#include "app/screens/SettingsView.h"
#include "app/screens/VelkApp.h"
#include "app/screens/WidgetCard.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "support/UtcDate.h"
#include "support/WaitLimit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QJsonObject>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

using namespace velk;
using namespace velk::app;

TEST(VelkApp, ReadsLoginItemAndLinksFromTheArguments)
{
    const auto launch = VelkApp::parseArguments(
        {QStringLiteral("velk"), QStringLiteral("--login-item"), QStringLiteral("velkwidgets://open/reminders")});
    EXPECT_TRUE(launch.loginItem);
    ASSERT_EQ(launch.urls.size(), 1);
    EXPECT_EQ(launch.urls[0].host(), QStringLiteral("open"));
    EXPECT_FALSE(VelkApp::parseArguments({QStringLiteral("velk")}).loginItem);
    EXPECT_TRUE(VelkApp::parseArguments({QStringLiteral("velk"), QStringLiteral("--gapplication-service")}).service);
}

TEST(VelkApp, AnswersHelpAndVersionAndRefusesWhatItDoesNotKnow)
{
    struct Case {
        QStringList args;
        std::optional<int> exitStatus;
        const char* message; // what it begins with
    };
    const Case cases[] = {
        {{"velk", "--help"}, 0, "Usage: velk "},
        {{"velk", "-h"}, 0, "Usage: velk "},
        {{"velk", "--version"}, 0, "velk "},
        {{"velk", "--no-such-option", "--help"}, 0, "Usage: velk "},
        {{"velk", "--no-such-option"}, 2, "Unknown option 'no-such-option'"},
        {{"velk", "--login-item=yes"}, 2, ""},
        {{"velk", "reminders"}, 2, "\"reminders\" is not a link"},
        // What was typed comes back with its control characters escaped.
        {{"velk", "reminders\x1b[2J"}, 2, "\"reminders\\x1b[2J\" is not a link"},
        {{"velk", "--no\x07"}, 2, "Unknown option 'no\\x07'"},
        {{"velk", "velkwidgets://open/calendar"}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const VelkApp::Launch launch = VelkApp::parseArguments(c.args);
        EXPECT_EQ(launch.exitStatus, c.exitStatus) << c.args.join(u' ').toStdString();
        if (*c.message) {
            EXPECT_TRUE(launch.message.startsWith(QString::fromUtf8(c.message))) << launch.message.toStdString();
        }
    }
    // The help names every option the parser reads.
    for (const char* option : {"--login-item", "--gapplication-service", "--help", "--version"})
        EXPECT_TRUE(VelkApp::helpText().contains(QString::fromUtf8(option))) << option;
}

TEST(VelkApp, AStartByTheBusShowsNoWindowUntilOneIsAskedFor)
{
    AppLinks links;
    VelkApp app(&links);
    ASSERT_TRUE(app.claimInstance());
    // Offscreen there is no tray: a login item would keep its window, a service start does not.
    app.start({.service = true, .urls = {}});
    EXPECT_FALSE(app.mainWindow());
    // A transport command carried for a tile opens nothing either.
    QDBusMessage action =
        QDBusMessage::createMethodCall(VelkApp::kBusName, VelkApp::kObjectPath,
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    action << QStringLiteral("media") << QVariantList{QStringLiteral("next")} << QVariantMap();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(action);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_FALSE(app.mainWindow());
    // The user asks: the window opens.
    ASSERT_TRUE(VelkApp::forwardToRunningInstance({}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.mainWindow() && app.mainWindow()->isVisible(); }, test::kWaitLimitMs));
}

// What the first paint must not wait behind (the collectors and their helper programs) starts
// once the launch's window has been painted, and at once when the launch paints no window.
TEST(VelkApp, TheLaunchIsDoneOnceItsWindowHasBeenPainted)
{
    struct Case {
        const char* name;
        VelkApp::Launch launch;
        bool painted; // the window was painted by then
    };
    const Case cases[] = {
        {"a plain start", {.loginItem = false, .urls = {}}, true},
        // Offscreen there is no tray: the window starts minimised, never painted.
        {"a login start", {.loginItem = true, .urls = {}}, false},
        {"a start by the bus", {.service = true, .urls = {}}, false},
    };
    for (const Case& c : cases) {
        AppLinks links;
        VelkApp app(&links);
        struct Paints : QObject {
            int seen = 0;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) ++seen;
                return false;
            }
        } paints;
        int launched = 0;
        std::optional<int> paintsAtLaunch;
        QObject::connect(&app, &VelkApp::launched, [&] {
            ++launched;
            paintsAtLaunch = paints.seen;
        });
        app.start(c.launch);
        // Shown by start(), painted only once the event loop runs.
        if (app.mainWindow()) app.mainWindow()->installEventFilter(&paints);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launched > 0; }, test::kWaitLimitMs)) << c.name;
        EXPECT_EQ(launched, 1) << c.name;
        EXPECT_EQ(*paintsAtLaunch > 0, c.painted) << c.name;
    }
}

TEST(VelkApp, OneInstancePerSessionAndLinksGoToIt)
{
    AppLinks links;
    VelkApp first(&links);
    ASSERT_TRUE(first.claimInstance());
    // Another process cannot take the name while this one holds it.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
    ASSERT_TRUE(other.isConnected());
    EXPECT_FALSE(other.registerService(VelkApp::kBusName));

    VelkApp::Launch launch;
    launch.urls << QUrl(QStringLiteral("velkwidgets://notes"));
    ASSERT_TRUE(VelkApp::forwardToRunningInstance(launch));
    // Answered first, carried out from the event loop after.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return first.mainWindow() && first.mainWindow()->isVisible(); }, test::kWaitLimitMs));
    EXPECT_EQ(first.mainWindow()->selection(), SidebarItem::of(CatalogWidget::Category::notes));

    // A plain second start brings the same window forward rather than making another.
    MainWindow* window = first.mainWindow();
    window->hide();
    ASSERT_TRUE(VelkApp::forwardToRunningInstance({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, test::kWaitLimitMs));
    EXPECT_EQ(first.mainWindow(), window);
}

TEST(VelkApp, ASecondStartNeverRunsBesideAHolderThatDoesNotAnswer)
{
    QDBusConnection::sessionBus().unregisterService(VelkApp::kBusName);
    // The name held by a connection that serves nothing: every hand-over fails.
    QDBusConnection holder = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("holder"));
    ASSERT_TRUE(holder.isConnected());
    ASSERT_TRUE(holder.registerService(VelkApp::kBusName));
    {
        AppLinks links;
        VelkApp second(&links);
        EXPECT_EQ(second.claimOrHandOver({}, 300), VelkApp::Instance::noAnswer);
        EXPECT_FALSE(second.mainWindow());
    }
    // Once the holder is gone the name is free, and the next start claims it.
    holder.unregisterService(VelkApp::kBusName);
    QDBusConnection::disconnectFromBus(QStringLiteral("holder"));
    AppLinks links;
    VelkApp next(&links);
    EXPECT_EQ(next.claimOrHandOver({}, 300), VelkApp::Instance::claimed);
    QDBusConnection::sessionBus().unregisterService(VelkApp::kBusName);
}

TEST(VelkApp, EveryWayBackRestoresAMinimisedWindow)
{
    AppLinks links;
    VelkApp app(&links);
    ASSERT_TRUE(app.claimInstance());
    app.start({.loginItem = false, .urls = {}});
    MainWindow* window = app.mainWindow();
    ASSERT_TRUE(window);

    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Open VELK", [&] { app.trayMenu()->actions()[0]->trigger(); }},
        {"a second start", [] { ASSERT_TRUE(VelkApp::forwardToRunningInstance({})); }},
        {"a link",
         [] {
             VelkApp::Launch launch;
             launch.urls << QUrl(QStringLiteral("velkwidgets://open/nowhere"));
             ASSERT_TRUE(VelkApp::forwardToRunningInstance(launch));
         }},
    };
    for (const auto& [name, way] : ways) {
        window->showMinimized();
        ASSERT_TRUE(window->isMinimized());
        way();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->isMinimized() && window->isVisible(); }, test::kWaitLimitMs))
            << name;
        EXPECT_EQ(app.mainWindow(), window) << name;
    }
    QDBusConnection::sessionBus().unregisterService(VelkApp::kBusName);
}

TEST(VelkApp, SettingsOpensAnewCentredOnTheMainWindowWithOneTitle)
{
    Defaults::shared().remove(SettingsView::kWaterGoal);
    AppLinks links;
    VelkApp app(&links);
    app.openMain();
    MainWindow* main = app.mainWindow();
    const QRect area = main->screen()->availableGeometry();
    // Smaller than the test's screen, so that the centred form fits whole.
    main->setMinimumSize(0, 0);
    main->setGeometry(QRect(area.topLeft() + QPoint(60, 40), QSize(500, 400)));
    app.openSettings();
    SettingsView* settings = app.settingsWindow();
    ASSERT_TRUE(settings && settings->isVisible());
    EXPECT_EQ(settings->waterGoal()->currentText(), QStringLiteral("8 glasses"));
    // Centred across the main window (to within the frames' few pixels), and whole on its screen.
    EXPECT_NEAR(settings->frameGeometry().center().x(), main->frameGeometry().center().x(), 4);
    EXPECT_TRUE(area.contains(settings->frameGeometry()))
        << QDebug::toString(settings->frameGeometry()).toStdString() << " in " << QDebug::toString(area).toStdString();
    // The window system appends the app's display name to a title that does not end with it.
    const QString title = settings->windowTitle();
    const QString shown = title.endsWith(QStringLiteral("VELK")) ? title : title + QStringLiteral(" \u2014 VELK");
    EXPECT_EQ(shown.count(QStringLiteral("VELK")), 1) << shown.toStdString();

    // Changed elsewhere while the form is closed: shown when it opens again.
    settings->close();
    Defaults::shared().setInteger(SettingsView::kWaterGoal, 12);
    app.openSettings();
    ASSERT_TRUE(app.settingsWindow()->isVisible());
    EXPECT_EQ(app.settingsWindow()->waterGoal()->currentText(), QStringLiteral("12 glasses"));
    Defaults::shared().remove(SettingsView::kWaterGoal);
}

TEST(VelkApp, AClosedWindowIsLetGoAndOpensAnew)
{
    const ClockPin pin(test::utc("2026-03-14T09:26:53"));
    AppLinks links;
    VelkApp app(&links);
    app.openMain();
    app.openSettings();
    QPointer<MainWindow> window = app.mainWindow();
    QPointer<GalleryView> gallery = window->gallery();
    ASSERT_TRUE(gallery);
    ASSERT_FALSE(gallery->visibleCards().empty());
    WidgetCard* first = gallery->visibleCards().front()->card();
    const QJsonObject tree = first->inspectTree();
    const QImage picture = first->picture();
    // Hidden for a moment (as a minimise or a workspace switch may) is not closed.
    window->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window);

    window->show();
    window->close();
    app.settingsWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window && !gallery && !app.mainWindow() && !app.settingsWindow(); },
                                test::kWaitLimitMs));
    app.openMain();
    ASSERT_TRUE(app.mainWindow());
    EXPECT_TRUE(app.mainWindow()->isVisible());
    ASSERT_TRUE(app.mainWindow()->gallery());
    // The fonts let go with the window are found again: the same card draws the same.
    WidgetCard* again = app.mainWindow()->gallery()->visibleCards().front()->card();
    EXPECT_EQ(again->inspectTree(), tree);
    EXPECT_EQ(again->picture(), picture);
}

TEST(VelkApp, TrayMenuOffersOpenSettingsAndQuit)
{
    AppLinks links;
    VelkApp app(&links);
    app.start({.loginItem = true, .urls = {}});
    QStringList texts;
    for (QAction* a : app.trayMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(texts, (QStringList{"Open VELK", "Settings\u2026", "-", "Quit VELK"}));
    // Offscreen there is no tray, so even a login-item start keeps its window (once it has
    // waited a moment for a tray).
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.mainWindow() != nullptr; }, test::kWaitLimitMs));
    EXPECT_TRUE(app.mainWindow()->isVisible());
    app.trayMenu()->actions()[1]->trigger();
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("settings") && w->isVisible()) return true;
            return false;
        },
        test::kWaitLimitMs));
}

TEST(VelkApp, TrayShowsTheThemesTerminalSymbolElseTheMonogram)
{
    QTemporaryDir icons;
    const QString theme = icons.path() + QStringLiteral("/plain");
    QDir().mkpath(theme + QStringLiteral("/16x16/apps"));
    QFile index(theme + QStringLiteral("/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Plain\nDirectories=16x16/apps\n[16x16/apps]\nSize=16\nType=Fixed\n");
    index.close();
    QPixmap dot(16, 16);
    dot.fill(Qt::black);
    ASSERT_TRUE(dot.save(theme + QStringLiteral("/16x16/apps/utilities-terminal.png")));

    const QStringList paths = QIcon::themeSearchPaths();
    const QString name = QIcon::themeName();
    QIcon::setThemeSearchPaths({icons.path()});
    QIcon::setThemeName(QStringLiteral("plain"));
    EXPECT_EQ(trayIcon().name(), QStringLiteral("utilities-terminal"));
    // A theme without it: the monogram, never an empty icon.
    QFile::remove(theme + QStringLiteral("/16x16/apps/utilities-terminal.png"));
    QIcon::setThemeName(QStringLiteral("none"));
    EXPECT_TRUE(trayIcon().name().isEmpty());
    EXPECT_FALSE(trayIcon().isNull());
    QIcon::setThemeSearchPaths(paths);
    QIcon::setThemeName(name);
}
