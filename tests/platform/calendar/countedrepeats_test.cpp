// A rule with COUNT read long after its start: each instance still shows on its day, in the
// place RFC 5545's examples give it, and none once the count is spent. (A rule of a plain shape
// is not walked from its start then: what is left of its count is worked out.)
#include "platform/calendar/EventOccurrences.h"
#include "platform/calendar/IcsParser.h"
#include "platform/core/TimeZone.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace velk;

namespace {

TEST(CountedRepeats, EachInstanceOnItsDayAndNoneAfterTheLast)
{
    const TimeZonePin pin{QStringLiteral("America/New_York")};
    const TimeZone zone = TimeZone::current();
    // RFC 5545, 3.8.5.3: the examples with COUNT, all at 09:00 New York.
    const struct {
        const char* start;
        const char* rule;
        QStringList days;
    } cases[] = {
        {"19970902",
         "FREQ=DAILY;COUNT=10",
         {"1997-09-02", "1997-09-03", "1997-09-04", "1997-09-05", "1997-09-06", "1997-09-07", "1997-09-08",
          "1997-09-09", "1997-09-10", "1997-09-11"}},
        {"19970902",
         "FREQ=WEEKLY;COUNT=10",
         {"1997-09-02", "1997-09-09", "1997-09-16", "1997-09-23", "1997-09-30", "1997-10-07", "1997-10-14",
          "1997-10-21", "1997-10-28", "1997-11-04"}},
        {"19970902",
         "FREQ=WEEKLY;COUNT=10;WKST=SU;BYDAY=TU,TH",
         {"1997-09-02", "1997-09-04", "1997-09-09", "1997-09-11", "1997-09-16", "1997-09-18", "1997-09-23",
          "1997-09-25", "1997-09-30", "1997-10-02"}},
        {"19970902",
         "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
         {"1997-09-02", "1997-09-04", "1997-09-16", "1997-09-18", "1997-09-30", "1997-10-02", "1997-10-14",
          "1997-10-16"}},
        {"19970905",
         "FREQ=MONTHLY;COUNT=10;BYDAY=1FR",
         {"1997-09-05", "1997-10-03", "1997-11-07", "1997-12-05", "1998-01-02", "1998-02-06", "1998-03-06",
          "1998-04-03", "1998-05-01", "1998-06-05"}},
        {"19970907",
         "FREQ=MONTHLY;INTERVAL=2;COUNT=10;BYDAY=1SU,-1SU",
         {"1997-09-07", "1997-09-28", "1997-11-02", "1997-11-30", "1998-01-04", "1998-01-25", "1998-03-01",
          "1998-03-29", "1998-05-03", "1998-05-31"}},
        {"19970922",
         "FREQ=MONTHLY;COUNT=6;BYDAY=-2MO",
         {"1997-09-22", "1997-10-20", "1997-11-17", "1997-12-22", "1998-01-19", "1998-02-16"}},
        {"19970902",
         "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=2,15",
         {"1997-09-02", "1997-09-15", "1997-10-02", "1997-10-15", "1997-11-02", "1997-11-15", "1997-12-02",
          "1997-12-15", "1998-01-02", "1998-01-15"}},
        {"19970930",
         "FREQ=MONTHLY;COUNT=10;BYMONTHDAY=1,-1",
         {"1997-09-30", "1997-10-01", "1997-10-31", "1997-11-01", "1997-11-30", "1997-12-01", "1997-12-31",
          "1998-01-01", "1998-01-31", "1998-02-01"}},
        {"19970610",
         "FREQ=YEARLY;COUNT=10;BYMONTH=6,7",
         {"1997-06-10", "1997-07-10", "1998-06-10", "1998-07-10", "1999-06-10", "1999-07-10", "2000-06-10",
          "2000-07-10", "2001-06-10", "2001-07-10"}},
        // BYDAY limits BYMONTHDAY: the days that are both.
        {"19971031",
         "FREQ=MONTHLY;COUNT=5;BYMONTHDAY=31;BYDAY=FR",
         {"1997-10-31", "1998-07-31", "1999-12-31", "2000-03-31", "2001-08-31"}},
        {"19880229",
         "FREQ=YEARLY;COUNT=3;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO",
         {"1988-02-29", "2016-02-29", "2044-02-29"}},
        // Every INTERVAL-th day, week, month or year from the start's, counted from it; the weeks
        // begin on WKST (3.8.5.3's example: WKST alone changes the instances).
        {"19970902",
         "FREQ=DAILY;INTERVAL=10;COUNT=5",
         {"1997-09-02", "1997-09-12", "1997-09-22", "1997-10-02", "1997-10-12"}},
        {"19970902",
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=5",
         {"1997-09-02", "1997-09-16", "1997-09-30", "1997-10-14", "1997-10-28"}},
        {"19970805",
         "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
         {"1997-08-05", "1997-08-10", "1997-08-19", "1997-08-24"}},
        {"19970805",
         "FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
         {"1997-08-05", "1997-08-17", "1997-08-19", "1997-08-31"}},
        // Every other day from a Tuesday, kept on Mondays, Wednesdays and Fridays: the start, then
        // the 8th, 10th, 12th and 22nd.
        {"19970902",
         "FREQ=DAILY;INTERVAL=2;BYDAY=MO,WE,FR;COUNT=5",
         {"1997-09-02", "1997-09-08", "1997-09-10", "1997-09-12", "1997-09-22"}},
        {"19970910",
         "FREQ=MONTHLY;INTERVAL=18;COUNT=10;BYMONTHDAY=10,11,12,13,14,15",
         {"1997-09-10", "1997-09-11", "1997-09-12", "1997-09-13", "1997-09-14", "1997-09-15", "1999-03-10",
          "1999-03-11", "1999-03-12", "1999-03-13"}},
        {"19970310",
         "FREQ=YEARLY;INTERVAL=2;COUNT=10;BYMONTH=1,2,3",
         {"1997-03-10", "1999-01-10", "1999-02-10", "1999-03-10", "2001-01-10", "2001-02-10", "2001-03-10",
          "2003-01-10", "2003-02-10", "2003-03-10"}},
        {"19970101",
         "FREQ=YEARLY;INTERVAL=3;COUNT=10;BYYEARDAY=1,100,200",
         {"1997-01-01", "1997-04-10", "1997-07-19", "2000-01-01", "2000-04-09", "2000-07-18", "2003-01-01",
          "2003-04-10", "2003-07-19", "2006-01-01"}},
        // A step within a day, its place in the count worked out from the time passed.
        {"19970902",
         "FREQ=HOURLY;INTERVAL=24;COUNT=5",
         {"1997-09-02", "1997-09-03", "1997-09-04", "1997-09-05", "1997-09-06"}},
        // Walked from the start (a daily rule kept on days of the month has no count worked out):
        // read day after day, a read goes on from where the one before left the rule.
        {"19970902",
         "FREQ=DAILY;BYMONTHDAY=2,15;COUNT=6",
         {"1997-09-02", "1997-09-15", "1997-10-02", "1997-10-15", "1997-11-02", "1997-11-15"}},
        {"19970903", "FREQ=DAILY;BYMONTHDAY=2,15;COUNT=4", {"1997-09-03", "1997-09-15", "1997-10-02", "1997-10-15"}},
        // Every other week, counted.
        {"19970902",
         "FREQ=WEEKLY;INTERVAL=2;COUNT=12;WKST=SU;BYDAY=TU,TH",
         {"1997-09-02", "1997-09-04", "1997-09-16", "1997-09-18", "1997-09-30", "1997-10-02", "1997-10-14",
          "1997-10-16", "1997-10-28", "1997-10-30", "1997-11-11", "1997-11-13"}},
        // A start the rule does not give is its first instance all the same, and the first of
        // its count (3.3.10): a Wednesday, then the rule's days.
        {"20260107", "FREQ=WEEKLY;COUNT=3;BYDAY=TH", {"2026-01-07", "2026-01-08", "2026-01-15"}},
        {"20260107", "FREQ=MONTHLY;COUNT=4;BYDAY=1FR", {"2026-01-07", "2026-02-06", "2026-03-06", "2026-04-03"}},
        // A start the rule does not give (a Wednesday of a rule on Tuesdays and Thursdays every
        // other week) takes the first of the count on that road too.
        {"19970903",
         "FREQ=WEEKLY;INTERVAL=2;COUNT=8;WKST=SU;BYDAY=TU,TH",
         {"1997-09-03", "1997-09-04", "1997-09-16", "1997-09-18", "1997-09-30", "1997-10-02", "1997-10-14",
          "1997-10-16"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const ParsedCalendarFile file = parseCalendarText(
            QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART;TZID=America/New_York:") + c.start +
            "T090000\r\nDURATION:PT1H\r\nRRULE:" + c.rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        ASSERT_EQ(file.events.size(), 1u);
        // Each read on its own, and all of them in turn with the places the reads before left
        // (forward day by day, then back to the start, then on past the last).
        RulePlaces kept;
        RulePlaces* places = nullptr;
        auto instancesOn = [&](QDate day, int days = 1) {
            const QTimeZone newYork("America/New_York");
            const Date from = Date::fromQDateTime(QDateTime(day, QTime(0, 0), newYork));
            const Date to = Date::fromQDateTime(QDateTime(day.addDays(days), QTime(0, 0), newYork));
            QStringList out;
            for (const EventOccurrence& o :
                 eventOccurrences(file.events[0], from, to, zone, {}, nullptr, nullptr, {}, nullptr, places))
                out << o.start.toQDateTime().toTimeZone(newYork).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            return out.join(QLatin1Char(' ')).toStdString();
        };
        for (RulePlaces* withPlaces : {static_cast<RulePlaces*>(nullptr), &kept}) {
            SCOPED_TRACE(withPlaces ? "places kept" : "each read on its own");
            places = withPlaces;
            for (const QString& day : c.days) {
                const QDate d = QDate::fromString(day, Qt::ISODate);
                EXPECT_EQ(instancesOn(d), (day + " 09:00").toStdString());
            }
            // The day before each instance, where it is not one, and after the last: nothing.
            for (const QString& day : c.days) {
                const QDate before = QDate::fromString(day, Qt::ISODate).addDays(-1);
                if (!c.days.contains(before.toString(Qt::ISODate))) {
                    EXPECT_EQ(instancesOn(before), "") << day.toStdString();
                }
            }
            const QDate last = QDate::fromString(c.days.last(), Qt::ISODate);
            EXPECT_EQ(instancesOn(last.addDays(1), 400), "");
            EXPECT_EQ(instancesOn(QDate(2026, 6, 15)), "");
        }
    }
}

} // namespace
