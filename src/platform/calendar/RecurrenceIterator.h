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
    // without COUNT, which gives the same instances from there.
    void setStart(const icaltimetype& from);
    // The next instance, or the null time once the rule ends.
    icaltimetype next();
    // The periods and days looked at beside the instances given, when the rule is expanded
    // here (a period may hold none: a week 53 comes every five or six years).
    qint64 looked() const { return own_ ? own_->looked() : 0; }
    // What finding the instances given so far cost beyond a step each, in iterator steps.
    qint64 takeSteps() { return hourly_ ? hourly_->takeSteps() : 0; }

private:
    icalrecur_iterator* libical_ = nullptr;
    std::optional<RuleExpansion> own_;
    std::optional<HourlyExpansion> hourly_;
};

} // namespace velk
