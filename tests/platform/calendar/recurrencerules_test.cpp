// Repeat rules give the instances the rule's text means: the worked examples of RFC 5545
// (section 3.8.5.3, their results copied from its text), and shapes that are easy to expand
// wrongly (BYSETPOS on weeks, days counted from a month's end, weeks starting on another day
// than Monday, week numbers), each read near its start and again years later.
#include "fixtures/calendar/CalendarFixtures.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "platform/core/Locale.h"
#include "platform/core/TimeZone.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <deque>
#include <gtest/gtest.h>

using namespace velk;

namespace {

// One row of the tables below, written by startsOf as a single VEVENT with a 30-minute DURATION
// and read back over a span; every field is a C string, so a row built at run time must point into
// storage that outlives expectAll.
struct Case {
    // The row's label; expectAll puts it at the front of the trace shown when the row fails, so
    // rows sharing a rule stay told apart.
    const char* what;
    const char* zone;  // the series' zone, and the reader's
    const char* start; // DTSTART's local time there, or after a ';' or ':' the whole of its value
                       // (";VALUE=DATE:20260107", ":20260107T090000" floating)
    const char* rule;
    const char* from; // the span read, local days or times: [from, to)
    // The end of the span, in the same form as from and excluded from it.
    const char* to;
    // The instances' local starts; a day alone stands for 09:00, the time of most examples.
    const char* expected;
    const char* extra = ""; // more lines of the event
};

// A local day's midnight, or a local time.
QDateTime localTime(const char* text, const QTimeZone& zone)
{
    // The span texts use dashes and an optional 'T' ("2030-01-02T16:00"), not the compact DTSTART
    // form, so Qt's ISO parsing can read each half.
    const QString s = QString::fromLatin1(text);
    // A 'T' marks a time: the first 10 characters are the date and the rest after the 'T' the
    // time, so "2030-01-02T16:00" becomes 2030-01-02 at 16:00 in the zone given.
    if (s.contains(QLatin1Char('T')))
        return QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime::fromString(s.mid(11), Qt::ISODate), zone);
    // A day alone is read as that day's local midnight, so "1997-09-01" to "1997-10-01" covers the
    // whole of September in the series' zone.
    return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0), zone);
}

// The local starts the store gives for one event over a span, as the table writes them.
QString startsOf(const Case& c)
{
    // Access is granted before the store is built, since the store is read further down in this
    // same call.
    test::grantCalendarAccess();
    // The clock, zone and locale pins are locals, so they last until startsOf returns, across the
    // whole of the store's read below.
    ClockPin clock{test::kFixtureNow};
    TimeZonePin pin{QString::fromLatin1(c.zone)};
    LocalePin locale{QStringLiteral("en_US")};
    // The one zone both places the span's bounds and turns each instance back into local time, so
    // rows read in the zone they were written in.
    const QTimeZone zone(c.zone);
    // Each call gets its own temporary directory holding just one file, so no row's event can leak
    // into another's read.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("one.ics")));
    // The text returned cannot equal any expected string, so a file that cannot be written shows
    // up as a failed row instead of a crash.
    if (!f.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write");
    // A start beginning with ';' or ':' already carries its parameters or value form and is copied
    // as it stands; any other start gets the row's zone as TZID.
    const bool written = c.start[0] == ';' || c.start[0] == ':';
    // For the start "19970902T090000" in New York the line becomes
    // "DTSTART;TZID=America/New_York:19970902T090000". The extra lines go after the RRULE and
    // before the closing END:VEVENT, so they can add RDATE, EXDATE or RRULE lines, or close this
    // event and open an overriding one that this END then closes.
    f.write(QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:r\r\n"
                       "SUMMARY:r\r\nDTSTART") +
            (written ? QByteArray(c.start) : ";TZID=" + QByteArray(c.zone) + ":" + c.start) +
            "\r\nDURATION:PT30M\r\nRRULE:" + c.rule + "\r\n" + c.extra + "END:VEVENT\r\nEND:VCALENDAR\r\n");
    // The file is closed, flushing what was written, before the store reads the directory.
    f.close();
    // The store is given the directory, which holds only the file written above.
    CalendarStore store(dir.path());
    QStringList out;
    // The 30-minute duration counts here: an instance that starts before the span but lasts into
    // it is returned, as in the row read from 16:00 that still gives 15:40, which runs until
    // 16:10.
    for (const CalendarEvent& e :
         store.events(Date::fromQDateTime(localTime(c.from, zone)), Date::fromQDateTime(localTime(c.to, zone)))) {
        // Instances are shown in the series' zone, so a start written in UTC, such as 08:00Z in
        // January, appears as 09:00 Berlin time.
        const QDateTime local = e.startDate.toQDateTime().toTimeZone(zone);
        // Only an exact 09:00 shortens to the day; an all-day start at midnight prints as
        // "2026-01-07T00:00" and a 09:30 start as "2018-01-01T09:30", which is why the tables
        // write those in full.
        out << (local.time() == QTime(9, 0) ? local.toString(QStringLiteral("yyyy-MM-dd"))
                                            : local.toString(QStringLiteral("yyyy-MM-ddTHH:mm")));
    }
    // Starts are joined by single spaces in the order the store gives them; no instances give the
    // empty string, which is what the empty expected rows test.
    return out.join(QLatin1Char(' '));
}

// Checks every row of a table, each in a fresh store.
void expectAll(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        // The trace names the row, its rule, start and span, so a failure points to one row out of
        // tables of dozens.
        SCOPED_TRACE(std::string(c.what) + ": " + c.rule + " from " + c.start + ", read " + c.from + " to " + c.to);
        // EXPECT_EQ rather than ASSERT_EQ, so one wrong row is reported and the rest of the table
        // still runs.
        EXPECT_EQ(startsOf(c).toStdString(), c.expected);
    }
}

// The zone of the standard's worked examples, whose times are local New York times.
constexpr const char* kNewYork = "America/New_York";
// Used for the rows not drawn from the standard, including the ones that cross the 2026-03-29
// clock change.
constexpr const char* kBerlin = "Europe/Berlin";

// Each standard example is read near its start, and where marked "years on" again decades later,
// where the expander has to land in the same phase of the rule far from DTSTART.
TEST(RecurrenceRules, TheWorkedExamplesOfTheStandard)
{
    // Some derived cases: UNTIL=19971224T000000Z is 1997-12-23 19:00 in New York, so 12-23 at
    // 09:00 is the last instance and reading from 12-24 gives nothing. The Friday the 13th rows
    // have an EXDATE because their start, Tuesday 1997-09-02, counts as an instance even though
    // the rule never gives it. In February 2007, BYMONTHDAY=30 is skipped, not moved into March,
    // so COUNT=5 ends on 03-30.
    expectAll({
        {"daily, 10 times", kNewYork, "19970902T090000", "FREQ=DAILY;COUNT=10", "1997-09-01", "1997-10-01",
         "1997-09-02 1997-09-03 1997-09-04 1997-09-05 1997-09-06 1997-09-07 1997-09-08 1997-09-09 1997-09-10 "
         "1997-09-11"},
        {"daily until December 24", kNewYork, "19970902T090000", "FREQ=DAILY;UNTIL=19971224T000000Z", "1997-12-20",
         "1998-01-01", "1997-12-20 1997-12-21 1997-12-22 1997-12-23"},
        {"every other day", kNewYork, "19970902T090000", "FREQ=DAILY;INTERVAL=2", "1997-09-01", "1997-09-12",
         "1997-09-02 1997-09-04 1997-09-06 1997-09-08 1997-09-10"},
        {"every other day, years on", kNewYork, "19970902T090000", "FREQ=DAILY;INTERVAL=2", "2030-01-01", "2030-01-12",
         "2030-01-02 2030-01-04 2030-01-06 2030-01-08 2030-01-10"},
        {"every 10 days, 5 times", kNewYork, "19970902T090000", "FREQ=DAILY;INTERVAL=10;COUNT=5", "1997-09-01",
         "1998-01-01", "1997-09-02 1997-09-12 1997-09-22 1997-10-02 1997-10-12"},
        {"every January day for 3 years, yearly", kNewYork, "19980101T090000",
         "FREQ=YEARLY;UNTIL=20000131T140000Z;BYMONTH=1;BYDAY=SU,MO,TU,WE,TH,FR,SA", "2000-01-28", "2000-03-01",
         "2000-01-28 2000-01-29 2000-01-30 2000-01-31"},
        {"every January day for 3 years, daily", kNewYork, "19980101T090000",
         "FREQ=DAILY;UNTIL=20000131T140000Z;BYMONTH=1", "1999-12-30", "2000-01-03", "2000-01-01 2000-01-02"},
        {"weekly, 10 times", kNewYork, "19970902T090000", "FREQ=WEEKLY;COUNT=10", "1997-09-01", "1998-01-01",
         "1997-09-02 1997-09-09 1997-09-16 1997-09-23 1997-09-30 1997-10-07 1997-10-14 1997-10-21 1997-10-28 "
         "1997-11-04"},
        {"weekly until December 24", kNewYork, "19970902T090000", "FREQ=WEEKLY;UNTIL=19971224T000000Z", "1997-12-01",
         "1998-01-01", "1997-12-02 1997-12-09 1997-12-16 1997-12-23"},
        {"weekly until December 24, read from its last day", kNewYork, "19970902T090000",
         "FREQ=WEEKLY;UNTIL=19971224T000000Z", "1997-12-23", "1998-01-01", "1997-12-23"},
        {"weekly until December 24, read after", kNewYork, "19970902T090000", "FREQ=WEEKLY;UNTIL=19971224T000000Z",
         "1997-12-24", "1998-02-01", ""},
        {"every other week", kNewYork, "19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU", "1997-09-01", "1998-02-01",
         "1997-09-02 1997-09-16 1997-09-30 1997-10-14 1997-10-28 1997-11-11 1997-11-25 1997-12-09 1997-12-23 "
         "1998-01-06 1998-01-20"},
        {"every other week, years on", kNewYork, "19970902T090000", "FREQ=WEEKLY;INTERVAL=2;WKST=SU", "2030-01-01",
         "2030-02-01", "2030-01-08 2030-01-22"},
        {"Tuesdays and Thursdays for five weeks, until", kNewYork, "19970902T090000",
         "FREQ=WEEKLY;UNTIL=19971007T000000Z;WKST=SU;BYDAY=TU,TH", "1997-09-01", "1998-01-01",
         "1997-09-02 1997-09-04 1997-09-09 1997-09-11 1997-09-16 1997-09-18 1997-09-23 1997-09-25 1997-09-30 "
         "1997-10-02"},
        {"Tuesdays and Thursdays for five weeks, counted", kNewYork, "19970902T090000",
         "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH", "1997-09-01", "1998-01-01",
         "1997-09-02 1997-09-04 1997-09-09 1997-09-11 1997-09-16 1997-09-18 1997-09-23 1997-09-25 1997-09-30 "
         "1997-10-02"},
        {"every other week on Monday, Wednesday and Friday", kNewYork, "19970901T090000",
         "FREQ=WEEKLY;INTERVAL=2;UNTIL=19971224T000000Z;WKST=SU;BYDAY=MO,WE,FR", "1997-09-01", "1998-01-01",
         "1997-09-01 1997-09-03 1997-09-05 1997-09-15 1997-09-17 1997-09-19 1997-09-29 1997-10-01 1997-10-03 "
         "1997-10-13 1997-10-15 1997-10-17 1997-10-27 1997-10-29 1997-10-31 1997-11-10 1997-11-12 1997-11-14 "
         "1997-11-24 1997-11-26 1997-11-28 1997-12-08 1997-12-10 1997-12-12 1997-12-22"},
        {"every other week on Tuesday and Thursday, 8 times", kNewYork, "19970902T090000",
         "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH", "1997-09-01", "1998-01-01",
         "1997-09-02 1997-09-04 1997-09-16 1997-09-18 1997-09-30 1997-10-02 1997-10-14 1997-10-16"},
        {"the first Friday, 10 times", kNewYork, "19970905T090000", "FREQ=MONTHLY;COUNT=10;BYDAY=1FR", "1997-09-01",
         "1999-01-01",
         "1997-09-05 1997-10-03 1997-11-07 1997-12-05 1998-01-02 1998-02-06 1998-03-06 1998-04-03 1998-05-01 "
         "1998-06-05"},
        {"the first Friday until December 24", kNewYork, "19970905T090000",
         "FREQ=MONTHLY;UNTIL=19971224T000000Z;BYDAY=1FR", "1997-09-01", "1999-01-01",
         "1997-09-05 1997-10-03 1997-11-07 1997-12-05"},
        {"the first and last Sunday of every other month", kNewYork, "19970907T090000",
         "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU", "1997-09-01", "1999-01-01",
         "1997-09-07 1997-09-28 1997-11-02 1997-11-30 1998-01-04 1998-01-25 1998-03-01 1998-03-29 1998-05-03 "
         "1998-05-31"},
        {"the second-to-last Monday, 6 times", kNewYork, "19970922T090000", "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
         "1997-09-01", "1999-01-01", "1997-09-22 1997-10-20 1997-11-17 1997-12-22 1998-01-19 1998-02-16"},
        {"the third-to-last day", kNewYork, "19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3", "1997-09-01", "1998-03-01",
         "1997-09-28 1997-10-29 1997-11-28 1997-12-29 1998-01-29 1998-02-26"},
        {"the third-to-last day, years on", kNewYork, "19970928T090000", "FREQ=MONTHLY;BYMONTHDAY=-3", "2029-12-01",
         "2030-04-01", "2029-12-29 2030-01-29 2030-02-26 2030-03-29"},
        {"the 2nd and 15th, 10 times", kNewYork, "19970902T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
         "1997-09-01", "1999-01-01",
         "1997-09-02 1997-09-15 1997-10-02 1997-10-15 1997-11-02 1997-11-15 1997-12-02 1997-12-15 1998-01-02 "
         "1998-01-15"},
        {"the first and last day, 10 times", kNewYork, "19970930T090000", "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
         "1997-09-01", "1999-01-01",
         "1997-09-30 1997-10-01 1997-10-31 1997-11-01 1997-11-30 1997-12-01 1997-12-31 1998-01-01 1998-01-31 "
         "1998-02-01"},
        {"the 10th to 15th every 18 months", kNewYork, "19970910T090000",
         "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15", "1997-09-01", "2001-01-01",
         "1997-09-10 1997-09-11 1997-09-12 1997-09-13 1997-09-14 1997-09-15 1999-03-10 1999-03-11 1999-03-12 "
         "1999-03-13"},
        {"every Tuesday, every other month", kNewYork, "19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
         "1997-09-01", "1997-12-01",
         "1997-09-02 1997-09-09 1997-09-16 1997-09-23 1997-09-30 1997-11-04 1997-11-11 1997-11-18 1997-11-25"},
        {"every Tuesday, every other month, years on", kNewYork, "19970902T090000", "FREQ=MONTHLY;INTERVAL=2;BYDAY=TU",
         "2030-01-01", "2030-04-01",
         "2030-01-01 2030-01-08 2030-01-15 2030-01-22 2030-01-29 2030-03-05 2030-03-12 2030-03-19 2030-03-26"},
        {"June and July, 10 times", kNewYork, "19970610T090000", "FREQ=YEARLY;COUNT=10;BYMONTH=6,7", "1997-01-01",
         "2005-01-01",
         "1997-06-10 1997-07-10 1998-06-10 1998-07-10 1999-06-10 1999-07-10 2000-06-10 2000-07-10 2001-06-10 "
         "2001-07-10"},
        {"January to March every other year", kNewYork, "19970310T090000",
         "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3", "1997-01-01", "2005-01-01",
         "1997-03-10 1999-01-10 1999-02-10 1999-03-10 2001-01-10 2001-02-10 2001-03-10 2003-01-10 2003-02-10 "
         "2003-03-10"},
        {"days 1, 100 and 200 every third year", kNewYork, "19970101T090000",
         "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200", "1997-01-01", "2010-01-01",
         "1997-01-01 1997-04-10 1997-07-19 2000-01-01 2000-04-09 2000-07-18 2003-01-01 2003-04-10 2003-07-19 "
         "2006-01-01"},
        {"the 20th Monday", kNewYork, "19970519T090000", "FREQ=YEARLY;BYDAY=20MO", "1997-01-01", "2000-01-01",
         "1997-05-19 1998-05-18 1999-05-17"},
        {"the 20th Monday, years on", kNewYork, "19970519T090000", "FREQ=YEARLY;BYDAY=20MO", "2029-01-01", "2031-01-01",
         "2029-05-14 2030-05-20"},
        {"Monday of week 20", kNewYork, "19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "1997-01-01",
         "2000-01-01", "1997-05-12 1998-05-11 1999-05-17"},
        {"Monday of week 20, years on", kNewYork, "19970512T090000", "FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "2029-01-01",
         "2031-01-01", "2029-05-14 2030-05-13"},
        {"Thursdays in March", kNewYork, "19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH", "1997-01-01",
         "2000-01-01",
         "1997-03-13 1997-03-20 1997-03-27 1998-03-05 1998-03-12 1998-03-19 1998-03-26 1999-03-04 1999-03-11 "
         "1999-03-18 1999-03-25"},
        {"Thursdays in March, years on", kNewYork, "19970313T090000", "FREQ=YEARLY;BYMONTH=3;BYDAY=TH", "2030-01-01",
         "2031-01-01", "2030-03-07 2030-03-14 2030-03-21 2030-03-28"},
        {"Thursdays in June to August", kNewYork, "19970605T090000", "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8", "1997-01-01",
         "1998-01-01",
         "1997-06-05 1997-06-12 1997-06-19 1997-06-26 1997-07-03 1997-07-10 1997-07-17 1997-07-24 1997-07-31 "
         "1997-08-07 1997-08-14 1997-08-21 1997-08-28"},
        {"Thursdays in June to August, years on", kNewYork, "19970605T090000", "FREQ=YEARLY;BYDAY=TH;BYMONTH=6,7,8",
         "2029-01-01", "2030-01-01",
         "2029-06-07 2029-06-14 2029-06-21 2029-06-28 2029-07-05 2029-07-12 2029-07-19 2029-07-26 2029-08-02 "
         "2029-08-09 2029-08-16 2029-08-23 2029-08-30"},
        {"Friday the 13th", kNewYork, "19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", "1997-01-01",
         "2001-01-01", "1998-02-13 1998-03-13 1998-11-13 1999-08-13 2000-10-13",
         "EXDATE;TZID=America/New_York:19970902T090000\r\n"},
        {"Friday the 13th, years on", kNewYork, "19970902T090000", "FREQ=MONTHLY;BYDAY=FR;BYMONTHDAY=13", "2029-01-01",
         "2031-01-01", "2029-04-13 2029-07-13 2030-09-13 2030-12-13",
         "EXDATE;TZID=America/New_York:19970902T090000\r\n"},
        {"the Saturday after the first Sunday", kNewYork, "19970913T090000",
         "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13", "1997-09-01", "1998-07-01",
         "1997-09-13 1997-10-11 1997-11-08 1997-12-13 1998-01-10 1998-02-07 1998-03-07 1998-04-11 1998-05-09 "
         "1998-06-13"},
        {"the Saturday after the first Sunday, years on", kNewYork, "19970913T090000",
         "FREQ=MONTHLY;BYDAY=SA;BYMONTHDAY=7,8,9,10,11,12,13", "2030-01-01", "2030-04-01",
         "2030-01-12 2030-02-09 2030-03-09"},
        {"election day", kNewYork, "19961105T090000",
         "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "1996-01-01", "2005-01-01",
         "1996-11-05 2000-11-07 2004-11-02"},
        {"election day, years on", kNewYork, "19961105T090000",
         "FREQ=YEARLY;INTERVAL=4;BYMONTH=11;BYDAY=TU;BYMONTHDAY=2,3,4,5,6,7,8", "2027-01-01", "2031-01-01",
         "2028-11-07"},
        {"the third Tuesday, Wednesday or Thursday, 3 times", kNewYork, "19970904T090000",
         "FREQ=MONTHLY;COUNT=3;BYDAY=TU,WE,TH;BYSETPOS=3", "1997-09-01", "1998-01-01",
         "1997-09-04 1997-10-07 1997-11-06"},
        {"the second-to-last weekday", kNewYork, "19970929T090000", "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2",
         "1997-09-01", "1998-04-01", "1997-09-29 1997-10-30 1997-11-27 1997-12-30 1998-01-29 1998-02-26 1998-03-30"},
        {"the second-to-last weekday, years on", kNewYork, "19970929T090000",
         "FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-2", "2029-12-01", "2030-03-01",
         "2029-12-28 2030-01-30 2030-02-27"},
        {"every 15 minutes, 6 times", kNewYork, "19970902T090000", "FREQ=MINUTELY;INTERVAL=15;COUNT=6", "1997-09-01",
         "1997-10-01",
         "1997-09-02 1997-09-02T09:15 1997-09-02T09:30 1997-09-02T09:45 1997-09-02T10:00 1997-09-02T10:15"},
        {"every hour and a half, 4 times", kNewYork, "19970902T090000", "FREQ=MINUTELY;INTERVAL=90;COUNT=4",
         "1997-09-01", "1997-10-01", "1997-09-02 1997-09-02T10:30 1997-09-02T12:00 1997-09-02T13:30"},
        {"every 20 minutes from 9:00 to 16:40", kNewYork, "19970902T090000",
         "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "1997-09-02", "1997-09-03",
         "1997-09-02 1997-09-02T09:20 1997-09-02T09:40 1997-09-02T10:00 1997-09-02T10:20 1997-09-02T10:40 "
         "1997-09-02T11:00 1997-09-02T11:20 1997-09-02T11:40 1997-09-02T12:00 1997-09-02T12:20 1997-09-02T12:40 "
         "1997-09-02T13:00 1997-09-02T13:20 1997-09-02T13:40 1997-09-02T14:00 1997-09-02T14:20 1997-09-02T14:40 "
         "1997-09-02T15:00 1997-09-02T15:20 1997-09-02T15:40 1997-09-02T16:00 1997-09-02T16:20 1997-09-02T16:40"},
        {"every 20 minutes from 9:00 to 16:40, years on (15:40 lasts into the span)", kNewYork, "19970902T090000",
         "FREQ=DAILY;BYHOUR=9,10,11,12,13,14,15,16;BYMINUTE=0,20,40", "2030-01-02T16:00", "2030-01-03",
         "2030-01-02T15:40 2030-01-02T16:00 2030-01-02T16:20 2030-01-02T16:40"},
        {"weeks starting on Monday", kNewYork, "19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
         "1997-08-01", "1997-09-01", "1997-08-05 1997-08-10 1997-08-19 1997-08-24"},
        {"weeks starting on Sunday", kNewYork, "19970805T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
         "1997-08-01", "1997-09-01", "1997-08-05 1997-08-17 1997-08-19 1997-08-31"},
        {"the 30th of February is not a day", kNewYork, "20070115T090000", "FREQ=MONTHLY;BYMONTHDAY=15,30;COUNT=5",
         "2007-01-01", "2008-01-01", "2007-01-15 2007-01-30 2007-02-15 2007-03-15 2007-03-30"},
    });
}

// Rules built from filter combinations whose results are easy to get wrong: BYSETPOS within a week
// or a day, days counted back from a month's end across leap years, ISO week numbers near the
// year's edges, and the day WKST starts the week on.
TEST(RecurrenceRules, ShapesEasilyExpandedWrongly)
{
    // With BYMONTHDAY=-1 the last day of February 2028 is the 29th and of 2025 the 28th. Week 1 of
    // 2026 begins on Monday 2025-12-29, since 2026-01-01 is a Thursday, so that Monday falls in
    // the year before its week's number. The duplicate BYDAY and BYHOUR entries must still give
    // COUNT distinct instances.
    std::vector<Case> cases{
        {"the last of Monday and Friday in each week", kBerlin, "20250110T090000",
         "FREQ=WEEKLY;BYDAY=MO,FR;BYSETPOS=-1", "2025-01-01", "2025-02-01",
         "2025-01-10 2025-01-17 2025-01-24 2025-01-31"},
        {"the last of Monday and Friday in each week, years on", kBerlin, "20250110T090000",
         "FREQ=WEEKLY;BYDAY=MO,FR;BYSETPOS=-1", "2030-03-01", "2030-04-01",
         "2030-03-01 2030-03-08 2030-03-15 2030-03-22 2030-03-29"},
        {"daily on the last day of the month", kBerlin, "20250131T090000", "FREQ=DAILY;BYMONTHDAY=-1", "2025-01-01",
         "2025-04-01", "2025-01-31 2025-02-28 2025-03-31"},
        {"daily on the last day of the month, years on", kBerlin, "20250131T090000", "FREQ=DAILY;BYMONTHDAY=-1",
         "2028-01-01", "2028-04-01", "2028-01-31 2028-02-29 2028-03-31"},
        {"daily on the 15th and the last day", kBerlin, "20250131T090000", "FREQ=DAILY;BYMONTHDAY=15,-1", "2025-01-01",
         "2025-04-01", "2025-01-31 2025-02-15 2025-02-28 2025-03-15 2025-03-31"},
        {"daily on the 15th and the last day, years on", kBerlin, "20250131T090000", "FREQ=DAILY;BYMONTHDAY=15,-1",
         "2028-02-01", "2028-04-01", "2028-02-15 2028-02-29 2028-03-15 2028-03-31"},
        {"monthly on the last day", kBerlin, "20250131T090000", "FREQ=MONTHLY;BYMONTHDAY=-1", "2028-01-01",
         "2028-04-01", "2028-01-31 2028-02-29 2028-03-31"},
        // The start, on week 2, is the first instance all the same.
        {"Monday of week 1", kBerlin, "20250106T090000", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO", "2025-01-01", "2027-02-01",
         "2025-01-06 2025-12-29 2027-01-04"},
        {"Monday of week 1, years on", kBerlin, "20250106T090000", "FREQ=YEARLY;BYWEEKNO=1;BYDAY=MO", "2029-01-01",
         "2031-01-01", "2029-01-01 2029-12-31 2030-12-30"},
        {"Sunday of the last week, 3 times", kBerlin, "20251228T090000", "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=SU;COUNT=3",
         "2025-12-01", "2031-01-01", "2025-12-28 2027-01-03 2028-01-02"},
        {"Sunday of the last week", kBerlin, "20251228T090000", "FREQ=YEARLY;BYWEEKNO=-1;BYDAY=SU", "2028-12-01",
         "2031-01-01", "2028-12-31 2029-12-30 2030-12-29"},
        {"a December Sunday of week 1, weeks from Sunday", kBerlin, "20281231T090000",
         "FREQ=YEARLY;BYWEEKNO=1;BYMONTH=12;BYDAY=SU;WKST=SU", "2028-12-01", "2029-02-01", "2028-12-31"},
        {"a December Sunday of week 1, weeks from Sunday, years on", kBerlin, "20281231T090000",
         "FREQ=YEARLY;BYWEEKNO=1;BYMONTH=12;BYDAY=SU;WKST=SU", "2030-01-01", "2036-01-01",
         "2030-12-29 2034-12-31 2035-12-30"},
        // Every sixth year from 2009, those with a week 53: 2009, 2015, then none until 2093.
        {"the Thursday of week 53 every sixth year", kBerlin, "20091231T090000",
         "FREQ=YEARLY;BYWEEKNO=53;INTERVAL=6;BYDAY=TH;COUNT=4", "2093-12-01", "2100-01-01", "2093-12-31 2099-12-31"},
        {"the Thursday of week 53 every sixth year, read across the gap", kBerlin, "20091231T090000",
         "FREQ=YEARLY;BYWEEKNO=53;INTERVAL=6;BYDAY=TH", "2015-01-01", "2094-01-01", "2015-12-31 2093-12-31"},
        // Counted from 1908 over the years passed: 2020-12-31 is the 21st Thursday of a week 53.
        {"the Thursday of week 53 from 1908, 21 times", kBerlin, "19081231T090000",
         "FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=21", "2015-12-01", "2033-01-01", "2015-12-31 2020-12-31"},
        {"the Thursday of week 53 from 1908, 60 times", kBerlin, "19081231T090000",
         "FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=60", "2026-12-01", "2033-01-01", "2026-12-31 2032-12-30"},
        {"the later time of the 1st of March, 10 times", kBerlin, "20200301T170000",
         "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=1;BYHOUR=9,17;BYSETPOS=-1;COUNT=10", "2029-01-01", "2031-01-01",
         "2029-03-01T17:00"},
        // BYSETPOS picks from each period's set of days at each time.
        {"the later of two times each day", kBerlin, "20250301T170000", "FREQ=DAILY;BYHOUR=9,17;BYSETPOS=-1;COUNT=3",
         "2025-03-01", "2025-03-10", "2025-03-01T17:00 2025-03-02T17:00 2025-03-03T17:00"},
        {"the earlier of two times each day, years on", kBerlin, "20250301T090000", "FREQ=DAILY;BYHOUR=9,17;BYSETPOS=1",
         "2030-03-01", "2030-03-03", "2030-03-01 2030-03-02"},
        {"the last Monday of the month at the later time", kBerlin, "20250331T170000",
         "FREQ=MONTHLY;BYDAY=MO;BYHOUR=9,17;BYSETPOS=-1;COUNT=3", "2025-03-01", "2026-01-01",
         "2025-03-31T17:00 2025-04-28T17:00 2025-05-26T17:00"},
        {"the second half hour of the first of the month, years on", kBerlin, "20250101T093000",
         "FREQ=MONTHLY;BYMONTHDAY=1;BYHOUR=9;BYMINUTE=0,30;BYSETPOS=2", "2030-06-01", "2030-08-01",
         "2030-06-01T09:30 2030-07-01T09:30"},
        // A day named twice is still one instance, counted once.
        {"Tuesday named twice", kBerlin, "20250304T090000", "FREQ=WEEKLY;BYDAY=TU,TH,TU;COUNT=4", "2025-03-01",
         "2025-04-01", "2025-03-04 2025-03-06 2025-03-11 2025-03-13"},
        {"an hour named twice", kBerlin, "20250301T090000", "FREQ=DAILY;BYHOUR=9,9;COUNT=3", "2025-03-01", "2025-04-01",
         "2025-03-01 2025-03-02 2025-03-03"},
    };
    // Every other week on Tuesday and Sunday: which Sunday goes with the start's Tuesday
    // depends on the day the weeks start.
    const struct {
        // The rule, the only thing that differs between rows.
        const char* rule;
        // The instances read over August 2025, from Tuesday 2025-08-05.
        const char* near;
        // The instances read over June 2030, far from the start.
        const char* later;
    } weeks[] = {
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=MO", "2025-08-05 2025-08-10 2025-08-19 2025-08-24",
         "2030-06-04 2030-06-09 2030-06-18 2030-06-23"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=TU", "2025-08-05 2025-08-10 2025-08-19 2025-08-24",
         "2030-06-04 2030-06-09 2030-06-18 2030-06-23"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=WE", "2025-08-05 2025-08-17 2025-08-19 2025-08-31",
         "2030-06-02 2030-06-04 2030-06-16 2030-06-18 2030-06-30"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=TH", "2025-08-05 2025-08-17 2025-08-19 2025-08-31",
         "2030-06-02 2030-06-04 2030-06-16 2030-06-18 2030-06-30"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=FR", "2025-08-05 2025-08-17 2025-08-19 2025-08-31",
         "2030-06-02 2030-06-04 2030-06-16 2030-06-18 2030-06-30"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=SA", "2025-08-05 2025-08-17 2025-08-19 2025-08-31",
         "2030-06-02 2030-06-04 2030-06-16 2030-06-18 2030-06-30"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,SU;WKST=SU", "2025-08-05 2025-08-17 2025-08-19 2025-08-31",
         "2030-06-02 2030-06-04 2030-06-16 2030-06-18 2030-06-30"},
    };
    // From Tuesday 2025-08-05: with WKST=MO the week runs 08-04 to 08-10 and with WKST=TU it runs
    // 08-05 to 08-11, so Sunday 08-10 shares the start's week. With WKST=SU the week runs 08-03 to
    // 08-09, its Sunday comes before the start, and the next counted week gives Sunday 08-17 with
    // Tuesday 08-19.
    for (const auto& w : weeks) {
        // Each WKST row yields two cases that share a start and rule: one read over the start's
        // month.
        cases.push_back({"weeks from WKST", kNewYork, "20250805T090000", w.rule, "2025-08-01", "2025-09-01", w.near});
        // ...and one read in June 2030, where the expected texts show whether the two-week phase
        // still holds.
        cases.push_back(
            {"weeks from WKST, years on", kNewYork, "20250805T090000", w.rule, "2030-06-01", "2030-07-01", w.later});
    }
    // The fixed rows and the generated WKST rows run as one table.
    expectAll(cases);
}

// Each of the eight rules is read from all seven days of the week of 2018-01-01 as start, and the
// COUNT, UNTIL and EXDATE rows added at the end show the same week grouping holds when instances
// are counted or taken away.
TEST(RecurrenceRules, TheStartsWeekIsTheFirstOfTheInterval)
{
    // RFC 5545, 3.3.10 and the WKST example of 3.8.5.3: a weekly rule's INTERVAL counts weeks
    // that begin on WKST, the start's own week the first of them, so a day of the rule later in
    // that week is an instance. Mondays 2018-01-01 to Sunday 2018-01-07 as starts, at 09:00 New
    // York; the days below were counted by hand from the start's week. With WKST=MO all seven
    // starts share the week of 2018-01-01; with WKST=SU the Sunday begins the next one.
    const struct {
        // The weekly rule, whose INTERVAL and WKST fix which weeks count.
        const char* rule;
        const char* weekdayStarts; // the rule's days for a start from Monday to Saturday
        const char* sundayStart;   // ... and for the Sunday
        const char* weekdayLater;  // read 2026-01-04 to 2026-02-01
        // The same later span, for the Sunday start.
        const char* sundayLater;
    } rows[] = {
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;WKST=MO", "2018-01-07 2018-01-21 2018-02-04",
         "2018-01-07 2018-01-21 2018-02-04", "2026-01-11 2026-01-25", "2026-01-11 2026-01-25"},
        {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SU;WKST=MO", "2018-01-07 2018-01-28", "2018-01-07 2018-01-28",
         "2026-01-04 2026-01-25", "2026-01-04 2026-01-25"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU;WKST=MO",
         "2018-01-06 2018-01-07 2018-01-20 2018-01-21 2018-02-03 2018-02-04",
         "2018-01-06 2018-01-07 2018-01-20 2018-01-21 2018-02-03 2018-02-04",
         "2026-01-10 2026-01-11 2026-01-24 2026-01-25", "2026-01-10 2026-01-11 2026-01-24 2026-01-25"},
        {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SA,SU;WKST=MO", "2018-01-06 2018-01-07 2018-01-27 2018-01-28",
         "2018-01-06 2018-01-07 2018-01-27 2018-01-28", "2026-01-04 2026-01-24 2026-01-25",
         "2026-01-04 2026-01-24 2026-01-25"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;WKST=SU", "2018-01-14 2018-01-28", "2018-01-07 2018-01-21 2018-02-04",
         "2026-01-04 2026-01-18", "2026-01-11 2026-01-25"},
        {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SU;WKST=SU", "2018-01-21", "2018-01-07 2018-01-28", "2026-01-18",
         "2026-01-04 2026-01-25"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=SA,SU;WKST=SU", "2018-01-06 2018-01-14 2018-01-20 2018-01-28 2018-02-03",
         "2018-01-07 2018-01-13 2018-01-21 2018-01-27 2018-02-04", "2026-01-04 2026-01-10 2026-01-18 2026-01-24",
         "2026-01-11 2026-01-17 2026-01-25 2026-01-31"},
        {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SA,SU;WKST=SU", "2018-01-06 2018-01-21 2018-01-27",
         "2018-01-07 2018-01-13 2018-01-28 2018-02-03", "2026-01-18 2026-01-24",
         "2026-01-04 2026-01-10 2026-01-25 2026-01-31"},
    };
    // A deque's push_back never moves the strings already stored, so the c_str pointers held in
    // earlier cases stay valid; in a vector a reallocation would leave them dangling.
    std::deque<std::string> texts; // the cases point into these
    // Two cases for each row and start day, 112 in all, before the fixed rows are appended.
    std::vector<Case> cases;
    // Every row is tried with all seven starts.
    for (const auto& r : rows) {
        // The 1st to the 7th of January 2018 run from Monday to Sunday.
        for (int day = 1; day <= 7; ++day) {
            const QDate start(2018, 1, day);
            // Only Sunday's week changes with WKST=SU, so it takes the table's separate columns.
            const bool sunday = day == 7;
            // The start, then the rule's days after it.
            QStringList near{start.toString(Qt::ISODate)};
            // Only the rule's days after the start are kept, and the start is put first. For a
            // Saturday 2018-01-06 start on the SA,SU row the listed 01-06 is dropped as equal to
            // the start, so that day shows once.
            for (const QString& d : QString::fromLatin1(sunday ? r.sundayStart : r.weekdayStarts).split(' '))
                if (QDate::fromString(d, Qt::ISODate) > start) near << d;
            // The start in DTSTART's compact local form, such as "20180106T090000", with the zone
            // added by startsOf.
            texts.push_back(start.toString(QStringLiteral("yyyyMMdd'T'090000")).toStdString());
            // The pointer is taken right after its string is stored, and stays valid through the
            // later pushes.
            const char* dtstart = texts.back().c_str();
            // The expected text is stored the same way, since its QStringList is gone once this
            // loop body ends.
            texts.push_back(near.join(' ').toStdString());
            // Read from the start's week to 2018-02-05, a span long enough to reach the third
            // Sunday of the rules with INTERVAL=3.
            cases.push_back(
                {"near the start", kNewYork, dtstart, r.rule, "2018-01-01", "2018-02-05", texts.back().c_str()});
            // The later reads take the table's texts as they stand, since the start lies far
            // outside the span and so cannot appear there.
            cases.push_back({"years on", kNewYork, dtstart, r.rule, "2026-01-04", "2026-02-01",
                             sunday ? r.sundayLater : r.weekdayLater});
        }
    }
    // COUNT, UNTIL and EXDATE count from the same weeks, the start the first instance.
    const char* monday = "20180101T090000";
    // UNTIL=20180121T140000Z is 09:00 in New York, so the Sunday 01-21 instance is kept and UNTIL
    // is inclusive. Under the EXDATE row the taken-away 01-07 still counts towards COUNT=3, so
    // 02-04 never appears and only two instances show.
    cases.insert(
        cases.end(),
        {
            {"as the report read it", kNewYork, "20180101T093000", "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU", "2026-01-05",
             "2026-02-01", "2026-01-11T09:30 2026-01-25T09:30"},
            {"3 times", kNewYork, monday, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;COUNT=3", "2018-01-01", "2018-02-05",
             "2018-01-01 2018-01-07 2018-01-21"},
            {"3 times, weeks from Sunday", kNewYork, monday, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;WKST=SU;COUNT=3",
             "2018-01-01", "2018-02-05", "2018-01-01 2018-01-14 2018-01-28"},
            {"until the third Sunday", kNewYork, monday, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;UNTIL=20180121T140000Z",
             "2018-01-01", "2018-02-05", "2018-01-01 2018-01-07 2018-01-21"},
            {"3 times, the first Sunday taken away", kNewYork, monday, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;COUNT=3",
             "2018-01-01", "2018-02-05", "2018-01-01 2018-01-21", "EXDATE;TZID=America/New_York:20180107T090000\r\n"},
            // The start and the Sundays of 2018-01-07 + 14 k for k up to 209 (2026-01-11).
            {"211 times, read at the end", kNewYork, monday, "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU;COUNT=211", "2026-01-04",
             "2026-02-01", "2026-01-11"},
        });
    // Runs the generated rows and the fixed ones as one table.
    expectAll(cases);
}

// Also checks RDATE and EXDATE alongside several rules, and that a rule the store will not expand
// does not hide the other rules' instances.
TEST(RecurrenceRules, EveryRuleOfTheSetCounts)
{
    // The set is every RRULE's instances and every RDATE, less the EXDATEs; an instance two
    // rules give is one.
    const char* monthly = "RRULE:FREQ=MONTHLY;BYMONTHDAY=2;COUNT=3\r\n";
    // In the first row, 1997-09-02 is both a Tuesday and the 2nd, so the two COUNT=3 rules give
    // five instances, not six; adding RDATE 09-20 and taking away 10-02 with EXDATE also leaves
    // five. 2030-04-02 is both a Tuesday and the 2nd and shows once. 200 000 minutes is about 139
    // days, so the minutely rule ends in late May 2026, before the June span is read.
    expectAll({
        {"two rules", kNewYork, "19970902T090000", "FREQ=WEEKLY;BYDAY=TU;COUNT=3", "1997-09-01", "1998-01-01",
         "1997-09-02 1997-09-09 1997-09-16 1997-10-02 1997-11-02", monthly},
        {"two rules, a date added and one taken away", kNewYork, "19970902T090000", "FREQ=WEEKLY;BYDAY=TU;COUNT=3",
         "1997-09-01", "1998-01-01", "1997-09-02 1997-09-09 1997-09-16 1997-09-20 1997-11-02",
         "RRULE:FREQ=MONTHLY;BYMONTHDAY=2;COUNT=3\r\nRDATE;TZID=America/New_York:19970920T090000\r\n"
         "EXDATE;TZID=America/New_York:19971002T090000\r\n"},
        {"two rules, years on", kNewYork, "19970902T090000", "FREQ=WEEKLY;BYDAY=TU", "2030-01-01", "2030-01-10",
         "2030-01-01 2030-01-02 2030-01-08", "RRULE:FREQ=MONTHLY;BYMONTHDAY=2\r\n"},
        {"two rules on one day, years on", kNewYork, "19970902T090000", "FREQ=WEEKLY;BYDAY=TU", "2030-04-01",
         "2030-05-01", "2030-04-02 2030-04-09 2030-04-16 2030-04-23 2030-04-30", "RRULE:FREQ=MONTHLY;BYMONTHDAY=2\r\n"},
        // A rule too costly to expand (200 000 minutes from the start, ending in May) gives up its
        // own instances only: the Mondays and the added date stay, whichever rule comes first.
        {"a costly rule beside a weekly one", kBerlin, "20260105T090000", "FREQ=WEEKLY;BYDAY=MO", "2026-06-01",
         "2026-06-16", "2026-06-01 2026-06-08 2026-06-15", "RRULE:FREQ=MINUTELY;INTERVAL=1;COUNT=200000\r\n"},
        {"a costly rule before a weekly one and a date", kBerlin, "20260105T090000",
         "FREQ=MINUTELY;INTERVAL=1;COUNT=200000", "2026-06-01", "2026-06-16",
         "2026-06-01 2026-06-08 2026-06-10T14:00 2026-06-15",
         "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nRDATE;TZID=Europe/Berlin:20260610T140000\r\n"},
    });
}

// Each case starts on a Wednesday the rule itself never gives, so the start's place in the count
// and in UNTIL, EXDATE and overrides is seen directly.
TEST(RecurrenceRules, TheStartIsTheFirstInstanceWhetherTheRuleGivesItOrNot)
{
    // RFC 5545, 3.3.10: "The DTSTART property value always counts as the first occurrence", in
    // COUNT too; 3.8.5.3: EXDATE takes it away, and RECURRENCE-ID replaces it, as any other.
    // Wednesday 2026-01-07 with rules that give other days (or times), on each way a rule is
    // expanded: near the start, and read later where what is left of its count is worked out.
    const char* wednesday = "20260107T090000";
    // The text closes the series' VEVENT and opens a second with the same UID whose RECURRENCE-ID
    // is the start; startsOf's closing END:VEVENT ends it, so the override moves the 09:00 start
    // to 14:00 and has no RRULE of its own.
    const char* overrideOfTheStart = "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:r\r\n"
                                     "RECURRENCE-ID;TZID=Europe/Berlin:20260107T090000\r\n"
                                     "DTSTART;TZID=Europe/Berlin:20260107T140000\r\nDURATION:PT30M\r\n";
    // The start is instance one of COUNT=3, so only two Thursdays follow, and a read from 01-14
    // gives just 01-15. UNTIL=20260107T220000Z is 23:00 Berlin time, before Thursday 01-08,
    // leaving only the start, as does an UNTIL before the start. In the UTC row, 08:00Z is 09:00
    // Berlin time in January and prints as a day. The all-day start prints with T00:00, since its
    // local time is midnight.
    expectAll({
        {"weekly on Thursdays", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH", "2026-01-01", "2026-01-23",
         "2026-01-07 2026-01-08 2026-01-15 2026-01-22"},
        {"weekly on Thursdays, 3 times", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=3", "2026-01-01", "2026-03-01",
         "2026-01-07 2026-01-08 2026-01-15"},
        {"weekly on Thursdays, 3 times, read from the second week", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=3",
         "2026-01-14", "2026-03-01", "2026-01-15"},
        {"weekly on Thursdays, 3 times, read after", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=3", "2026-01-20",
         "2026-03-01", ""},
        {"weekly on Thursdays, once", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=1", "2026-01-01", "2026-03-01",
         "2026-01-07"},
        {"until before the first Thursday", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;UNTIL=20260107T220000Z",
         "2026-01-01", "2026-03-01", "2026-01-07"},
        {"until before the start", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;UNTIL=20260101T000000Z", "2026-01-01",
         "2026-03-01", "2026-01-07"},
        {"the start taken away, still counted", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=3", "2026-01-01",
         "2026-03-01", "2026-01-08 2026-01-15", "EXDATE;TZID=Europe/Berlin:20260107T090000\r\n"},
        {"the start replaced", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=3", "2026-01-01", "2026-03-01",
         "2026-01-07T14:00 2026-01-08 2026-01-15", overrideOfTheStart},
        {"a start the rule gives is one instance", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=WE,TH;COUNT=3", "2026-01-01",
         "2026-03-01", "2026-01-07 2026-01-08 2026-01-14"},
        {"monthly on the 15th, 3 times", kBerlin, wednesday, "FREQ=MONTHLY;BYMONTHDAY=15;COUNT=3", "2026-01-01",
         "2026-06-01", "2026-01-07 2026-01-15 2026-02-15"},
        {"monthly on the 15th, 3 times, read later", kBerlin, wednesday, "FREQ=MONTHLY;BYMONTHDAY=15;COUNT=3",
         "2026-02-01", "2026-06-01", "2026-02-15"},
        {"daily at 10, twice", kBerlin, wednesday, "FREQ=DAILY;BYHOUR=10;COUNT=2", "2026-01-01", "2026-02-01",
         "2026-01-07 2026-01-07T10:00"},
        {"hourly at 10 and 11, 3 times", kBerlin, wednesday, "FREQ=HOURLY;BYHOUR=10,11;COUNT=3", "2026-01-01",
         "2026-02-01", "2026-01-07 2026-01-07T10:00 2026-01-07T11:00"},
        {"the last of Monday and Friday each week, 3 times", kBerlin, wednesday,
         "FREQ=WEEKLY;BYDAY=MO,FR;BYSETPOS=-1;COUNT=3", "2026-01-01", "2026-03-01", "2026-01-07 2026-01-09 2026-01-16"},
        // The Thursdays of week 2: 2026-01-08, 2027-01-14, then 2028-01-13 past the count.
        {"the Thursday of week 2, 3 times", kBerlin, wednesday, "FREQ=YEARLY;BYWEEKNO=2;BYDAY=TH;COUNT=3", "2026-01-01",
         "2029-01-01", "2026-01-07 2026-01-08 2027-01-14"},
        {"the Thursday of week 2, 3 times, read years on", kBerlin, wednesday,
         "FREQ=YEARLY;BYWEEKNO=2;BYDAY=TH;COUNT=3", "2028-01-01", "2029-01-01", ""},
        {"all day, weekly on Thursdays, twice", kBerlin, ";VALUE=DATE:20260107", "FREQ=WEEKLY;BYDAY=TH;COUNT=2",
         "2026-01-01", "2026-03-01", "2026-01-07T00:00 2026-01-08T00:00"},
        {"floating, weekly on Thursdays, twice", kBerlin, ":20260107T090000", "FREQ=WEEKLY;BYDAY=TH;COUNT=2",
         "2026-01-01", "2026-03-01", "2026-01-07 2026-01-08"},
        {"in UTC, weekly on Thursdays, twice", kBerlin, ":20260107T080000Z", "FREQ=WEEKLY;BYDAY=TH;COUNT=2",
         "2026-01-01", "2026-03-01", "2026-01-07 2026-01-08"},
        // Each rule is read with the start as its first instance, as if it were the only one.
        {"two rules, neither giving the start", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=2", "2026-01-01",
         "2026-03-01", "2026-01-07 2026-01-08 2026-01-09", "RRULE:FREQ=WEEKLY;BYDAY=FR;COUNT=2\r\n"},
        {"two rules, one giving the start", kBerlin, wednesday, "FREQ=WEEKLY;BYDAY=TH;COUNT=2", "2026-01-01",
         "2026-03-01", "2026-01-07 2026-01-08 2026-01-14", "RRULE:FREQ=WEEKLY;BYDAY=WE;COUNT=2\r\n"},
    });
}

// INTERVAL=4 from 09:00 repeats its times each day, since 24 is a multiple of 4, and on the wall
// clock those stay 9, 13 and 17 after Berlin's 2026-03-29 change. Five-hour steps meet 09:00 every
// 120 hours, the least common multiple of 5 and 24. Eight-hour steps from Saturday 01:00 give
// 01:00, 09:00 and 17:00, and the next step falls on Sunday. Fifteen-minute steps never reach
// minute 20, so BYMINUTE=0,15,20 keeps only :00 and :15.
TEST(RecurrenceRules, HourlyAndMinutelyRulesWithFilters)
{
    // The filters limit the rule's steps, which are counted on the wall clock from the start.
    expectAll({
        {"every 20 minutes from 9:00 to 16:40, minutely", kNewYork, "19970902T090000",
         "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", "1997-09-02", "1997-09-03",
         "1997-09-02 1997-09-02T09:20 1997-09-02T09:40 1997-09-02T10:00 1997-09-02T10:20 1997-09-02T10:40 "
         "1997-09-02T11:00 1997-09-02T11:20 1997-09-02T11:40 1997-09-02T12:00 1997-09-02T12:20 1997-09-02T12:40 "
         "1997-09-02T13:00 1997-09-02T13:20 1997-09-02T13:40 1997-09-02T14:00 1997-09-02T14:20 1997-09-02T14:40 "
         "1997-09-02T15:00 1997-09-02T15:20 1997-09-02T15:40 1997-09-02T16:00 1997-09-02T16:20 1997-09-02T16:40"},
        {"every 20 minutes from 9:00 to 16:40, minutely, the next morning", kNewYork, "19970902T090000",
         "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", "1997-09-02T16:30", "1997-09-03T09:30",
         "1997-09-02T16:20 1997-09-02T16:40 1997-09-03 1997-09-03T09:20"},
        {"every 20 minutes from 9:00 to 16:40, minutely, years on", kNewYork, "19970902T090000",
         "FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10,11,12,13,14,15,16", "2030-01-02T16:00", "2030-01-03",
         "2030-01-02T15:40 2030-01-02T16:00 2030-01-02T16:20 2030-01-02T16:40"},
        {"every 4 hours at 9, 13 and 17 on Mondays and Wednesdays", kBerlin, "20260105T090000",
         "FREQ=HOURLY;INTERVAL=4;BYDAY=MO,WE;BYHOUR=9,13,17", "2026-01-04", "2026-01-09",
         "2026-01-05 2026-01-05T13:00 2026-01-05T17:00 2026-01-07 2026-01-07T13:00 2026-01-07T17:00"},
        {"every 4 hours at 9, 13 and 17 on Mondays and Wednesdays, after the clocks change", kBerlin, "20260105T090000",
         "FREQ=HOURLY;INTERVAL=4;BYDAY=MO,WE;BYHOUR=9,13,17", "2026-03-29", "2026-04-02",
         "2026-03-30 2026-03-30T13:00 2026-03-30T17:00 2026-04-01 2026-04-01T13:00 2026-04-01T17:00"},
        // Steps of 5 hours meet 9:00 again every fifth day.
        {"every 5 hours, at 9 only", kBerlin, "20260105T090000", "FREQ=HOURLY;INTERVAL=5;BYHOUR=9", "2026-01-01",
         "2026-01-21", "2026-01-05 2026-01-10 2026-01-15 2026-01-20"},
        {"every 5 hours, at 9 only, years on", kBerlin, "20260105T090000", "FREQ=HOURLY;INTERVAL=5;BYHOUR=9",
         "2030-03-01", "2030-03-21", "2030-03-05 2030-03-10 2030-03-15 2030-03-20"},
        {"every 8 hours on Saturdays", kBerlin, "20260103T010000", "FREQ=HOURLY;INTERVAL=8;BYDAY=SA", "2026-01-01",
         "2026-01-12", "2026-01-03T01:00 2026-01-03 2026-01-03T17:00 2026-01-10T01:00 2026-01-10 2026-01-10T17:00"},
        {"every half hour at noon on Fridays, 5 times", kBerlin, "20260109T120000",
         "FREQ=MINUTELY;INTERVAL=30;BYHOUR=12;BYDAY=FR;COUNT=5", "2026-01-01", "2026-03-01",
         "2026-01-09T12:00 2026-01-09T12:30 2026-01-16T12:00 2026-01-16T12:30 2026-01-23T12:00"},
        {"every quarter hour in the first minutes of 9 and 17, on the 1st", kBerlin, "20260101T090000",
         "FREQ=MINUTELY;INTERVAL=15;BYHOUR=9,17;BYMINUTE=0,15,20;BYMONTHDAY=1", "2026-02-01", "2026-02-02",
         "2026-02-01 2026-02-01T09:15 2026-02-01T17:00 2026-02-01T17:15"},
        {"hourly on the last day of February", kBerlin, "20260228T220000", "FREQ=HOURLY;BYMONTH=2;BYMONTHDAY=-1",
         "2028-02-29T21:00", "2028-03-02", "2028-02-29T21:00 2028-02-29T22:00 2028-02-29T23:00"},
    });
}

// A rule the store will not expand still shows the start and the RDATEs inside the span; the 04-12
// RDATE lies past the end of the span, 2025-04-01.
TEST(RecurrenceRules, ARuleNotExpandedShowsTheStartAndTheAddedDates)
{
    // libical refuses one (BYYEARDAY on a daily rule); the other never comes round.
    for (const char* rule : {"FREQ=DAILY;BYYEARDAY=1", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30"}) {
        // Each of the two rules is run as its own one-row table with the same expected text.
        expectAll({{"not expanded", kBerlin, "20250305T090000", rule, "2025-03-01", "2025-04-01",
                    "2025-03-05 2025-03-12T14:00",
                    "RDATE;TZID=Europe/Berlin:20250312T140000\r\nRDATE;TZID=Europe/Berlin:20250412T140000\r\n"}});
    }
}

} // namespace
