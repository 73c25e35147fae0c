// Calendar files written to hurt: rules that never give an instance or give billions, zones
// that change every second, endless lines, special files. The store must read the folder in
// bounded time and memory, skip what offends and still show the rest. A hang shows as this
// test's timeout (set low in the CMakeLists).
#include "fixtures/calendar/CalendarFixtures.h"
#include "fixtures/calendar/CalendarLogLines.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/calendar/IcsParser.h"
#include "platform/core/Clock.h"
#include "platform/core/TimeZone.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace velk;
using velk::test::utc;

namespace {

QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

QByteArray event(const QByteArray& uid, const QByteArray& start, const QByteArray& extra = {})
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART" + start + "\r\nDURATION:PT30M\r\n" +
           extra + "END:VEVENT\r\n";
}

QByteArray zone(const QByteArray& tzid, const QByteArray& rule)
{
    return "BEGIN:VTIMEZONE\r\nTZID:" + tzid +
           "\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
           "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n" +
           rule + "END:STANDARD\r\nEND:VTIMEZONE\r\n";
}

QByteArray repeated(int n, const std::function<QByteArray(int)>& piece)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += piece(i);
    return out;
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// As a sync tool writes: a new file in the old one's place.
bool replace(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit();
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path() + "/calendars";
        ASSERT_TRUE(QDir().mkpath(root_ + "/Bad"));
        test::grantCalendarAccess();
    }

    QStringList titles(Date from, Date to)
    {
        CalendarStore store(root_);
        QStringList out;
        for (const CalendarEvent& e : store.events(from, to))
            out << e.identifier;
        return out;
    }

    QTemporaryDir dir_;
    QString root_;
    ClockPin pin_{test::kFixtureNow};
};

TEST_F(HostileFiles, AFolderOfThemIsReadAndTheGoodItemsShown)
{
    const QString bad = root_ + "/Bad/";
    // A zone that changes every second: its rule is not honoured, its fixed offset (+02:00) is.
    ASSERT_TRUE(write(bad + "secondly-zone.ics",
                      calendar(zone("Hostile Time", "RRULE:FREQ=SECONDLY\r\n") +
                               event("zoned", ";TZID=Hostile Time:20250307T120000") +
                               event("far", ";TZID=Hostile Time:90000101T000000", "RRULE:FREQ=DAILY\r\n"))));
    // A thousand events on the 30th of February, a thousand repeating every second two billion
    // times, a thousand zones changing daily.
    ASSERT_TRUE(write(bad + "february.ics", calendar(repeated(1000, [](int i) {
                          return event("feb30-" + QByteArray::number(i), ":20250101T090000Z",
                                       "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n");
                      }))));
    ASSERT_TRUE(write(bad + "seconds.ics", calendar(repeated(1000, [](int i) {
                          return event("sec-" + QByteArray::number(i), ":20200101T000000Z",
                                       "RRULE:FREQ=SECONDLY;COUNT=2000000000\r\n");
                      }))));
    ASSERT_TRUE(write(bad + "zones.ics", calendar(repeated(1000, [](int i) {
                          const QByteArray tzid = "Daily " + QByteArray::number(i);
                          return zone(tzid, "RRULE:FREQ=DAILY\r\n") +
                                 event("dz-" + QByteArray::number(i), ";TZID=" + tzid + ":20250307T120000");
                      }))));
    // Special files never block or grow: a FIFO, a link to an endless device, a dangling link.
    ASSERT_EQ(::mkfifo(QFile::encodeName(bad + "fifo.ics").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", bad + "zero.ics"));
    ASSERT_TRUE(QFile::link(bad + "gone", bad + "dangling.ics"));
    // Beside them, good files: one repeating with an RSCALE rule.
    ASSERT_TRUE(write(root_ + "/good.ics", calendar(event("good-once", ":20250307T110000Z") +
                                                    event("good-daily", ":20250301T080000Z",
                                                          "RRULE:RSCALE=GREGORIAN;FREQ=DAILY;COUNT=30\r\n"))));

    const QStringList ids = titles(utc("2025-03-07T00:00:00"), utc("2025-03-08T00:00:00"));
    EXPECT_TRUE(ids.contains("good-once"));
    EXPECT_TRUE(ids.contains("good-daily/20250307T080000Z"));
    EXPECT_TRUE(ids.contains("zoned"));
    EXPECT_FALSE(ids.filter("feb30-").size());
    EXPECT_FALSE(ids.filter("sec-").size());
    // The daily zones are read with their fixed offsets.
    EXPECT_EQ(ids.filter("dz-").size(), 1000);

    CalendarStore store(root_);
    auto zoned = std::get<CalendarEvent>(*store.calendarItem("zoned"));
    EXPECT_EQ(zoned.startDate, utc("2025-03-07T10:00:00"));
    auto daily = std::get<CalendarEvent>(*store.calendarItem("dz-999"));
    EXPECT_EQ(daily.startDate, utc("2025-03-07T10:00:00"));
}

TEST_F(HostileFiles, RulesThatNeverComeRoundGiveOnlyTheirStartAndHarmlessOnesStillRepeat)
{
    const struct {
        const char* rule;
        const char* start;
        int instances; // in March 2025
    } cases[] = {
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "20250101T090000Z", 0},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=6", "20250101T090000Z", 0},
        {"FREQ=YEARLY;BYDAY=MO;BYSETPOS=60", "20250101T090000Z", 0},
        {"FREQ=MONTHLY;BYMONTHDAY=31;BYMONTH=4", "20250101T090000Z", 0},
        {"FREQ=YEARLY;BYMONTH=2,4", "20250131T090000Z", 0}, // the 31st of neither
        {"FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=30", "20250101T090000Z", 0},
        {"FREQ=HOURLY;INTERVAL=24;BYHOUR=10", "20250101T090000Z", 0},              // every step at 09:00
        {"FREQ=MINUTELY;INTERVAL=30;BYHOUR=9;BYMINUTE=15", "20250101T090000Z", 0}, // steps at :00 and :30
        {"FREQ=SECONDLY;BYSECOND=60", "20250101T090000Z", 0},
        {"FREQ=DAILY;INTERVAL=7;BYDAY=TU", "20250303T090000Z", 1},    // a Monday, every 7 days: the start alone
        {"FREQ=HOURLY;INTERVAL=168;BYDAY=MO", "20250304T090000Z", 1}, // weekly steps from a Tuesday
        {"FREQ=MONTHLY;BYDAY=-1FR", "20250101T090000Z", 1},
        {"FREQ=MONTHLY;BYDAY=MO;BYSETPOS=-1", "20250101T090000Z", 1},
        {"FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29", "20200229T090000Z", 0}, // next in 2028
        {"FREQ=WEEKLY;BYDAY=MO,FR", "20250101T090000Z", 9},
        {"FREQ=HOURLY;INTERVAL=6", "20250301T000000Z", 124},
        {"FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,10", "20250101T090000Z", 31 * 8},
        {"FREQ=YEARLY;BYWEEKNO=10;BYDAY=MO", "20200101T090000Z", 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(write(root_ + "/one.ics",
                          calendar(event("r", QByteArray(":") + c.start, QByteArray("RRULE:") + c.rule + "\r\n"))));
        EXPECT_EQ(titles(utc("2025-03-01T00:00:00"), utc("2025-04-01T00:00:00")).size(), c.instances) << c.rule;
    }
}

using LogLines = test::CalendarLogLines;

TEST_F(HostileFiles, PlainRepeatsAllShowWhereCostlyFilesStopAndSaySoOncePerParse)
{
    const TimeZonePin zone{QStringLiteral("UTC")};
    // Events whose UID starts with "r" repeat; "single" does not, and shows whatever the file.
    const QByteArray single = event("single", ":20260302T120000Z");
    auto daily = [](int n, const QByteArray& prefix) {
        return repeated(n, [&](int i) {
            // Starting on one of some four years of days, at a whole hour that ends the day's
            // instance within that day.
            const QDateTime start = QDateTime(QDate(2020, 1, 1).addDays(i % 1500), QTime(i % 23, 0), QTimeZone::utc());
            return event(prefix + QByteArray::number(i), ":" + start.toString("yyyyMMdd'T'HHmmss'Z'").toLatin1(),
                         "RRULE:FREQ=DAILY\r\n");
        });
    };
    const QByteArray birthdays = repeated(500, [](int i) {
        // Spread over the days of a year without a 29th of February, born 1950-1999.
        const QDate day = QDate(1970, 1, 1).addDays(i % 365);
        const QDate born(1950 + i % 50, day.month(), day.day());
        return "BEGIN:VEVENT\r\nUID:r-birthday-" + QByteArray::number(i) +
               "\r\nSUMMARY:birthday\r\nDTSTART;VALUE=DATE:" + born.toString("yyyyMMdd").toLatin1() +
               "\r\nRRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n";
    });
    const QByteArray standup = event("r-standup", ":20240101T090000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n");
    const QByteArray never = repeated(1000, [](int i) {
        return event("r-feb30-" + QByteArray::number(i), ":20250101T090000Z",
                     "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n");
    });
    const QByteArray seconds = repeated(1000, [](int i) {
        return event("r-sec-" + QByteArray::number(i), ":20200101T000000Z", "RRULE:FREQ=SECONDLY;COUNT=2000000000\r\n");
    });
    // An instance every five or six years, counted from 1908: each read walks a century of them.
    const QByteArray weekNo = repeated(2000, [](int i) {
        return event("r-weekno-" + QByteArray::number(i), ":19081231T090000Z",
                     "RRULE:FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=60\r\n");
    });
    // Rules libical expands that match in a few periods only, their COUNT counted from centuries
    // ago: a 29th of February that is a Monday (the 16th of them, from 1616, is 2016's; the
    // next comes in 2044), a Friday the 31st (the 300th, from 1600, is 1901-05-31), and the
    // 60th day of a year that is a Monday (2021's, from 1600).
    auto rare = [](const char* prefix, const QByteArray& start, const QByteArray& rule) {
        return repeated(
            2000, [&](int i) { return event(prefix + QByteArray::number(i), ":" + start, "RRULE:" + rule + "\r\n"); });
    };
    const QByteArray leapMondays =
        rare("r-leap-monday-", "16160229T090000Z", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO;COUNT=20");
    const QByteArray fridays31 =
        rare("r-friday-31-", "16000331T090000Z", "FREQ=MONTHLY;BYMONTHDAY=31;BYDAY=FR;COUNT=300");
    const QByteArray yearDayMondays =
        rare("r-day-60-", "16000301T090000Z", "FREQ=YEARLY;BYYEARDAY=60;BYDAY=MO;COUNT=100");
    const QByteArray early = event("r-early", ":20250101T090000Z", "RRULE:FREQ=DAILY\r\n");
    const QByteArray late = event("r-late", ":20250101T100000Z", "RRULE:FREQ=DAILY\r\n");

    const Date day = utc("2026-03-02T00:00:00"), nextDay = utc("2026-03-03T00:00:00");
    const struct {
        const char* file;
        QByteArray body;
        Date from, to;
        int instances; // -1: some, not all
        bool stops;    // the log says that repeating events are not shown
    } cases[] = {
        // 500 birthdays over 2026 (each once) and the standup on its 261 weekdays.
        {"birthdays", birthdays + standup + single, utc("2026-01-01T00:00:00"), utc("2027-01-01T00:00:00"),
         500 + 261 + 1, false},
        {"three thousand daily events", daily(3000, "r-d") + single, day, nextDay, 3000 + 1, false},
        {"rules that never come round", never + single, day, nextDay, 1, false},
        // The rules repeating every second would give 86 400 instances each: each leaves out its
        // own, worked out before a step is taken, and the events before and after them show.
        {"a thousand rules every second for decades", early + seconds + late + single, day, nextDay, 1 + 1 + 1, false},
        {"twenty thousand daily events", daily(20000, "r-d") + single, day, nextDay, -1, true},
        // Read from their last Thursday of week 53 (2020-12-31) on.
        {"two thousand rules on week 53 since 1908", weekNo + single, utc("2020-12-31T00:00:00"), nextDay, 2000 + 1,
         false},
        // Counted by the month and the kind of year, all show in full.
        {"two thousand rules on a 29th of February that is a Monday, since 1616", leapMondays + single,
         utc("2016-01-01T00:00:00"), nextDay, 2000 + 1, false},
        {"two thousand rules on a Friday the 31st, since 1600", fridays31 + single, utc("1901-05-01T00:00:00"), nextDay,
         2000 + 1, false},
        {"two thousand rules on the 60th day of a year when a Monday, since 1600", yearDayMondays + single,
         utc("2021-01-01T00:00:00"), nextDay, 2000 + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(replace(root_ + "/Bad/file.ics", calendar(c.body)));
        const LogLines log;
        const QStringList ids = titles(c.from, c.to);
        EXPECT_TRUE(ids.contains("single"));
        if (c.instances >= 0)
            EXPECT_EQ(ids.size(), c.instances);
        else
            EXPECT_LT(ids.size(), 20000);
        QStringList said = log.taken();
        EXPECT_EQ(said.filter("repeating event(s) not shown").size(), c.stops ? 1 : 0) << said.join('\n').toStdString();
        EXPECT_LE(said.size(), 2) << said.join('\n').toStdString();
        // Another span of the same parse says nothing more.
        titles(c.to, c.to.addingSeconds(86400));
        said = log.taken();
        EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
    }
}

TEST_F(HostileFiles, AValueBadInEveryEventIsSaidInAFewLines)
{
    // Twenty thousand events with the same start that cannot be read, five thousand with a
    // repeat rule that cannot be read (each shown once, on its start), five hundred with bad
    // starts of their own, and one good event: a line for each kind of problem, with a count,
    // and a line for the kinds past the first ten.
    const QByteArray body =
        repeated(20000,
                 [](int i) {
                     return "BEGIN:VEVENT\r\nUID:b" + QByteArray::number(i) +
                            "\r\nDTSTART:20260101T0900Z\r\nEND:VEVENT\r\n";
                 }) +
        repeated(
            5000,
            [](int i) { return event("g" + QByteArray::number(i), ":20260301T120000Z", "RRULE:FREQ=SOMETIMES\r\n"); }) +
        repeated(500,
                 [](int i) {
                     return "BEGIN:VEVENT\r\nUID:c" + QByteArray::number(i) + "\r\nDTSTART:20260101T" +
                            QByteArray::number(i) + "Z\r\nEND:VEVENT\r\n";
                 }) +
        event("good", ":20260302T120000Z");
    ASSERT_TRUE(write(root_ + "/Bad/starts.ics", calendar(body)));
    const LogLines log;
    EXPECT_EQ(titles(utc("2026-03-02T00:00:00"), utc("2026-03-03T00:00:00")), QStringList{"good"});
    EXPECT_EQ(titles(utc("2026-03-01T00:00:00"), utc("2026-03-02T00:00:00")).size(), 5000);
    const QStringList said = log.taken();
    EXPECT_LE(said.size(), 12) << said.mid(0, 20).join('\n').toStdString();
    EXPECT_EQ(said.filter("event b0 and 19999 more: Can't parse as DATE-TIME value in DTSTART property").size(), 1)
        << said.mid(0, 20).join('\n').toStdString();
    EXPECT_EQ(said.filter("event g0 and 4999 more: Can't parse as RECUR value in RRULE property").size(), 1)
        << said.mid(0, 20).join('\n').toStdString();
    EXPECT_EQ(said.filter("492 more problem(s) of other kinds").size(), 1) << said.mid(0, 20).join('\n').toStdString();
}

TEST_F(HostileFiles, ZonesWorkedOutForAFarYearArePaidFromTheBudget)
{
    const TimeZonePin zone{QStringLiteral("UTC")};
    // A thousand zones of the file's own, each with its summer time (its offsets its own), each
    // with an event repeating yearly from 2026: read in 2580, every zone's changes are worked
    // out from 2025 on. Some are, until the file's budget is spent; the rest are said in a line.
    const QByteArray body = repeated(1000, [](int i) {
        const QByteArray tzid = "Zone " + QByteArray::number(i);
        const QByteArray minutes = QByteArray::number(i % 60).rightJustified(2, '0');
        const QByteArray winter = "+0" + QByteArray::number(i / 60 % 8) + minutes;
        const QByteArray summer = "+1" + QByteArray::number(i / 60 % 8) + minutes;
        return "BEGIN:VTIMEZONE\r\nTZID:" + tzid +
               "\r\nBEGIN:STANDARD\r\nDTSTART:19701025T030000\r\nTZOFFSETFROM:" + summer + "\r\nTZOFFSETTO:" + winter +
               "\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\nBEGIN:DAYLIGHT\r\n"
               "DTSTART:19700329T020000\r\nTZOFFSETFROM:" +
               winter + "\r\nTZOFFSETTO:" + summer +
               "\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n" +
               event("z-" + QByteArray::number(i), ";TZID=" + tzid + ":20260302T090000", "RRULE:FREQ=YEARLY\r\n");
    });
    ASSERT_TRUE(replace(root_ + "/Bad/zones.ics", calendar(body)));
    const LogLines log;
    // In 2026 the zones were worked out with the file: all show.
    EXPECT_EQ(titles(utc("2026-03-01T00:00:00"), utc("2026-03-03T00:00:00")).size(), 1000);
    EXPECT_TRUE(log.taken().isEmpty());
    const qsizetype far = titles(utc("2580-03-01T00:00:00"), utc("2580-03-03T00:00:00")).size();
    EXPECT_GT(far, 0);
    EXPECT_LT(far, 1000);
    const QStringList said = log.taken();
    EXPECT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_EQ(said.filter("repeating event(s) not shown").size(), 1) << said.join('\n').toStdString();
}

TEST_F(HostileFiles, ImpossibleTimesAreSaidAsUnreadableOnesAre)
{
    // libical reads these into fields that name no moment; the event cannot be placed, as one
    // whose start cannot be read at all. An impossible end is left out, as an unreadable one.
    const QByteArray body = event("feb30", ":20260230T090000") + event("month13", ":20261301T090000") +
                            event("hour25", ":20260302T250000Z") + event("date", ";VALUE=DATE:20260431") +
                            event("malformed", ":20260302T0900Z") +
                            event("override", ":20260302T100000Z", "RECURRENCE-ID:20260230T090000Z\r\n") +
                            "BEGIN:VEVENT\r\nUID:e\r\nDTSTART:20260302T110000Z\r\nDTEND:20260302T246000Z\r\n"
                            "END:VEVENT\r\n" +
                            event("good", ":20260302T120000Z");
    ASSERT_TRUE(write(root_ + "/Bad/impossible.ics", calendar(body)));
    const LogLines log;
    EXPECT_EQ(titles(utc("2026-02-01T00:00:00"), utc("2027-01-01T00:00:00")), (QStringList{"e", "good"}));
    const QString said = log.taken().join('\n');
    const char* const lines[] = {
        "event feb30: Impossible DATE-TIME value in DTSTART property: 20260230T090000",
        "event month13: Impossible DATE-TIME value in DTSTART property: 20261301T090000",
        "event hour25: Impossible DATE-TIME value in DTSTART property: 20260302T250000Z",
        "event date: Impossible DATE value in DTSTART property: 20260431",
        "event malformed: Can't parse as DATE-TIME value in DTSTART property",
        "event override: Impossible DATE-TIME value in RECURRENCE-ID property: 20260230T090000Z",
        "event e: Impossible DATE-TIME value in DTEND property: 20260302T246000Z (read without it)",
    };
    for (const char* line : lines)
        EXPECT_TRUE(said.contains(line)) << line << "\n" << said.toStdString();
}

TEST_F(HostileFiles, ARuleNotExpandedIsSaidOfTheEventsShownWithoutIt)
{
    const TimeZonePin zone{QStringLiteral("UTC")};
    // Three events whose only rule never comes round show their start; one whose second rule
    // does not shows its Mondays too, and so does one whose second rule costs more than its
    // share (200 000 minutes from January).
    const QByteArray never = "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n";
    ASSERT_TRUE(write(
        root_ + "/Bad/never.ics",
        calendar(repeated(3, [&](int i) { return event("n" + QByteArray::number(i), ":20260302T090000Z", never); }) +
                 event("mondays", ":20260302T100000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n" + never) +
                 event("costly", ":20260105T110000Z",
                       "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nRRULE:FREQ=MINUTELY;INTERVAL=1;COUNT=200000\r\n"))));
    const LogLines log;
    EXPECT_EQ(titles(utc("2026-03-02T00:00:00"), utc("2026-03-17T00:00:00")),
              (QStringList{"n0/20260302T090000Z", "n1/20260302T090000Z", "n2/20260302T090000Z",
                           "mondays/20260302T100000Z", "costly/20260302T110000Z", "mondays/20260309T100000Z",
                           "costly/20260309T110000Z", "mondays/20260316T100000Z", "costly/20260316T110000Z"}));
    const QStringList said = log.taken();
    const QString all = said.join('\n');
    EXPECT_EQ(said.size(), 3) << all.toStdString();
    EXPECT_FALSE(all.contains("skipped")) << all.toStdString();
    // The file is named as the lines of its parse name it.
    const QString in = " in \"" + root_ + "/Bad/never.ics\" - \"";
    EXPECT_EQ(said.filter("event \"n0\" and 2 more" + in +
                          "its repeat rule cannot be expanded (it never gives an instance); only its first instance "
                          "is shown\"")
                  .size(),
              1)
        << all.toStdString();
    EXPECT_EQ(said.filter("event \"mondays\"" + in +
                          "1 of its 2 repeat rules cannot be expanded (it never gives an instance); the other rules' "
                          "instances are shown\"")
                  .size(),
              1)
        << all.toStdString();
    EXPECT_EQ(said.filter("event \"costly\"" + in +
                          "a repeat rule of it repeats too often to expand: only that rule's instances are left out\"")
                  .size(),
              1)
        << all.toStdString();
}

TEST_F(HostileFiles, EachProblemIsSaidOnceOnTheFirstReadThatMeetsIt)
{
    const TimeZonePin zone{QStringLiteral("UTC")};
    // A plain weekly rule, counted to any year; a daily one at two hours of the day, fine until
    // it is read past 2582 (the last year libical works out); one the standard forbids; dates
    // that name no day, one of them in each of a thousand events.
    const QString path = root_ + "/Bad/said.ics";
    ASSERT_TRUE(write(path, calendar(event("weekly", ":20260302T090000Z", "RRULE:FREQ=WEEKLY;BYDAY=MO\r\n") +
                                     event("twice", ":20260313T120000Z", "RRULE:FREQ=DAILY;BYHOUR=9,17\r\n") +
                                     event("forbidden", ":20260302T100000Z", "RRULE:FREQ=WEEKLY;BYMONTHDAY=3\r\n") +
                                     event("dates", ":20260302T110000Z",
                                           "RRULE:FREQ=DAILY;COUNT=3\r\nRDATE:20260230T110000Z\r\n"
                                           "RDATE;VALUE=PERIOD:20260302T150000Z/20260231T160000Z\r\n"
                                           "EXDATE:20260303T110000Z,20260231T110000Z\r\n") +
                                     repeated(1000, [](int i) {
                                         return event("x" + QByteArray::number(i), ":20260101T090000Z",
                                                      "RRULE:FREQ=DAILY;COUNT=2\r\nEXDATE;VALUE=DATE:20260230\r\n");
                                     }))));
    const LogLines log;
    const QString in = " in \"" + path + "\" - \"";
    EXPECT_EQ(titles(utc("2026-03-02T00:00:00"), utc("2026-03-05T00:00:00")),
              (QStringList{"weekly/20260302T090000Z", "forbidden/20260302T100000Z", "dates/20260302T110000Z",
                           "dates/20260304T110000Z"}));
    QStringList said = log.taken();
    QString all = said.join('\n');
    EXPECT_EQ(said.size(), 5) << all.toStdString();
    // Parse and expansion lines name the file alike; the impossible dates as other such values.
    const QString parsed = "in \"" + path + "\" - \"";
    for (const QString& line : {
             parsed + "event dates: Impossible DATE-TIME value in RDATE property: 20260230T110000Z (read without it)\"",
             parsed + "event dates: Impossible PERIOD value in RDATE property: 20260302T150000Z/20260231T160000Z "
                      "(read without it)\"",
             parsed +
                 "event dates: Impossible DATE-TIME value in EXDATE property: 20260231T110000Z (read without it)\"",
             parsed + "event x0 and 999 more: Impossible DATE value in EXDATE property: 20260230 (read without it)\"",
             "event \"forbidden\"" + in +
                 "its repeat rule cannot be expanded (iCalendar does not allow BYMONTHDAY in a weekly rule); only its "
                 "first instance is shown\"",
         })
        EXPECT_EQ(said.filter(line).size(), 1) << line.toStdString() << "\n" << all.toStdString();

    // Another day of the same file meets the same problems: nothing more is said.
    EXPECT_EQ(titles(utc("2026-03-09T00:00:00"), utc("2026-03-10T00:00:00")), QStringList{"weekly/20260309T090000Z"});
    EXPECT_TRUE(log.taken().isEmpty());

    // Past 2582 the weekly rule is still counted, but the daily one cannot be expanded: said on
    // the first read that meets it, and not as the forbidden rule is.
    EXPECT_EQ(titles(utc("2600-06-08T00:00:00"), utc("2600-06-15T00:00:00")), QStringList{"weekly/26000609T090000Z"});
    said = log.taken();
    all = said.join('\n');
    EXPECT_EQ(said.size(), 1) << all.toStdString();
    EXPECT_EQ(said.filter("event \"twice\"" + in +
                          "its repeat rule cannot be expanded (it is read past the year 2582, the last its instances "
                          "are worked out for); only its first instance is shown\"")
                  .size(),
              1)
        << all.toStdString();
    titles(utc("2601-02-09T00:00:00"), utc("2601-02-16T00:00:00"));
    EXPECT_TRUE(log.taken().isEmpty());

    // A new version of the file says its problems again.
    ASSERT_TRUE(replace(path, calendar(event("forbidden", ":20260302T100000Z", "RRULE:FREQ=WEEKLY;BYMONTHDAY=3\r\n"))));
    EXPECT_EQ(titles(utc("2026-03-02T00:00:00"), utc("2026-03-03T00:00:00")),
              QStringList{"forbidden/20260302T100000Z"});
    EXPECT_EQ(log.taken().filter("iCalendar does not allow BYMONTHDAY in a weekly rule").size(), 1);
}

TEST_F(HostileFiles, LongLinesAndLargeFiles)
{
    // A 10 MB property line, folded or not, is left out; its event stays.
    const QByteArray huge(qsizetype(10) * 1024 * 1024, 'x');
    QByteArray folded;
    for (qsizetype i = 0; i < huge.size(); i += 70)
        folded += "\r\n " + huge.mid(i, 70);
    ASSERT_TRUE(
        write(root_ + "/long.ics", calendar(event("long", ":20250307T110000Z", "DESCRIPTION:" + huge + "\r\n"))));
    ASSERT_TRUE(
        write(root_ + "/folded.ics", calendar(event("folded", ":20250307T120000Z", "X-ALT-DESC:" + folded + "\r\n"))));
    // Past the size cap the file is skipped as a whole.
    ASSERT_TRUE(write(root_ + "/huge.ics", calendar(event("huge", ":20250307T130000Z") + huge + huge)));
    EXPECT_EQ(titles(utc("2025-03-07T00:00:00"), utc("2025-03-08T00:00:00")), (QStringList{"long", "folded"}));

    const ParsedCalendarFile parsed =
        parseCalendarText(calendar(event("e", ":20250307T110000Z", "DESCRIPTION:" + huge + "\r\n")));
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.events.size(), 1u);
    EXPECT_EQ(parsed.problems.size(), 1);
}

} // namespace
