// The service hub: everything started once, the mail switch, the live-refresh timer, the
// reload notification and the calendar sync with and without access.
#include "app/services/AppServices.h"
#include "app/services/LocationService.h"
#include "app/services/MailPoller.h"
#include "app/services/MusicListener.h"
#include "app/services/PeripheralBatteryPoller.h"
#include "app/services/UsageTracker.h"
#include "app/services/backends/media/FakeMprisPlayer.h"
#include "platform/calendar/CalendarAccess.h"
#include "platform/core/Defaults.h"
#include "platform/core/DistributedNotifications.h"
#include "platform/timeline/WidgetCenter.h"
#include "shared/data/activity/ExtrasStore.h"
#include "shared/data/media/MediaBridge.h"
#include "support/WaitLimit.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace velk;

namespace {

const QStringList kReminderKinds{"velk.reminders.checklist", "velk.reminders.nextUp", "velk.reminders.single",
                                 "velk.reminders.today"};
const QStringList kCalendarKinds{"velk.calendar.bigDate", "velk.calendar.monthGrid", "velk.calendar.dayEvents",
                                 "velk.calendar.agenda"};

struct NoActivity final : DesktopActivity {
    std::optional<QString> frontmostApplicationName() override { return std::nullopt; }
    double idleSeconds() override { return 0; }
};

class AppServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MediaBridge::setMailEnabled(false);
        Defaults::standard().remove(AppServices::kPollSecondsKey);
        CalendarAccess::setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::notDetermined);
        CalendarAccess::setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::notDetermined);
    }

    AppServices::Collectors collectors() { return {&usage, &music, &mail, &batteries, &location}; }

public:
    QTemporaryDir dir;
    UsageTracker usage{std::make_unique<NoActivity>()};
    MusicListener music{new MusicPlayer()};
    MailPoller mail{MaildirInbox(dir.path() + "/Maildir")};
    PeripheralBatteryPoller batteries{qEnvironmentVariable("VELK_BINARY_DIR") +
                                      "/src/tools/btprofiler/velk-btprofiler"};
    LocationService location{PositionSource::replaying("/nonexistent.nmea")};
    timeline::WidgetCenterRecorder reloads;
};

} // namespace

TEST_F(AppServicesTest, StartsEveryCollectorOnce)
{
    AppServices hub(collectors());
    bool polled = false;
    QObject::connect(&batteries, &PeripheralBatteryPoller::polled, [&] { polled = true; });
    hub.start();
    hub.start();
    EXPECT_TRUE(hub.isStarted());
    EXPECT_TRUE(usage.isStarted());
    EXPECT_TRUE(music.isStarted());
    EXPECT_FALSE(mail.isRunning()); // mail is off unless switched on
    EXPECT_TRUE(batteries.isStarted());
    EXPECT_EQ(hub.observerCount(), 2);
    EXPECT_EQ(hub.statsIntervalMs(), 60000);
    // The real helper runs without BlueZ on the test's system: an empty list is stored.
    ASSERT_TRUE(QTest::qWaitFor([&] { return polled; }, test::kWaitLimitMs));
    EXPECT_EQ(Defaults::shared().data(PeripheralBatteryPoller::kKey), QByteArray("[]"));
}

TEST_F(AppServicesTest, MailStartsWhenSwitchedOn)
{
    MediaBridge::setMailEnabled(true);
    AppServices hub(collectors());
    hub.start();
    EXPECT_TRUE(mail.isRunning());
    EXPECT_EQ(mail.status(), mail.waitingText());
}

TEST_F(AppServicesTest, TheLiveRefreshIntervalIsASetting)
{
    AppServices hub(collectors());
    for (const auto& [value, interval] : std::vector<std::pair<qint64, int>>{{5, 5000}, {0, 60000}, {-3, 60000}}) {
        Defaults::standard().setInteger(AppServices::kPollSecondsKey, value);
        hub.restartStatsTimer();
        EXPECT_EQ(hub.statsIntervalMs(), interval) << value;
    }
    Defaults::standard().setString(AppServices::kPollSecondsKey, "soon");
    hub.restartStatsTimer();
    EXPECT_EQ(hub.statsIntervalMs(), 60000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(hub.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

TEST_F(AppServicesTest, TheReloadNotificationReloadsEveryWidget)
{
    AppServices hub(collectors());
    hub.start();
    DistributedNotifications().post(kReloadWidgetsNotification);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const auto& r : reloads.reloads())
                if (r.all) return true;
            return false;
        },
        test::kWaitLimitMs));
}

TEST_F(AppServicesTest, SyncFollowsTheAccessGiven)
{
    AppServices hub(collectors());
    int syncs = 0;
    QObject::connect(&hub, &AppServices::eventDataSynced, [&] { ++syncs; });

    hub.syncEventData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs == 1; }, test::kWaitLimitMs));
    EXPECT_TRUE(reloads.kinds().isEmpty());
    EXPECT_FALSE(hub.remindersConnected());

    CalendarAccess::setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::fullAccess);
    hub.syncEventData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs == 2; }, test::kWaitLimitMs));
    EXPECT_EQ(reloads.kinds(), kReminderKinds);
    EXPECT_TRUE(hub.remindersConnected());
    EXPECT_FALSE(hub.calendarConnected());

    reloads.clear();
    hub.connectCalendar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hub.calendarConnected(); }, test::kWaitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs == 3; }, test::kWaitLimitMs));
    EXPECT_EQ(reloads.kinds(), kReminderKinds + kCalendarKinds);
    EXPECT_TRUE(hub.calendarConnected());
}

TEST_F(AppServicesTest, TheMediaKindsWaitForThePlayersAnswer)
{
    // A player that answers late: the tick's media reload must show its answer, not the one
    // stored at the tick before.
    test::FakeMprisPlayer player(QStringLiteral("velk.tick"));
    player.setState(QStringLiteral("Playing"));
    player.setMetadata(test::trackMetadata(QStringLiteral("Slow Song"), QStringLiteral("Band"), 200'000'000));
    MusicListener patient{new MusicPlayer(QDBusConnection::sessionBus(), nullptr, 60000)};
    AppServices hub({&usage, &patient, &mail, &batteries, &location});
    patient.syncFromMusic();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !patient.isSyncing(); }, test::kWaitLimitMs));
    ASSERT_TRUE(MediaBridge::nowPlaying());

    player.freeze();
    reloads.clear();
    Defaults::standard().setInteger(AppServices::kPollSecondsKey, 1);
    hub.restartStatsTimer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.kinds().contains("velk.system.network"); }, test::kWaitLimitMs));
    // The player has not answered yet: nothing of the media is reloaded.
    EXPECT_EQ(reloads.kinds().mid(0, 2), (QStringList{"velk.system.monitor", "velk.system.network"}));
    EXPECT_FALSE(reloads.kinds().contains("velk.nowplaying"));
    const QString stored = MediaBridge::nowPlaying()->title;

    player.setMetadata(test::trackMetadata(QStringLiteral("Next Song"), QStringLiteral("Band"), 200'000'000), false);
    player.thaw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.kinds().contains("velk.remote"); }, test::kWaitLimitMs));
    EXPECT_EQ(MediaBridge::nowPlaying()->title, QStringLiteral("Next Song"));
    EXPECT_EQ(stored, QStringLiteral("Slow Song"));
    const QStringList kinds = reloads.kinds();
    EXPECT_LT(kinds.indexOf("velk.nowplaying"), kinds.indexOf("velk.remote"));

    // Nothing changed at the player: the listener reloads nothing itself, the tick still does
    // once the answer is in.
    player.freeze();
    ASSERT_TRUE(QTest::qWaitFor([&] { return patient.isSyncing(); }, test::kWaitLimitMs));
    reloads.clear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.kinds().contains("velk.system.network"); }, test::kWaitLimitMs));
    EXPECT_FALSE(reloads.kinds().contains("velk.nowplaying"));
    player.thaw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloads.kinds().contains("velk.remote"); }, test::kWaitLimitMs));
    EXPECT_EQ(MediaBridge::nowPlaying()->title, QStringLiteral("Next Song"));
    Defaults::standard().remove(AppServices::kPollSecondsKey);
}

TEST_F(AppServicesTest, ConnectAsksAndRecordsTheAnswer)
{
    AppServices hub(collectors());
    std::vector<std::pair<CalendarEntityType, std::function<void(bool)>>> asked;
    hub.setAccessPrompt([&](CalendarEntityType type, std::function<void(bool)> answer) {
        asked.emplace_back(type, std::move(answer));
    });
    int syncs = 0;
    QObject::connect(&hub, &AppServices::eventDataSynced, [&] { ++syncs; });

    hub.connectReminders();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 1; }, test::kWaitLimitMs));
    // Asked, not yet answered: nothing recorded, nothing connected.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked[0].first, CalendarEntityType::reminder);
    EXPECT_EQ(CalendarAccess::status(CalendarEntityType::reminder), CalendarAuthorizationStatus::notDetermined);
    EXPECT_FALSE(hub.remindersConnected());

    asked[0].second(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs == 1; }, test::kWaitLimitMs));
    EXPECT_EQ(Defaults::shared().integer(CalendarAccess::key(CalendarEntityType::reminder)), 2);
    EXPECT_FALSE(hub.remindersConnected());

    hub.connectCalendar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked.size() == 2; }, test::kWaitLimitMs));
    EXPECT_EQ(asked[1].first, CalendarEntityType::event);
    asked[1].second(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return syncs == 2; }, test::kWaitLimitMs));
    EXPECT_EQ(CalendarAccess::status(CalendarEntityType::event), CalendarAuthorizationStatus::fullAccess);
    EXPECT_TRUE(hub.calendarConnected());
    EXPECT_FALSE(hub.remindersConnected());
}
