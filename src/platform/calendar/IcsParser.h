#pragma once
// Reading one iCalendar file into the to-dos and events the store answers with. A pure function
// of the file's text: nothing is resolved against the clock or the current zone here.
//
// A file that is not iCalendar at all (or is cut short) gives ok = false. Inside a good file, a
// value that could not be read is left out and named in `problems`, and its to-do or event
// stands without it; only a to-do or event that cannot be placed without the value (a due date
// or start that is not a date, an event without a start, an instance named by a date that is
// not one) is left out as a whole. One bad date of an RDATE or EXDATE list drops that date only.
// Cancelled items are left out silently: nothing is due or happening. A cancelled instance of a
// repeating event is kept as a cancelled event, so that the instance it names is removed.
//
// Content lines longer than kMaxIcsLineBytes are left out (named in `problems`), and the rules
// of a VTIMEZONE that change its offset more often than a zone does are not honoured (see
// FileZones in the source).
#include "platform/calendar/IcsTime.h"
#include "platform/calendar/RecurrenceCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace velk {

constexpr qsizetype kMaxIcsLineBytes = qsizetype(64) * 1024;

struct ParsedReminder {
    QString uid;       // empty when the file gives none
    int todoIndex = 0; // position among the file's to-dos, counted over every one in file order
    QString title;
    std::optional<IcsTime> due;
    bool completed = false;
    std::optional<IcsTime> completedAt;
};

// A DURATION: `days` are calendar days (a day across a clock change ends at the same wall time
// the next day), `seconds` elapsed time after them. Both negative for a negative duration.
struct IcsDuration {
    qint64 days = 0;
    qint64 seconds = 0;
};

// One RDATE: an instance's start, and for a period its own end or length.
struct ParsedRdate {
    IcsTime start;
    std::optional<IcsTime> end;
    std::optional<IcsDuration> duration;
};

// One more RRULE of an event, beside the first (ParsedEvent::rrule), with its check.
struct ParsedRule {
    QString text;
    std::optional<RuleCheck> check;
};

struct ParsedEvent {
    QString uid;
    int eventIndex = 0; // position among the file's events, in file order
    QString title;
    QString location;
    IcsTime start;
    std::optional<IcsTime> end;          // DTEND
    std::optional<IcsDuration> duration; // DURATION, when there is no DTEND
    QString rrule;                       // the first RRULE's value, empty for a single event
    std::vector<IcsTime> exdates;
    std::vector<ParsedRdate> rdates;
    // This event replaces one instance of a series. An id written floating (or in a zone nothing
    // defines) on a series in a zone, or a date for a time and a time for a date, is read as the
    // series' start is written.
    std::optional<IcsTime> recurrenceId;
    // With a recurrenceId: its times also move every later instance of the series
    // (RANGE=THISANDFUTURE).
    bool thisAndFuture = false;
    // With a recurrenceId: the instance is cancelled (with thisAndFuture, every later one too),
    // and this event shows nothing in its place.
    bool cancelled = false;
    // For a readable RRULE: whether libical may expand it, checked once when the file is read
    // (the check walks decades of days; its answer depends on the rule and the start alone).
    std::optional<RuleCheck> ruleCheck;
    // The event's further RRULEs: its instances are those of every rule and RDATE, less the
    // EXDATEs. None for an override, which is the one instance it names.
    std::vector<ParsedRule> otherRules;
};

struct ParsedCalendarFile {
    bool ok = false;
    std::vector<ParsedReminder> reminders;
    std::vector<ParsedEvent> events;
    // Repeating events left out, not kept: past the first few tens of thousands in a VCALENDAR
    // (as many as the file's budget could ever expand, see RecurrenceBudget), a file only repeats
    // to hurt.
    qsizetype repeatingLeftOut = 0;
    // A line for each problem; problems in the same words make one line that counts their items
    // (a hostile file may have the same fault in every one of its events), and past a few kinds
    // the rest are counted in a last line.
    QStringList problems;
};

ParsedCalendarFile parseCalendarText(const QByteArray& text);

} // namespace velk
