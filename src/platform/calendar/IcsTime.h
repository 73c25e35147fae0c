#pragma once
// A date or date-time as an iCalendar file writes it: wall-clock fields plus how they are
// anchored (floating, UTC, or a named zone). Floating times and dates are anchored only when
// they are read, in the reader's current zone, so a change of zone moves them as the user
// expects ("09:00 wherever I am").
#include "platform/calendar/RecurrenceCheck.h"
#include "platform/core/Date.h"
#include "platform/core/TimeZone.h"

#include <QString>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

struct _icaltimezone; // NOLINT(bugprone-reserved-identifier): libical names its zone type so

namespace velk {

// A zone a file defines itself (its TZID names no zone we know), read by libical. libical works
// a zone's changes out from its rules up to the latest year it is asked about, so one parse read
// on several threads asks it under a lock; and works them out from the rules' start, so a zone
// is made (IcsParser) with its rules starting no earlier than the file's times need.
class FileZone {
public:
    // Takes `zone`.
    explicit FileZone(_icaltimezone* zone) : zone_(zone) {}
    ~FileZone();
    FileZone(const FileZone&) = delete;
    FileZone& operator=(const FileZone&) = delete;

    _icaltimezone* zone() const { return zone_; }
    // Works the changes out up to the end of `year` (libical stops at 2582).
    void cover(int year) const;
    // The same for the years from `firstYear` to `lastYear` a read looks at, charged to
    // `budget` (its file's): libical works the changes out again from the rules' start, each
    // change costing a few steps. False, and nothing worked out, when the budget cannot pay for
    // it; the file's times in those years are then not read.
    bool cover(int firstYear, int lastYear, RecurrenceBudget& budget) const;
    // What working the changes out costs: the year the rules start in, and how many changes
    // they make a year. Set once when the zone is made, before it is shared.
    void setCost(int rulesFrom, int changesPerYear)
    {
        rulesFrom_ = rulesFrom;
        changesPerYear_ = changesPerYear;
    }
    // The moment of wall fields, in seconds from 1970.
    qint64 moment(int y, int mo, int d, int h, int mi, int s) const;
    // The wall fields of a moment: year, month, day, hour, minute, second.
    std::array<int, 6> wall(qint64 moment, bool isDate) const;

private:
    int widenedTo(int year) const;
    void coverLocked(int year) const;

    _icaltimezone* zone_;
    int rulesFrom_ = 0, changesPerYear_ = 0;
    mutable std::mutex mutex_;
    mutable int coveredTo_ = 0;
};

struct IcsTime {
    enum class Anchor { floating, utc, zone };

    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool isDate = false; // a whole day: no hour was given
    Anchor anchor = Anchor::floating;
    // With Anchor::zone, exactly one of these is set: a zone of the tz database, or the file's
    // own VTIMEZONE definition when its TZID names no zone we know.
    std::optional<TimeZone> zone;
    std::shared_ptr<const FileZone> fileZone;

    // The moment these fields name; floating times and dates in `current`. A wall time skipped
    // by a clock change moves forward by the skipped span. Nothing for impossible fields.
    std::optional<Date> resolve(const TimeZone& current) const;

    // The same anchoring with other wall fields (a recurrence instance of this time).
    IcsTime withWall(int y, int mo, int d, int h, int mi, int s) const;
    // The wall fields of a moment in this time's anchoring (floating: in `current`).
    IcsTime wallAt(Date moment, const TimeZone& current) const;

    // The key that names a recurrence instance: "20250307" for a date, the wall time
    // "20250307T093000" for a floating time, else the moment in UTC as "20250307T093000Z".
    // `resolved`: the moment this time names in `current`, when already worked out.
    QString instanceKey(const TimeZone& current, std::optional<Date> resolved = std::nullopt) const;
};

// A tz database zone for a TZID as calendar programs write it: an identifier ("Europe/Paris"),
// one behind a path prefix ("/freeassociation.sourceforge.net/Europe/Paris"), or a Windows zone
// name ("W. Europe Standard Time"). Nothing when none of these matches.
std::optional<TimeZone> zoneForTzid(const QString& tzid);

} // namespace velk
