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

// Reads one file and lists the events of [from, to) as "identifier@start", and with `titled`
// "identifier@start title|location".
QStringList eventsOf(const QByteArray& body, const char* from, const char* to, bool titled = false)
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
        out << e.identifier + QLatin1Char('@') + e.startDate.toQDateTime().toString(Qt::ISODate) +
                   (titled ? QLatin1Char(' ') + e.title + QLatin1Char('|') + e.location : QString());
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

// An override is the one instance it names, whatever else the writer copied into it; one for
// this and the future gives the later instances its times and its title and location.
TEST(RecurrenceId, AnOverrideIsItsInstanceAndOneForTheFutureGivesWhatItSays)
{
    test::grantCalendarAccess();
    ClockPin clock{test::kFixtureNow};
    TimeZonePin zone{QStringLiteral("Europe/Berlin")};
    // Mondays at 09:00; the 19th moved to 14:00, its override carrying the series' rule.
    const QByteArray team = "BEGIN:VEVENT\r\nUID:m\r\nDTSTAMP:20250101T000000Z\r\n"
                            "DTSTART;TZID=Europe/Berlin:20260105T090000\r\nDTEND;TZID=Europe/Berlin:20260105T100000\r\n"
                            "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nSUMMARY:Team\r\nEND:VEVENT\r\n"
                            "BEGIN:VEVENT\r\nUID:m\r\nDTSTAMP:20250101T000000Z\r\n"
                            "RECURRENCE-ID;TZID=Europe/Berlin:20260119T090000\r\n"
                            "DTSTART;TZID=Europe/Berlin:20260119T140000\r\nDTEND;TZID=Europe/Berlin:20260119T150000\r\n"
                            "RRULE:FREQ=WEEKLY;BYDAY=MO\r\nSUMMARY:Team (moved)\r\nSEQUENCE:1\r\nEND:VEVENT\r\n";
    // Daily at 09:00 from the 25th, 6 times; from the 27th at 10:00, in another room and under
    // another title, and the 29th changed once more on its own. The overrides carry the rule too.
    const QByteArray choir =
        "BEGIN:VEVENT\r\nUID:choir\r\nDTSTART;TZID=Europe/Berlin:20270325T090000\r\nDURATION:PT1H\r\n"
        "RRULE:FREQ=DAILY;COUNT=6\r\nSUMMARY:Choir\r\nLOCATION:Hall A\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:choir\r\nRECURRENCE-ID;RANGE=THISANDFUTURE;TZID=Europe/Berlin:20270327T090000\r\n"
        "DTSTART;TZID=Europe/Berlin:20270327T100000\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;COUNT=6\r\n"
        "SUMMARY:Choir (short)\r\nLOCATION:Hall B\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:choir\r\nRECURRENCE-ID;TZID=Europe/Berlin:20270329T090000\r\n"
        "DTSTART;TZID=Europe/Berlin:20270329T110000\r\nDURATION:PT30M\r\nRRULE:FREQ=DAILY;COUNT=6\r\n"
        "SUMMARY:Choir (guest)\r\nLOCATION:Hall C\r\nEND:VEVENT\r\n";
    const struct {
        const char* what;
        const QByteArray& body;
        const char* from;
        const char* to;
        QStringList expected;
    } cases[] = {
        {"the series' day after the moved one",
         team,
         "2026-01-25T23:00:00",
         "2026-01-26T23:00:00",
         {"m/20260126T080000Z@2026-01-26T08:00:00Z Team|"}},
        {"the moved day",
         team,
         "2026-01-18T23:00:00",
         "2026-01-19T23:00:00",
         {"m/20260119T080000Z@2026-01-19T13:00:00Z Team (moved)|"}},
        {"the weeks around it",
         team,
         "2026-01-11T23:00:00",
         "2026-02-08T23:00:00",
         {"m/20260112T080000Z@2026-01-12T08:00:00Z Team|", "m/20260119T080000Z@2026-01-19T13:00:00Z Team (moved)|",
          "m/20260126T080000Z@2026-01-26T08:00:00Z Team|", "m/20260202T080000Z@2026-02-02T08:00:00Z Team|"}},
        // The clocks go forward on the 28th: 10:00 is 09:00 UTC before, 08:00 after.
        {"this and the future",
         choir,
         "2027-03-24T23:00:00",
         "2027-04-02T22:00:00",
         {"choir/20270325T080000Z@2027-03-25T08:00:00Z Choir|Hall A",
          "choir/20270326T080000Z@2027-03-26T08:00:00Z Choir|Hall A",
          "choir/20270327T080000Z@2027-03-27T09:00:00Z Choir (short)|Hall B",
          "choir/20270328T070000Z@2027-03-28T08:00:00Z Choir (short)|Hall B",
          "choir/20270329T070000Z@2027-03-29T09:00:00Z Choir (guest)|Hall C",
          "choir/20270330T070000Z@2027-03-30T08:00:00Z Choir (short)|Hall B"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(eventsOf(c.body, c.from, c.to, true), c.expected);
    }
}

} // namespace
