// Day keys are machine text: the same key for the same day whatever the user's locale, and the
// values an earlier build kept under the locale's digits still count for their day.
#include "platform/core/Clock.h"
#include "platform/core/Defaults.h"
#include "platform/core/Locale.h"
#include "platform/core/TimeZone.h"
#include "shared/data/activity/ExtrasStore.h"
#include "shared/data/activity/ExtrasStoreActivity.h"
#include "shared/data/activity/UsageLog.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace velk;

namespace {

// Day keys follow the zone the process had when the first key was made.
class UtcZone : public ::testing::Environment {
public:
    void SetUp() override { TimeZone::setCurrent(TimeZone::utc()); }
    void TearDown() override { TimeZone::setCurrent(std::nullopt); }
};
const auto* const kZone = ::testing::AddGlobalTestEnvironment(new UtcZone);

} // namespace

TEST(DayKeys, TheSameDayUnderEveryLocaleAndUnderTheDigitsOfAnEarlierBuild)
{
    const struct {
        const char* locale;
        QString earlierDay; // the day as an earlier build keyed it under this locale
    } cases[] = {
        {"ar_EG", QStringLiteral("٢٠٢٦-١٢-١٢")},
        {"en_US", QStringLiteral("2026-12-12")},
    };
    const ClockPin pin{Date::fromQDateTime(QDateTime(QDate(2026, 12, 12), QTime(12, 0), Qt::UTC))};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        Defaults suite = Defaults::shared();
        for (const QString& key : suite.keys())
            suite.remove(key);
        const LocalePin locale{QString::fromLatin1(c.locale)};
        EXPECT_EQ(ExtrasStore::dayKey(Clock::now()), QStringLiteral("2026-12-12"));

        // Counters: the earlier value counts today, and the next tap moves it to today's key.
        const QString earlier = QStringLiteral("velk.counter.water.") + c.earlierDay;
        suite.setInteger(earlier, 2);
        EXPECT_EQ(ExtrasStore::counter(QStringLiteral("water"), 8).value, 2);
        ASSERT_TRUE(ExtrasStore::addToCounter(QStringLiteral("water"), 3).ok());
        EXPECT_EQ(ExtrasStore::counter(QStringLiteral("water"), 8).value, 5);
        EXPECT_EQ(suite.integer(QStringLiteral("velk.counter.water.2026-12-12")), 5);
        EXPECT_EQ(suite.keys().filter(QStringLiteral("velk.counter.")),
                  QStringList{QStringLiteral("velk.counter.water.2026-12-12")});

        // Habits: today's earlier check-in is today's; toggling takes it back.
        HabitItem read(QStringLiteral("Read"), {c.earlierDay});
        ASSERT_TRUE(ExtrasStore::write(std::vector<HabitItem>{read}, ExtrasStore::kHabitsKey).ok());
        ASSERT_EQ(ExtrasStore::habitWeek().size(), 1u);
        EXPECT_EQ(ExtrasStore::habitWeek()[0].done, 1);
        ASSERT_TRUE(ExtrasStore::toggleHabitToday(read.id).ok());
        EXPECT_EQ(ExtrasStore::habitWeek()[0].done, 0);
        ASSERT_TRUE(ExtrasStore::toggleHabitToday(read.id).ok());
        EXPECT_EQ(ExtrasStore::storedHabits()->at(0).checkins, std::set<QString>{QStringLiteral("2026-12-12")});

        // The usage log: the earlier day and today's key are one day.
        const QString log =
            QStringLiteral(R"({"days":{"%1":{"Mail":600},"2026-12-12":{"Mail":300,"Web":120}}})")
                .arg(c.earlierDay == QLatin1String("2026-12-12") ? QStringLiteral("2026-12-11") : c.earlierDay);
        suite.setData(UsageLog::kKey, log.toUtf8());
        const auto usage = UsageLog::snapshot(60);
        ASSERT_TRUE(usage);
        EXPECT_EQ(usage->totalMinutes, c.earlierDay == QLatin1String("2026-12-12") ? 7 : 17);
    }
}
