// The focused application and idle time on a real Wayland compositor: a headless sway
// (scripts/wayland-session runs this binary inside one), two plain Wayland windows of our own
// and swaymsg to move the focus. XWayland is running too, so the X11 road is there and would
// see neither window: what the test sees comes from the Wayland protocols.
#include "app/services/UsageTracker.h"
#include "app/services/backends/desktop/DesktopActivity.h"
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "shared/data/activity/UsageLog.h"
#include "support/WaitLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <vector>

// Xlib's macros break Qt headers read after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using velk::DesktopActivity;

namespace {

class SwaySession : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") || qEnvironmentVariableIsEmpty("SWAYSOCK"))
            GTEST_SKIP() << "needs a sway session (run through scripts/wayland-session)";
        swaymsg_ = QStandardPaths::findExecutable("swaymsg");
        ASSERT_FALSE(swaymsg_.isEmpty());
    }
    void TearDown() override
    {
        for (auto& w : windows_) {
            w->terminate();
            w->waitForFinished(5000);
        }
        if (x11_) XCloseDisplay(x11_);
        x11_ = nullptr;
    }

    // A window with this app id, once sway has mapped it.
    void openWindow(const QString& appId)
    {
        auto& w = windows_.emplace_back(std::make_unique<QProcess>());
        w->setProcessChannelMode(QProcess::ForwardedChannels);
        w->start(QStringLiteral(VELK_WAYLAND_WINDOW), {appId});
        ASSERT_TRUE(w->waitForStarted());
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree().contains("\"app_id\": \"" + appId.toUtf8() + "\""); },
                                    velk::test::kWaitLimitMs))
            << appId.toStdString();
    }
    // An X11 window of this class on XWayland, once sway has mapped it.
    void openX11Window(const char* instance, const char* windowClass)
    {
        if (!x11_) x11_ = XOpenDisplay(nullptr);
        ASSERT_NE(x11_, nullptr) << "no XWayland display";
        const Window w = XCreateSimpleWindow(x11_, DefaultRootWindow(x11_), 0, 0, 64, 64, 0, 0, 0);
        XClassHint hint{const_cast<char*>(instance), const_cast<char*>(windowClass)};
        XSetClassHint(x11_, w, &hint);
        XMapWindow(x11_, w);
        XFlush(x11_);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tree().contains(QByteArray("\"class\": \"") + windowClass + "\""); },
                                    velk::test::kWaitLimitMs))
            << windowClass;
    }
    bool sway(const QString& command)
    {
        QProcess p;
        p.start(swaymsg_, {command});
        return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    // sway's process, from its socket's name (sway-ipc.UID.PID.sock).
    pid_t swayPid() const
    {
        const QStringList parts = QFileInfo(qEnvironmentVariable("SWAYSOCK")).fileName().split('.');
        return parts.size() >= 4 ? pid_t(parts.at(parts.size() - 2).toInt()) : 0;
    }
    QByteArray tree()
    {
        QProcess p;
        p.start(swaymsg_, {"-t", "get_tree"});
        p.waitForFinished();
        return p.readAllStandardOutput();
    }

    QString swaymsg_;
    Display* x11_ = nullptr;
    std::vector<std::unique_ptr<QProcess>> windows_;
};

} // namespace

TEST_F(SwaySession, TheFocusedWindowNamesTheApplication)
{
    QFile entry(qEnvironmentVariable("XDG_DATA_HOME") + "/applications/org.example.Notepad.desktop");
    QDir().mkpath(QFileInfo(entry).path());
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Notepad\nExec=notepad\n");
    entry.close();

    const std::unique_ptr<DesktopActivity> activity = DesktopActivity::system();
    openWindow("org.example.Notepad");
    openWindow("org.example.Calculator");

    ASSERT_TRUE(sway("[app_id=\"org.example.Notepad\"] focus"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return activity->frontmostApplicationName() == u"Notepad"; }, velk::test::kWaitLimitMs))
        << activity->frontmostApplicationName().value_or("(none)").toStdString();
    ASSERT_TRUE(sway("[app_id=\"org.example.Calculator\"] focus"));
    // No desktop file: the app id itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity->frontmostApplicationName() == u"org.example.Calculator"; },
                                velk::test::kWaitLimitMs));
    // An XWayland window is one of the compositor's too, known by its WM_CLASS.
    openX11Window("xterm", "XTerm");
    ASSERT_TRUE(sway("[class=\"XTerm\"] focus"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return activity->frontmostApplicationName() == u"XTerm"; }, velk::test::kWaitLimitMs))
        << activity->frontmostApplicationName().value_or("(none)").toStdString();

    // All gone: nothing has the focus.
    TearDown();
    windows_.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity->frontmostApplicationName() == std::nullopt; },
                                velk::test::kWaitLimitMs));
}

TEST_F(SwaySession, TheTrackerCreditsTheFocusedWindow)
{
    velk::Defaults::shared().remove(velk::UsageLog::kKey);
    std::unique_ptr<DesktopActivity> activity = DesktopActivity::system();
    DesktopActivity* seen = activity.get(); // the tracker's from here on
    velk::UsageTracker tracker(std::move(activity));
    openWindow("org.example.Editor");
    openWindow("org.example.Viewer");

    velk::ClockPin pin(velk::Date::fromUnix(1796904000)); // 2026-12-10 12:00 UTC
    ASSERT_TRUE(sway("[app_id=\"org.example.Editor\"] focus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->frontmostApplicationName() == u"org.example.Editor"; },
                                velk::test::kWaitLimitMs));
    tracker.sample();
    velk::Clock::pin(velk::Date::fromUnix(1796904000 + 20));
    ASSERT_TRUE(sway("[app_id=\"org.example.Viewer\"] focus"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen->frontmostApplicationName() == u"org.example.Viewer"; },
                                velk::test::kWaitLimitMs));
    tracker.sample();

    const auto day = velk::UsageLog::load().days.value("2026-12-10");
    EXPECT_EQ(day.value("org.example.Editor"), 30);
    EXPECT_EQ(day.value("org.example.Viewer"), 20);
}

TEST_F(SwaySession, NoInputForAWhileIsIdleTime)
{
    const std::unique_ptr<DesktopActivity> activity = DesktopActivity::system();
    // The headless session has no input devices: from now on nobody types.
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity->idleSeconds() >= 1.0; }, velk::test::kWaitLimitMs));
    const double idle = activity->idleSeconds();
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity->idleSeconds() >= idle + 1.0; }, velk::test::kWaitLimitMs));
    EXPECT_LT(activity->idleSeconds(), 600.0);

    // The pointer moves: idle no more.
    ASSERT_TRUE(sway("seat - cursor move 10 10"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity->idleSeconds() < 1.0; }, velk::test::kWaitLimitMs));
}

// sway stopped as screen time starts (a login on a busy machine): it took the connection, so it
// is the session's compositor. Nothing is credited while it says nothing; once it answers, its
// windows are seen, not only XWayland's.
TEST_F(SwaySession, ACompositorSlowAtTheStartIsTheSourceOnceItAnswers)
{
    openWindow("org.example.Late");
    const pid_t compositor = swayPid();
    ASSERT_GT(compositor, 0) << qPrintable(qEnvironmentVariable("SWAYSOCK"));
    ASSERT_EQ(::kill(compositor, SIGSTOP), 0);
    auto resume = qScopeGuard([compositor] { ::kill(compositor, SIGCONT); });
    const std::unique_ptr<DesktopActivity> activity = DesktopActivity::system();
    EXPECT_EQ(activity->frontmostApplicationName(), std::nullopt);
    EXPECT_EQ(activity->idleSeconds(), 0);
    resume.dismiss();
    ASSERT_EQ(::kill(compositor, SIGCONT), 0);
    openWindow("org.example.Other");
    ASSERT_TRUE(sway("[app_id=\"org.example.Late\"] focus"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activity->frontmostApplicationName() == u"org.example.Late"; },
                                velk::test::kWaitLimitMs))
        << activity->frontmostApplicationName().value_or("(none)").toStdString();
}
