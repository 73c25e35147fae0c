// The repeat check counts the plain shapes of rule by the month or the weekday cycle; its
// answers must be the ones the day-by-day walk over the same years gives, for every start.
#include "platform/calendar/DayFilter.h"
#include "platform/calendar/RecurrenceCheck.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace velk;

namespace {

TEST(RecurrenceCheck, CountsByTheMonthAgreeWithTheWalkDayByDay)
{
    const char* const rules[] = {
        "FREQ=DAILY",
        "FREQ=DAILY;INTERVAL=3",
        "FREQ=DAILY;INTERVAL=7;BYDAY=TU",
        "FREQ=DAILY;INTERVAL=2;BYDAY=MO,WE,FR",
        "FREQ=DAILY;BYDAY=SA,SU;BYHOUR=9,18;BYSETPOS=2",
        "FREQ=DAILY;COUNT=10",
        "FREQ=DAILY;UNTIL=20250401T000000Z",
        "FREQ=DAILY;BYMONTH=12",
        "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=DAILY;BYDAY=1MO",
        "FREQ=WEEKLY",
        "FREQ=WEEKLY;BYDAY=MO,WE,FR",
        "FREQ=WEEKLY;BYDAY=MO,MO,TU",
        "FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU;BYSETPOS=-1",
        "FREQ=WEEKLY;BYHOUR=9,17;BYSETPOS=3",
        "FREQ=WEEKLY;BYMONTH=1;BYDAY=TH",
        "FREQ=WEEKLY;BYDAY=MO,TU;BYSETPOS=4",
        "FREQ=MONTHLY",
        "FREQ=MONTHLY;BYMONTHDAY=31",
        "FREQ=MONTHLY;BYMONTHDAY=1,15",
        "FREQ=MONTHLY;BYMONTHDAY=-1",
        "FREQ=MONTHLY;BYMONTHDAY=-31",
        "FREQ=MONTHLY;BYMONTH=2;BYMONTHDAY=30",
        "FREQ=MONTHLY;BYDAY=2TU",
        "FREQ=MONTHLY;BYDAY=-1FR",
        "FREQ=MONTHLY;BYDAY=5MO",
        "FREQ=MONTHLY;BYDAY=-5SU",
        "FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6",
        "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1",
        "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13",
        "FREQ=MONTHLY;BYDAY=SU;BYMONTHDAY=-7,-6,-5,-4,-3,-2,-1",
        "FREQ=MONTHLY;INTERVAL=5;BYDAY=-2SU",
        "FREQ=MONTHLY;INTERVAL=12;BYMONTHDAY=29",
        "FREQ=MONTHLY;INTERVAL=7;COUNT=3",
        "FREQ=YEARLY",
        "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=YEARLY;INTERVAL=4;BYMONTH=2;BYMONTHDAY=29",
        "FREQ=YEARLY;BYMONTH=2,4",
        "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU",
        "FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
        "FREQ=YEARLY;BYMONTH=6,7,8;BYMONTHDAY=-1;BYHOUR=8,20",
        "FREQ=YEARLY;BYDAY=MO",
        "FREQ=YEARLY;BYDAY=20MO",
        "FREQ=YEARLY;BYDAY=-1SU;BYSETPOS=1",
        "FREQ=YEARLY;BYYEARDAY=366",
        "FREQ=YEARLY;BYWEEKNO=53;BYDAY=MO",
        "FREQ=YEARLY;INTERVAL=3;UNTIL=20300101",
        "FREQ=HOURLY;INTERVAL=6",
    };
    // Weekdays, month ends, leap days, a century that is no leap year, the calendar's ends.
    const QDate starts[] = {
        {2025, 3, 7},   {2020, 2, 29}, {2024, 1, 31}, {2023, 12, 31}, {2025, 5, 31},
        {1999, 12, 31}, {2100, 2, 28}, {1, 1, 1},     {9999, 12, 31},
    };
    for (const char* text : rules) {
        const RecurrenceRule rule(text);
        ASSERT_TRUE(rule.readable()) << text;
        for (const QDate& start : starts) {
            SCOPED_TRACE(std::string(text) + " from " + start.toString(Qt::ISODate).toStdString());
            const RuleCheck counted = checkRule(rule.rule(), start);
            const RuleCheck walked = checkRuleDayByDay(rule.rule(), start);
            EXPECT_EQ(counted.problem.toStdString(), walked.problem.toStdString());
            EXPECT_EQ(counted.perYear, walked.perYear);
        }
    }
}

// Week numbers and days of the year are found directly, not by looking at every day: the days
// found must be the ones a look at every day keeps, the year's edges and leap years included.
TEST(RecurrenceCheck, DaysFoundDirectlyAreTheDaysEachLookKeeps)
{
    const char* const rules[] = {
        "FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH",
        "FREQ=YEARLY;BYWEEKNO=1,-1",
        "FREQ=YEARLY;BYWEEKNO=1;BYMONTH=12;BYDAY=SU;WKST=SU",
        "FREQ=YEARLY;BYWEEKNO=-53,20;WKST=WE",
        "FREQ=YEARLY;BYYEARDAY=1,-1,60,366",
        "FREQ=YEARLY;BYYEARDAY=-366;BYDAY=MO,TU",
        "FREQ=YEARLY;BYWEEKNO=10;BYYEARDAY=60,61,62,63,64,65,66",
    };
    for (const char* text : rules) {
        const RecurrenceRule rule(text);
        ASSERT_TRUE(rule.readable()) << text;
        const DayFilter filter(rule.rule(), QDate(2020, 1, 1));
        for (int year : {1, 1900, 2000, 2020, 2026, 2100, 9999}) {
            SCOPED_TRACE(std::string(text) + " in " + std::to_string(year));
            const QDate first(year, 1, 1), last(year, 12, 31);
            ASSERT_TRUE(filter.findsDirectly(first, last));
            std::vector<QDate> found, each;
            EXPECT_EQ(filter.collect(first, last, &found).days, filter.collect(first, last, nullptr).days);
            for (DayFields d(first);; d.next()) {
                if (filter.keeps(d)) each.push_back(d.date);
                if (d.date == last) break;
            }
            EXPECT_EQ(found, each);
        }
    }
}

// RFC 5545 (3.3.10) forbids some parts together, and libical refuses such rules: the check
// says which parts, so that the log tells them from a rule libical cannot expand for its years.
// What the standard allows is not refused.
TEST(RecurrenceCheck, PartsForbiddenTogetherAreSaid)
{
    const struct {
        const char* rule;
        const char* problem;
    } cases[] = {
        {"FREQ=WEEKLY;BYMONTHDAY=3", "iCalendar does not allow BYMONTHDAY in a weekly rule"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;BYMONTHDAY=3;WKST=SU",
         "iCalendar does not allow BYMONTHDAY in a weekly rule"},
        {"FREQ=DAILY;BYYEARDAY=1", "iCalendar does not allow BYYEARDAY in a daily rule"},
        {"FREQ=MONTHLY;BYYEARDAY=1", "iCalendar does not allow BYYEARDAY in a monthly rule"},
        {"FREQ=MONTHLY;BYWEEKNO=2", "iCalendar does not allow BYWEEKNO in a monthly rule"},
        {"FREQ=HOURLY;BYWEEKNO=2", "iCalendar does not allow BYWEEKNO in an hourly rule"},
        {"FREQ=YEARLY;BYWEEKNO=3;BYDAY=-1MO", "iCalendar does not allow BYDAY with a position beside BYWEEKNO"},
        {"FREQ=YEARLY;BYWEEKNO=3;BYDAY=MO", ""},
        {"FREQ=YEARLY;BYYEARDAY=60", ""},
        {"FREQ=DAILY;BYMONTHDAY=3", ""},
    };
    for (const auto& c : cases) {
        const RecurrenceRule rule(c.rule);
        ASSERT_TRUE(rule.readable()) << c.rule;
        EXPECT_EQ(checkRule(rule.rule(), QDate(2018, 1, 1)).problem.toStdString(), c.problem) << c.rule;
    }
}

} // namespace
