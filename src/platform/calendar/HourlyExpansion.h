#pragma once
// A rule repeating by the hour or the minute whose filters keep some of its steps
// (FREQ=HOURLY;BYHOUR=9,13,17, FREQ=HOURLY;BYDAY=MO,WE, FREQ=MINUTELY;INTERVAL=20;BYHOUR=9,10),
// expanded a kept day at a time: the steps of the rule (every INTERVAL hours or minutes from the
// start, counted on its wall clock) that fall on the days the day filters keep, in the hours
// BYHOUR keeps and, for a minutely rule, the minutes BYMINUTE keeps. Those filters only limit
// the steps; the ones that would add instances within a step (BYMINUTE on an hourly rule,
// BYSECOND), BYSETPOS, BYWEEKNO and a BYDAY with a position are not taken here (libical spins
// on them, so such a rule shows its first instance). The days are RuleExpansion's, of a daily
// rule with the same day filters.
#include "platform/calendar/RecurrenceCheck.h"
#include "platform/calendar/RuleExpansion.h"

#include <QDate>
#include <QTime>
#include <libical/ical.h>
#include <vector>

namespace velk {

class HourlyExpansion {
public:
    // A part of the day the rule keeps: an hour BYHOUR names, or a minute of it BYMINUTE names.
    struct Window {
        qint64 offset = 0; // seconds into the day
        qint64 length = 0;
    };

    // Whether `rule` is one of the shapes above.
    static bool handles(const icalrecurrencetype& rule);
    // The check of such a rule starting at `time` on `day`: whether its days come round, and its
    // steps ever fall on a weekday and in an hour (minute) it keeps, and about how many instances
    // it gives a year. (Steps that meet those only on days the other filters leave out are given
    // up once the days have come round without one.)
    static RuleCheck check(const icalrecurrencetype& rule, QDate day, QTime time);

    HourlyExpansion(const icalrecurrencetype& rule, const icaltimetype& start);

    // Goes on from midnight of `day`, when that lies later. Only for a rule without COUNT.
    void skipTo(QDate day);
    // The next instance, or the null time once the rule ends.
    icaltimetype next();
    // What the days and hours looked at since the last call cost, in iterator steps, beyond the
    // step each instance is charged.
    qint64 takeSteps();

private:
    RuleExpansion days_;
    int count_ = 0; // 0: no COUNT
    int given_ = 0;
    qint64 step_ = 3600;   // seconds of wall time
    qint64 origin_ = 0;    // the start, in seconds of wall time (days from the Julian epoch)
    qint64 notBefore_ = 0; // the earliest step still to give
    std::vector<Window> windows_;
    qint64 giveUpDays_ = 0;
    QDate day_; // the kept day being given; invalid between days
    QDate lastDay_, lastKept_;
    size_t window_ = 0;
    qint64 visits_ = 0;
    bool ended_ = false;
};

} // namespace velk
