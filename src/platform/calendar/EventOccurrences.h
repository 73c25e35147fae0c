#pragma once
// The instances of one event that meet a span of time: the event itself, or for a repeating
// event every instance its RRULEs and RDATEs give, less its EXDATEs and the instances that other
// events of the file replace (RECURRENCE-ID).
#include "platform/calendar/IcsParser.h"
#include "platform/calendar/RecurrenceCheck.h"

#include <QSet>
#include <QString>
#include <vector>

namespace velk {

struct EventOccurrence {
    Date start;
    Date end;
    bool allDay = false;
    QString instanceKey; // empty for an event that does not repeat
    // The override for this and the future (RANGE=THISANDFUTURE) that changed the instance: its
    // title, location and the rest stand in place of the series' own.
    const ParsedEvent* changedBy = nullptr;
};

// What an override with RANGE=THISANDFUTURE does to the instances of its series from the one it
// names on: they move by as much as it moved that one (on the series' wall clock, so 09:00
// moved to 10:00 stays 10:00 across a clock change) and last as long as it does; or, for a
// cancelled override, they are gone.
struct FutureChange {
    Date from;              // the instance it names, as the series gives it
    qint64 moveSeconds = 0; // of wall time
    const ParsedEvent* override = nullptr;
};

// Where the walk of a rule that must be walked from its start (a COUNT not worked out ahead, as
// for every other week) had got to before the span of a read: its last instance before the
// span and how many the rule had given up to it. A later read of the same parse whose span
// lies after it goes on from there, as the agenda reads day after day; a read of an earlier span
// walks from the start again. Kept by the caller with the parsed event.
struct RulePlace {
    int count = 0; // the COUNT the walk began with; 0: no place yet
    int given = 0; // the instances up to the place, its own and the start included
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0; // the place, on the wall clock
    // What the walk had cost up to the place, charged again to a read that goes on from it: such
    // a read gives what a walk from the start would, one cut short by its share included.
    qint64 spent = 0;  // of the rule's share, in steps
    qint64 looked = 0; // the periods and days the expansion had looked at
};
// An event's places: its first RRULE's, then one for each of its other rules.
using RulePlaces = std::vector<RulePlace>;

// Whether the instances of a rule starting at `start` are found by walking its periods (from its
// start, or without COUNT from near the span): not when they are worked out (a plain shape,
// however long its step; a fixed step within a day; a yearly rule with COUNT, whose years are
// counted by their kind).
bool expandedByWalking(const icalrecurrencetype& rule, const IcsTime& start);
// How many of the event's rules are expanded so: the file shares what its walks may cost among
// them (RecurrenceBudget::walkShare).
int walkedRules(const ParsedEvent& event);

// The changes that `overrides` (events of the series' file with its UID) make to `series`'s
// later instances, by `from`.
std::vector<FutureChange> futureChanges(const ParsedEvent& series, const std::vector<const ParsedEvent*>& overrides,
                                        const TimeZone& current);

// Instances overlapping [from, to): starting before `to` and ending after `from` (an instance
// of no length counts when it starts within the span). Floating times and dates are read in
// `current`. In start order.
//
// The start is always the first instance (RFC 5545), and counts as the first of each rule's
// COUNT, whether or not the rule gives it itself: a Wednesday start of a rule on Thursdays is
// the Wednesday, then the Thursdays.
//
// A rule that cannot be expanded (it never gives an instance, or libical refuses it) gives
// nothing beside the start, as one that cannot be read; `shownInPart` says so. A rule that
// costs more than its share of `budget` (the file's) to expand gives none of its instances, the
// rest of the event is shown, and `shownInPart` says so too. Once the budget is spent the event
// gives nothing and says why in `skipped`. Without a budget the event gets one of its own. An
// instance keeps its key (and its EXDATE or override still finds it) when a change of `changes`
// moves it. With `places` (the event's, kept between reads by one caller at a time), walks of
// its rules go on from where an earlier read left them.
std::vector<EventOccurrence> eventOccurrences(const ParsedEvent& event, Date from, Date to, const TimeZone& current,
                                              const QSet<QString>& replacedKeys = {},
                                              RecurrenceBudget* budget = nullptr, QString* skipped = nullptr,
                                              const std::vector<FutureChange>& changes = {},
                                              QString* shownInPart = nullptr, RulePlaces* places = nullptr);

} // namespace velk
