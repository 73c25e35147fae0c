// How the app is left and found again on a desktop without a tray (offscreen and under Xvfb
// there is none): closing the last window quits, Ctrl+Q quits from every window, a login-item
// start shows the window minimised, and the main window keeps its size and place across a
// close and a restart.
#include "app/screens/AppLinks.h"
#include "app/screens/MainWindow.h"
#include "app/screens/SettingsView.h"
#include "app/screens/VelkApp.h"
#include "app/screens/WindowPlace.h"
#include "platform/core/Defaults.h"
#include "support/WaitLimit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace velk;
using namespace velk::app;

namespace {

// An app whose quitting is counted instead of ending the test.
struct App {
    AppLinks links;
    VelkApp app{&links};
    int quits = 0;
    App()
    {
        app.setQuitAction([this] { ++quits; });
    }
};

void activate(QWidget* window)
{
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

} // namespace

TEST(Lifecycle, WithoutATrayTheAppCanAlwaysBeLeft)
{
    Defaults::standard().remove(WindowPlace::kMainWindowKey);
    const struct {
        const char* name;
        bool loginItem;
        std::function<void(VelkApp&)> leave;
        int quits;
    } cases[] = {
        {"closing the window", false, [](VelkApp& a) { a.mainWindow()->close(); }, 1},
        {"Ctrl+Q in the window", false,
         [](VelkApp& a) {
             activate(a.mainWindow());
             QTest::keyClick(a.mainWindow(), Qt::Key_Q, Qt::ControlModifier);
         },
         1},
        {"Quit VELK in the sidebar", false,
         [](VelkApp& a) { a.mainWindow()->findChild<QAbstractButton*>(QStringLiteral("quit"))->click(); }, 1},
        {"Ctrl+Q in Settings", false,
         [](VelkApp& a) {
             a.openSettings();
             activate(a.settingsWindow());
             QTest::keyClick(a.settingsWindow(), Qt::Key_Q, Qt::ControlModifier);
         },
         1},
        // The main window closed while Settings is open: Settings is still a way back.
        {"closing the window under Settings", false,
         [](VelkApp& a) {
             a.openSettings();
             a.mainWindow()->close();
         },
         0},
        {"closing both", false,
         [](VelkApp& a) {
             a.openSettings();
             a.mainWindow()->close();
             a.settingsWindow()->close();
         },
         1},
        {"a login-item start, window closed", true, [](VelkApp& a) { a.mainWindow()->close(); }, 1},
    };
    for (const auto& c : cases) {
        App a;
        a.app.start({.loginItem = c.loginItem, .urls = {}});
        ASSERT_FALSE(a.app.hasTray());
        // A login-item start with no tray shows the window, out of the way, once it has waited
        // a moment for a tray to come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return a.app.mainWindow() != nullptr; }, test::kWaitLimitMs)) << c.name;
        EXPECT_EQ(a.app.mainWindow()->isMinimized(), c.loginItem) << c.name;
        EXPECT_TRUE(a.app.mainWindow()->isVisible()) << c.name;
        c.leave(a.app);
        if (c.quits > 0) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return a.quits == c.quits; }, test::kWaitLimitMs)) << c.name;
        }
        // Whatever was queued has run: no quit beyond the expected ones.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(a.quits, c.quits) << c.name;
    }
    Defaults::standard().remove(WindowPlace::kMainWindowKey);
}

TEST(Lifecycle, TheMainWindowComesBackWhereItWasLeft)
{
    // Two screens side by side (the test's offscreen configuration): "left" and "right".
    QScreen* right = nullptr;
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == QLatin1String("right")) right = s;
    ASSERT_TRUE(right) << "the two-screen configuration is not in use";
    Defaults::standard().remove(WindowPlace::kMainWindowKey);

    auto a = std::make_unique<App>();
    a->app.openMain();
    QPointer<MainWindow> window = a->app.mainWindow();
    // Nothing kept yet: the default size.
    EXPECT_EQ(window->size(), QSize(1144, 720));

    // Left on the right-hand screen, larger than the default.
    const QRect area = right->availableGeometry();
    const QPoint pos = area.topLeft() + QPoint(37, 23);
    const QSize size(1300, 820);
    window->setGeometry(QRect(pos, size));
    ASSERT_EQ(window->screen(), right);
    const auto expectPlace = [&](const char* when) {
        MainWindow* w = a->app.mainWindow();
        EXPECT_EQ(w->pos(), pos) << when;
        EXPECT_EQ(w->size(), size) << when;
        EXPECT_EQ(w->screen(), right) << when;
    };

    // A rebuild: closed (and let go), opened again.
    window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window; }, test::kWaitLimitMs));
    a->app.openMain();
    expectPlace("rebuilt");

    // A restart: the app quits with its window open and starts again. (The close above quit
    // too, there being no tray; the recorder kept the app.)
    a->app.quit();
    EXPECT_EQ(a->quits, 2);
    a = std::make_unique<App>();
    a->app.openMain();
    expectPlace("restarted");

    // Kept larger than its screen now is (a resolution changed): whole on the screen.
    WindowPlace large = *WindowPlace::kept();
    large.size = QSize(4000, 3000);
    large.keep();
    a = std::make_unique<App>();
    a->app.openMain();
    EXPECT_TRUE(area.contains(a->app.mainWindow()->frameGeometry()))
        << QDebug::toString(a->app.mainWindow()->frameGeometry()).toStdString();

    // The screen it was on is gone: the default size, wherever the window system puts it.
    WindowPlace gone = large;
    gone.screen = QStringLiteral("a screen no longer attached");
    gone.keep();
    a = std::make_unique<App>();
    a->app.openMain();
    EXPECT_EQ(a->app.mainWindow()->size(), QSize(1144, 720));
    a.reset();

    // Kept text that is no place at all is not used.
    Defaults::standard().setString(WindowPlace::kMainWindowKey, QStringLiteral("{\"width\": -4"));
    EXPECT_FALSE(WindowPlace::kept());
    Defaults::standard().remove(WindowPlace::kMainWindowKey);
}
