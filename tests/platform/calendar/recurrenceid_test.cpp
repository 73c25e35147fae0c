// An override names the instance it replaces by RECURRENCE-ID, which producers write in many
// forms. Whatever the form, the instance is replaced, not shown beside its replacement.
#include "fixtures/calendar/CalendarFixtures.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "platform/core/TimeZone.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velk;
using velk::test::utc;

namespace {

// Reads one file and lists the events of [from, to) as "identifier@start".
QStringList eventsOf(const QByteArray& body, const char* from, const char* to)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("one.ics")));
    if (!f.open(QIODevice::WriteOnly)) return {QStringLiteral("cannot write")};
    f.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
            "BEGIN:VTIMEZONE\r\nTZID:Office Time\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
            "TZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
            body + "END:VCALENDAR\r\n");
    f.close();
    CalendarStore store(dir.path());
    QStringList out;
    for (const CalendarEvent& e : store.events(utc(from), utc(to)))
        out << e.identifier + QLatin1Char('@') + e.startDate.toQDateTime().toString(Qt::ISODate);
    return out;
}

QByteArray override(const QByteArray& uid, const QByteArray& recurrenceId, const QByteArray& start)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nRECURRENCE-ID" + recurrenceId + "\r\nDTSTART" + start +
           "\r\nDURATION:PT30M\r\nSUMMARY:moved\r\nEND:VEVENT\r\n";
}

TEST(RecurrenceId, EveryFormOfTheIdReplacesTheInstanceOfAZonedSeries)
{
    test::grantCalendarAccess();
    ClockPin clock{test::kFixtureNow};
    // Read far from the series' zone, so that a floating time read in the reader's zone names
    // no instance at all.
    TimeZonePin zone{QStringLiteral("America/Los_Angeles")};
    // Daily at 09:00 Berlin (08:00 UTC); the instance of the 7th is moved to 11:00 Berlin.
    const QByteArray series = "BEGIN:VEVENT\r\nUID:standup\r\nDTSTART;TZID=Europe/Berlin:20250301T090000\r\n"
                              "DURATION:PT30M\r\nRRULE:FREQ=DAILY\r\nSUMMARY:standup\r\nEND:VEVENT\r\n";
    const struct {
        const char* form;
        const char* id;
    } cases[] = {
        {"UTC", ":20250307T080000Z"},
        {"the series' zone", ";TZID=Europe/Berlin:20250307T090000"},
        {"another zone of the database", ";TZID=America/New_York:20250307T030000"},
        {"another zone the file defines", ";TZID=Office Time:20250307T110000"},
        {"a zone nothing defines", ";TZID=Mars/Olympus:20250307T090000"},
        {"floating", ":20250307T090000"},
        {"a date", ";VALUE=DATE:20250307"},
    };
    const QStringList expected{"standup/20250306T080000Z@2025-03-06T08:00:00Z",
                               "standup/20250307T080000Z@2025-03-07T10:00:00Z",
                               "standup/20250308T080000Z@2025-03-08T08:00:00Z"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        EXPECT_EQ(eventsOf(series + override("standup", c.id, ";TZID=Europe/Berlin:20250307T110000"),
                           "2025-03-06T00:00:00", "2025-03-09T00:00:00"),
                  expected);
    }

    // An id that names no instance of the series still names none: the override shows alone.
    EXPECT_EQ(eventsOf(series + override("standup", ";TZID=Mars/Olympus:20250307T100000",
                                         ";TZID=Europe/Berlin:20250307T110000"),
                       "2025-03-07T00:00:00", "2025-03-08T00:00:00"),
              (QStringList{"standup/20250307T080000Z@2025-03-07T08:00:00Z",
                           "standup/20250307T090000Z@2025-03-07T10:00:00Z"}));
}

TEST(RecurrenceId, AnAnchoredIdNamesItsWallTimeOnAFloatingSeries)
{
    test::grantCalendarAccess();
    ClockPin clock{test::kFixtureNow};
    // Read where 09:00 UTC is not 09:00 on the wall.
    TimeZonePin zone{QStringLiteral("Europe/Berlin")};
    // Weekly at 09:00 wherever it is read; the instance of the 10th is moved to 11:00.
    const QByteArray series = "BEGIN:VEVENT\r\nUID:weekly\r\nDTSTART:20250303T090000\r\n"
                              "DURATION:PT30M\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:weekly\r\nEND:VEVENT\r\n";
    for (const char* id : {":20250310T090000Z", ";TZID=America/New_York:20250310T090000"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(
            eventsOf(series + override("weekly", id, ":20250310T110000"), "2025-03-01T00:00:00", "2025-03-20T00:00:00"),
            (QStringList{"weekly/20250303T090000@2025-03-03T08:00:00Z", "weekly/20250310T090000@2025-03-10T10:00:00Z",
                         "weekly/20250317T090000@2025-03-17T08:00:00Z"}));
    }
}

TEST(RecurrenceId, ATimedIdReplacesItsDayOfASeriesOfWholeDays)
{
    test::grantCalendarAccess();
    ClockPin clock{test::kFixtureNow};
    TimeZonePin zone{QStringLiteral("UTC")};
    const QByteArray series = "BEGIN:VEVENT\r\nUID:fast\r\nDTSTART;VALUE=DATE:20250301\r\n"
                              "RRULE:FREQ=DAILY\r\nSUMMARY:fast\r\nEND:VEVENT\r\n";
    // The 7th, written as Berlin's midnight, moved to the 9th.
    EXPECT_EQ(eventsOf(series + override("fast", ";TZID=Europe/Berlin:20250307T000000", ";VALUE=DATE:20250309"),
                       "2025-03-07T00:00:00", "2025-03-10T00:00:00"),
              (QStringList{"fast/20250308@2025-03-08T00:00:00Z", "fast/20250309@2025-03-09T00:00:00Z",
                           "fast/20250307@2025-03-09T00:00:00Z"}));
}

} // namespace
