#pragma once
// A repeat rule expanded period by period, for the shapes libical 3.0 gets wrong: it ignores
// BYSETPOS on weekly rules and negative BYMONTHDAY on daily ones, counts the weeks of a weekly
// rule with an INTERVAL from the wrong week when they start on another day than Monday, and
// numbers BYWEEKNO's weeks neither from WKST nor with the days of the year's edges. These
// shapes are expanded here as the rule reads: each period's days that the filters keep, at the
// times BYHOUR, BYMINUTE and BYSECOND give, less what BYSETPOS leaves out, from the start on.
#include <QDate>
#include <QTime>
#include <libical/ical.h>
#include <vector>

namespace velk {

// The day a rule's weeks start on (WKST, Monday by default), Monday = 1.
int weekStartOf(const icalrecurrencetype& rule);

// The week a day falls in, the weeks starting on `weekStart` (Monday = 1): week 1 of a year is
// the first with at least four of its days, so a day near the year's ends may belong to the
// week of the year before or after, which `weekYear` then names.
int weekOfYear(QDate day, int weekStart, int* weekYear);
int weeksInYear(int year, int weekStart);

// Whether libical's iterator would give wrong instances for `rule`, which RuleExpansion gives.
bool expandsOnItsOwn(const icalrecurrencetype& rule);

// The instances of a daily, weekly or yearly rule from `start` (whose day is the first of them
// only when the rule keeps it), in order, COUNT counted. UNTIL is the caller's.
class RuleExpansion {
public:
    RuleExpansion(const icalrecurrencetype& rule, const icaltimetype& start);

    // Moves on to the period holding `day`, when that lies later: the rule gives the same
    // instances from there. Only for a rule without COUNT.
    void skipTo(QDate day);
    // The next instance, or the null time once the rule ends (or gives nothing for 28 years).
    icaltimetype next();

private:
    struct WeekdayFilter {
        int weekday = 0;  // Monday = 1
        int position = 0; // 0: every one; else the n-th in the month or year (from its end if negative)
    };

    bool keeps(QDate day) const;
    void fillPeriod();

    icalrecurrencetype_frequency freq_;
    int interval_ = 1;
    int count_ = 0; // 0: no COUNT
    int weekStart_ = 1;
    QDate startDay_;
    QTime startTime_;
    bool isDate_ = false;
    std::vector<int> months_, monthDays_, yearDays_, weekNumbers_, setPositions_;
    std::vector<WeekdayFilter> weekdays_;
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
};

} // namespace velk
