#pragma once
// The instances of a repeat rule in order: libical's iterator, or RuleExpansion for the shapes
// libical expands wrongly, or HourlyExpansion for the filtered rules finer than daily.
#include "platform/calendar/HourlyExpansion.h"
#include "platform/calendar/RuleExpansion.h"

#include <libical/ical.h>
#include <optional>

namespace velk {

class RecurrenceIterator {
public:
    // Whether the iterator may expand a readable rule starting at `time` on `day`: checkRule's
    // answer, or for the filtered rules finer than daily, HourlyExpansion's (libical is never
    // handed those, so a zone's rule is still checked with checkRule alone).
    static RuleCheck check(const icalrecurrencetype& rule, QDate day, QTime time);

    RecurrenceIterator(const icalrecurrencetype& rule, const icaltimetype& start);
    ~RecurrenceIterator();
    RecurrenceIterator(const RecurrenceIterator&) = delete;
    RecurrenceIterator& operator=(const RecurrenceIterator&) = delete;

    // False when libical refuses the rule.
    bool valid() const { return libical_ || own_ || hourly_; }
    // Goes on from the instances on or near `from` (at most a period before it): for a rule
    // without COUNT, which gives the same instances from there. When libical cannot go on
    // from there (past the year 2582), the iterator is no longer valid.
    void setStart(const icaltimetype& from);
    // The next instance, or the null time once the rule ends.
    icaltimetype next();
    // The periods and days looked at beside the instances given, when the rule is expanded
    // here (a period may hold none: a week 53 comes every five or six years).
    qint64 looked() const { return own_ ? own_->looked() : 0; }
    // What finding the instances given since the last call cost beyond a step each, in
    // iterator steps. libical looks at every period of the rule's frequency between two
    // instances (a yearly rule on a 29th of February that is a Monday, every year for decades),
    // each costing about as much as the step that gives an instance: those are charged too.
    qint64 takeSteps();

private:
    void chargePeriodsTo(const icaltimetype& t);

    icalrecur_iterator* libical_ = nullptr;
    icalrecurrencetype_frequency freq_ = ICAL_NO_RECURRENCE;
    int interval_ = 1;
    icaltimetype last_ = icaltime_null_time(); // where libical's search for the next instance began
    qint64 libicalSteps_ = 0;
    std::optional<RuleExpansion> own_;
    std::optional<HourlyExpansion> hourly_;
};

} // namespace velk
