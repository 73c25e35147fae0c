/*
 * Exercises the Gregorian Calendar against real time zones: splitting an instant into local
 * components, building instants back from components, day starts and lengths, arithmetic,
 * ordinality, ranges, intervals and week rules. Every instant is built by utc() and every calendar
 * by in(), so each expectation is a UTC wall time that the calendar's zone must reproduce.
 * Weekdays are numbered with Sunday as 1, as the Wednesday rows and first-weekday arguments show.
 * Tests that read the current locale, zone or clock hold them with pin objects for the pins'
 * scope.
 */
#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"
#include <gtest/gtest.h>

using namespace velk;
using C = CalendarComponent;

namespace {

// Builds the instant whose UTC wall time is the given fields; omitted time fields mean midnight.
Date utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Date::fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC));
}

// A Gregorian calendar in a named zone with a first weekday (1 is Sunday, 2 is Monday); the zone
// lookup is dereferenced, so the name must resolve.
Calendar in(const char* zone, int firstWeekday = 1)
{
    Calendar cal = Calendar::gregorian();
    cal.setTimeZone(*TimeZone::named(QString::fromLatin1(zone)));
    cal.setFirstWeekday(firstWeekday);
    return cal;
}

// New York springs forward on 2025-03-09 at 02:00 (EST -5 -> EDT -4) and falls back on
// 2025-11-02 at 02:00; Berlin springs forward on 2025-03-30 at 02:00 (CET +1 -> CEST +2).

} // namespace

TEST(Calendar, ComponentsFollowTheZone)
{
    const Date d = utc(2026, 12, 9, 23, 30, 15); // a Wednesday in UTC
    struct Row {
        const char* zone;
        int year, month, day, hour, weekday;
    } rows[] = {
        {"UTC", 2026, 12, 9, 23, 4},
        {"Asia/Tokyo", 2026, 12, 10, 8, 5},
        {"America/New_York", 2026, 12, 9, 18, 4},
        {"Asia/Kolkata", 2026, 12, 10, 5, 5},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.zone);
        // Only the requested components are filled, so minute stays empty. Tokyo (+9) turns 23:30
        // into 08:30 on the 10th, a Thursday; New York in December is EST (-5), giving 18:30;
        // Kolkata (+5:30) lands on 05:00 the next day.
        const DateComponents c = in(r.zone).dateComponents({C::year, C::month, C::day, C::hour, C::weekday}, d);
        EXPECT_EQ(c.year, r.year);
        EXPECT_EQ(c.month, r.month);
        EXPECT_EQ(c.day, r.day);
        EXPECT_EQ(c.hour, r.hour);
        EXPECT_EQ(c.weekday, r.weekday);
        EXPECT_FALSE(c.minute.has_value());
    }
    // A quarter second past the instant reads as 250,000,000 nanoseconds.
    EXPECT_EQ(in("UTC").component(C::nanosecond, d.addingSeconds(0.25)), 250'000'000);
    // The Kolkata minute is 0 because 23:30 plus 5:30 is a whole hour.
    EXPECT_EQ(in("Asia/Kolkata").component(C::minute, d), 0);
}

TEST(Calendar, DateFromComponentsUsesTheirZoneAndRejectsInvalidValues)
{
    const Calendar cal = in("UTC");
    DateComponents preview;
    preview.year = 2026;
    preview.month = 7;
    preview.day = 15;
    preview.hour = 16;
    preview.minute = 32;
    preview.second = 37;
    preview.timeZone = TimeZone::named("Europe/London");
    // The components carry their own zone, which wins over the calendar's UTC: 16:32 in London in
    // July is BST (+1), so 15:32 UTC.
    EXPECT_EQ(cal.date(preview), utc(2026, 7, 15, 15, 32, 37));

    DateComponents leap;
    leap.year = 2024;
    leap.month = 2;
    leap.day = 29;
    // 29 February exists in the leap year 2024; the bad rows below use 2025, where it does not.
    EXPECT_EQ(cal.date(leap), utc(2024, 2, 29));

    struct Bad {
        const char* what;
        int month, day, hour, minute;
    } bad[] = {
        {"month 13", 13, 1, 0, 0},    {"month 0", 0, 1, 0, 0},  {"31 April", 4, 31, 0, 0},
        {"29 Feb 2025", 2, 29, 0, 0}, {"hour 24", 1, 1, 24, 0}, {"minute 60", 1, 1, 0, 60},
    };
    // Each row puts one field out of range or names a day its month lacks; every one must give no
    // date rather than roll over.
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        DateComponents c;
        c.year = 2025;
        c.month = b.month;
        c.day = b.day;
        c.hour = b.hour;
        c.minute = b.minute;
        EXPECT_FALSE(cal.date(c).has_value());
    }
}

TEST(Calendar, DateFromComponentsResolvesClockChanges)
{
    const Calendar ny = in("America/New_York");
    DateComponents c;
    c.year = 2025;
    c.month = 3;
    c.day = 9;
    c.hour = 2;
    c.minute = 30;
    // 02:30 does not exist that morning; an hour on it is 03:30 EDT (-4), which is 07:30 UTC.
    EXPECT_EQ(ny.date(c), utc(2025, 3, 9, 7, 30)) << "skipped 02:30 shifts forward to 03:30 EDT";
    c.month = 11;
    c.day = 2;
    c.hour = 1;
    // 01:30 occurs twice that night; the EDT (-4) reading is 05:30 UTC, the later EST one would be
    // 06:30.
    EXPECT_EQ(ny.date(c), utc(2025, 11, 2, 5, 30)) << "repeated 01:30 takes the first (EDT)";

    DateComponents week; // Monday of ISO-style week 2 of 2026 with Monday-first weeks
    week.yearForWeekOfYear = 2026;
    week.weekOfYear = 2;
    week.weekday = 2;
    Calendar iso = in("UTC");
    iso.setLocale(Locale(QStringLiteral("de_DE"))); // weeks from Monday, four days in the first
    // With Monday-first weeks and four days needed in week one, week 1 of 2026 begins Monday 29
    // December 2025 (1 January is a Thursday), so week 2 begins Monday 5 January; weekday 2 is
    // Monday.
    EXPECT_EQ(iso.date(week), utc(2026, 1, 5));
}

TEST(Calendar, StartOfDayAndDayLengthAcrossClockChanges)
{
    const Calendar ny = in("America/New_York");
    // 19:00 UTC is 15:00 EDT on the 9th, yet the day began at midnight EST, 05:00 UTC, before the
    // change.
    EXPECT_EQ(ny.startOfDay(utc(2025, 3, 9, 19)), utc(2025, 3, 9, 5));
    // The spring day loses an hour and the November day gains one; a June day stays 24 hours.
    EXPECT_EQ(ny.dateInterval(C::day, utc(2025, 3, 9, 19))->duration, 23 * 3600.0);
    EXPECT_EQ(ny.dateInterval(C::day, utc(2025, 11, 2, 19))->duration, 25 * 3600.0);
    EXPECT_EQ(ny.dateInterval(C::day, utc(2025, 6, 1, 19))->duration, 24 * 3600.0);

    // Sao Paulo skipped midnight on 2018-11-04: that day starts at 01:00 (-02:00).
    EXPECT_EQ(in("America/Sao_Paulo").startOfDay(utc(2018, 11, 4, 15)), utc(2018, 11, 4, 3));
}

TEST(Calendar, AddingKeepsWallClockForDaysAndElapsedTimeForHours)
{
    const Calendar ny = in("America/New_York");
    const Date noonBefore = utc(2025, 3, 8, 17); // 12:00 EST
    // Adding a day keeps the 12:00 wall time across the change, so only 23 elapsed hours pass;
    // adding 24 hours counts real time and lands at 13:00 EDT.
    EXPECT_EQ(ny.date(C::day, 1, noonBefore), utc(2025, 3, 9, 16)) << "12:00 EDT, 23 hours later";
    EXPECT_EQ(ny.date(C::hour, 24, noonBefore), utc(2025, 3, 9, 17)) << "13:00 EDT";
    EXPECT_EQ(ny.date(C::minute, 15, noonBefore), utc(2025, 3, 8, 17, 15));
    // Going back a week from 12:00 EDT keeps noon, which is EST on the 5th: 17:00 UTC.
    EXPECT_EQ(ny.date(C::day, -7, utc(2025, 3, 12, 16)), utc(2025, 3, 5, 17));

    const Calendar cal = in("UTC");
    // 31 January plus a month has no 31 February, so the day is clamped to 28.
    EXPECT_EQ(cal.date(C::month, 1, utc(2025, 1, 31, 9)), utc(2025, 2, 28, 9)) << "pinned to the month's end";
    // With wrapping on, minute 50 plus 15 becomes minute 5 of the same hour instead of carrying
    // into 11:00.
    EXPECT_EQ(cal.date(C::minute, 15, utc(2025, 1, 1, 10, 50), true), utc(2025, 1, 1, 10, 5)) << "wraps in the hour";
    EXPECT_EQ(cal.date(C::minute, 15, utc(2025, 1, 1, 10, 50).addingSeconds(0.5)),
              utc(2025, 1, 1, 11, 5).addingSeconds(0.5))
        << "keeps the fraction of a second";
}

TEST(Calendar, SettingATimeOfDayThatASpringForwardSkips)
{
    const Calendar berlin = in("Europe/Berlin");
    const Date day = utc(2025, 3, 30, 10);
    struct Row {
        MatchingPolicy policy;
        std::optional<Date> expected;
    } rows[] = {
        {MatchingPolicy::nextTime, utc(2025, 3, 30, 1, 0)},                                 // 03:00 CEST
        {MatchingPolicy::nextTimePreservingSmallerComponents, utc(2025, 3, 30, 1, 30)},     // 03:30 CEST
        {MatchingPolicy::previousTimePreservingSmallerComponents, utc(2025, 3, 30, 0, 30)}, // 01:30 CET
        {MatchingPolicy::strict, std::nullopt},
    };
    // Berlin skips 02:00 to 03:00 on 30 March: nextTime takes the first valid moment, 03:00 CEST;
    // the preserving policies keep the :30 an hour later or earlier; strict gives no date.
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.policy));
        EXPECT_EQ(berlin.date(2, 30, 0, day, r.policy), r.expected);
    }
    // With the default policy an ordinary time simply converts: 07:40 CEST (+2) is 05:40 UTC.
    EXPECT_EQ(berlin.date(7, 40, 0, day), utc(2025, 3, 30, 5, 40)) << "an ordinary time of that day";

    const Calendar ny = in("America/New_York");
    const Date fallDay = utc(2025, 11, 2, 15);
    // On the fall-back day 01:30 happens in EDT (05:30 UTC) and again in EST (06:30 UTC); the
    // repeated-time policy picks which.
    EXPECT_EQ(ny.date(1, 30, 0, fallDay, MatchingPolicy::nextTime, RepeatedTimePolicy::first), utc(2025, 11, 2, 5, 30));
    EXPECT_EQ(ny.date(1, 30, 0, fallDay, MatchingPolicy::nextTime, RepeatedTimePolicy::last), utc(2025, 11, 2, 6, 30));
}

TEST(Calendar, OrdinalityRangeAndIntervals)
{
    const Calendar cal = in("UTC");
    EXPECT_EQ(cal.ordinality(C::day, C::year, utc(2025, 1, 1)), 1);
    // 2024 is a leap year, so its last day is day 366; 23:00 still falls on that day in UTC.
    EXPECT_EQ(cal.ordinality(C::day, C::year, utc(2024, 12, 31, 23)), 366);
    // Day in era counts from 1 January of year 1; consecutive days give consecutive numbers.
    EXPECT_EQ(cal.ordinality(C::day, C::era, utc(2001, 1, 1)), 730488);
    EXPECT_EQ(*cal.ordinality(C::day, C::era, utc(2026, 1, 1, 0, 0, 1)),
              *cal.ordinality(C::day, C::era, utc(2025, 12, 31, 23, 59, 59)) + 1);
    // It follows the local day: 23:30 UTC is already tomorrow in Tokyo.
    EXPECT_EQ(*in("Asia/Tokyo").ordinality(C::day, C::era, utc(2025, 5, 5, 23, 30)),
              *cal.ordinality(C::day, C::era, utc(2025, 5, 5)) + 1);

    // February 2024 has 29 days yet the range is {1, 30}, so the upper bound lies one past the
    // last day; count() gives the number of days.
    EXPECT_EQ(cal.range(C::day, C::month, utc(2024, 2, 10)), (CalendarRange{1, 30}));
    EXPECT_EQ(cal.range(C::day, C::month, utc(2025, 2, 10))->count(), 28);
    EXPECT_EQ(cal.range(C::day, C::month, utc(2025, 12, 10))->count(), 31);
    EXPECT_EQ(cal.range(C::day, C::year, utc(2024, 6, 1))->count(), 366);
    // A larger unit inside a smaller one has no range.
    EXPECT_FALSE(cal.range(C::year, C::day, utc(2024, 6, 1)).has_value());

    // The minute interval starts at the whole minute, dropping the 37.5 seconds, and lasts 60
    // seconds.
    EXPECT_EQ(cal.dateInterval(C::minute, utc(2025, 1, 1, 10, 45, 37).addingSeconds(0.5)),
              (DateInterval{utc(2025, 1, 1, 10, 45), 60}));
    // Kathmandu (+05:45) hours start on the local hour.
    EXPECT_EQ(in("Asia/Kathmandu").dateInterval(C::hour, utc(2025, 1, 1, 10, 20))->start, utc(2025, 1, 1, 10, 15));
    // Month and year intervals run from their first midnight and include the leap day: 29 and 366
    // days.
    EXPECT_EQ(cal.dateInterval(C::month, utc(2024, 2, 10)), (DateInterval{utc(2024, 2, 1), 29 * 86400.0}));
    EXPECT_EQ(cal.dateInterval(C::year, utc(2024, 2, 10)), (DateInterval{utc(2024, 1, 1), 366 * 86400.0}));
}

TEST(Calendar, WeekStartsOnTheFirstWeekday)
{
    const Date wednesday = utc(2026, 12, 9, 12);
    // 9 December 2026 is a Wednesday: Sunday-first weeks start on the 6th, Monday-first on the
    // 7th.
    EXPECT_EQ(in("UTC", 1).dateInterval(C::weekOfYear, wednesday), (DateInterval{utc(2026, 12, 6), 7 * 86400.0}));
    EXPECT_EQ(in("UTC", 2).dateInterval(C::weekOfYear, wednesday), (DateInterval{utc(2026, 12, 7), 7 * 86400.0}));
    EXPECT_EQ(in("UTC", 2).dateInterval(C::weekOfYear, utc(2026, 12, 7)),
              in("UTC", 2).dateInterval(C::weekOfYear, wednesday))
        << "the first day belongs to its own week";
    // 23:00 on Sunday the 6th still belongs to the Monday-first week begun on 30 November, and
    // that Sunday is the week's seventh day.
    EXPECT_EQ(in("UTC", 2).dateInterval(C::weekOfYear, utc(2026, 12, 6, 23)),
              (DateInterval{utc(2026, 11, 30), 7 * 86400.0}));
    EXPECT_EQ(in("UTC", 2).ordinality(C::weekday, C::weekOfYear, utc(2026, 12, 6)), 7);

    // Berlin's week of the spring-forward Sunday is an hour short.
    EXPECT_EQ(in("Europe/Berlin", 2).dateInterval(C::weekOfYear, utc(2025, 3, 26, 12)),
              (DateInterval{utc(2025, 3, 23, 23), 7 * 86400.0 - 3600}));
}

TEST(Calendar, CurrentTakesTheLocalesWeekRulesAndZone)
{
    // current() must follow whichever locale pin is alive: en_US starts weeks on Sunday, de_DE on
    // Monday with four days required in the first week; both see the pinned Berlin zone.
    TimeZonePin zone("Europe/Berlin");
    {
        LocalePin locale("en_US");
        EXPECT_EQ(Calendar::current().firstWeekday(), 1);
        EXPECT_EQ(Calendar::current().timeZone().identifier(), "Europe/Berlin");
    }
    {
        LocalePin locale("de_DE");
        EXPECT_EQ(Calendar::current().firstWeekday(), 2);
        EXPECT_EQ(Calendar::current().minimumDaysInFirstWeek(), 4);
    }
}

TEST(Calendar, SameDayIsDecidedInTheCalendarsZone)
{
    const Date late = utc(2025, 5, 5, 23, 30);
    const Date early = utc(2025, 5, 5, 1);
    EXPECT_TRUE(in("UTC").isDate(late, early));
    // In Tokyo the late instant is 08:30 on 6 May and the early one 10:00 on 5 May, so they
    // differ.
    EXPECT_FALSE(in("Asia/Tokyo").isDate(late, early));

    // The pinned clock makes today 5 May in UTC; in New York 03:00 UTC on the 6th is still 23:00
    // EDT on the 5th.
    ClockPin pin(utc(2025, 5, 5, 12));
    EXPECT_TRUE(in("UTC").isDateInToday(early));
    EXPECT_FALSE(in("UTC").isDateInToday(utc(2025, 5, 6)));
    EXPECT_TRUE(in("America/New_York").isDateInToday(utc(2025, 5, 6, 3))) << "still the 5th in New York";
}
