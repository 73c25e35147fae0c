#pragma once
// A repeat rule expanded period by period, for the shapes libical 3.0 gets wrong: it ignores
// BYSETPOS on weekly rules and on any rule with times of the day, and negative BYMONTHDAY on
// daily ones, counts the weeks of a weekly rule with an INTERVAL from the wrong week (when they
// start on another day than Monday, or from the week after the start's: BYDAY=SU from a Monday),
// and numbers BYWEEKNO's weeks neither from WKST nor with the days of the year's edges. These
// shapes, and yearly rules with COUNT (whose years before a span are counted here by their kind
// rather than stepped through), are expanded here as the rule reads: each period's days that the
// filters keep, at the times BYHOUR, BYMINUTE and BYSECOND give, less what BYSETPOS leaves out,
// from the start on.
#include "platform/calendar/DayFilter.h"

#include <QDate>
#include <QTime>
#include <array>
#include <libical/ical.h>
#include <vector>

namespace velk {

// A rule that gives nothing for this long (times its INTERVAL) gives nothing more: the weekday
// and leap-year cycle has come round.
constexpr qint64 kCycleDays = qint64(28) * 366;

// Whether libical's iterator would give wrong instances for `rule` (or right ones at many times
// the cost: a monthly rule with BYSETPOS), which RuleExpansion gives.
bool expandsOnItsOwn(const icalrecurrencetype& rule);

// The instances of a daily, weekly, monthly or yearly rule from `start` (whose day is the first of them
// only when the rule keeps it), in order, COUNT counted. UNTIL is the caller's.
class RuleExpansion {
public:
    RuleExpansion(const icalrecurrencetype& rule, const icaltimetype& start);

    // Moves on to the period holding `day`, when that lies later: the rule gives the same
    // instances from there. A yearly rule with COUNT counts the instances it passes over (and
    // ends if they spend it); other rules with COUNT stay where they are.
    void skipTo(QDate day);
    // The next instance, or the null time once the rule ends (or gives nothing for 28 years,
    // or 28 of its periods when those are longer).
    icaltimetype next();
    // What the expansion has looked at so far: each period and each day of it looked at.
    qint64 looked() const { return looked_; }

private:
    void fillPeriod();
    void skipCounting(qint64 target);
    // Leaves of the set of the days found the places BYSETPOS picks.
    void pickPositions();

    icalrecurrencetype_frequency freq_;
    int interval_ = 1;
    int count_ = 0; // 0: no COUNT
    int weekStart_ = 1;
    QDate startDay_;
    qint64 startMonth_ = 0; // months from January of the year 0 (kept whole: taking a date apart costs)
    QTime startTime_;
    bool isDate_ = false;
    DayFilter filter_;
    std::vector<int> setPositions_;
    std::vector<QTime> times_; // in order

    // The period being given: its days the filters keep, and of its set (each of those days at
    // each of the times, in order) the places BYSETPOS picks. The set itself is never stored: a
    // rule may list every second of the day.
    qint64 period_ = 0; // the next period to fill
    std::vector<QDate> days_;
    std::vector<qint64> picked_;
    qint64 setSize_ = 0; // picked_'s size with BYSETPOS, else the set's
    qint64 next_ = 0;
    int given_ = 0;
    bool ended_ = false;
    qint64 looked_ = 0;
    // The instances of a whole year, by its kind (see skipCounting: 7 weekdays it may start
    // on, times 8 for the leap years around it); -1: not known yet.
    std::array<qint64, 56> yearInstances_;
};

} // namespace velk
