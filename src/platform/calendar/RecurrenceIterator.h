#pragma once
// The instances of a repeat rule in order: libical's iterator, or RuleExpansion for the shapes
// libical expands wrongly.
#include "platform/calendar/RuleExpansion.h"

#include <libical/ical.h>
#include <optional>

namespace velk {

class RecurrenceIterator {
public:
    RecurrenceIterator(const icalrecurrencetype& rule, const icaltimetype& start);
    ~RecurrenceIterator();
    RecurrenceIterator(const RecurrenceIterator&) = delete;
    RecurrenceIterator& operator=(const RecurrenceIterator&) = delete;

    // False when libical refuses the rule.
    bool valid() const { return libical_ || own_; }
    // Goes on from the instances on or near `from` (at most a period before it): for a rule
    // without COUNT, which gives the same instances from there.
    void setStart(const icaltimetype& from);
    // The next instance, or the null time once the rule ends.
    icaltimetype next();
    // The periods and days looked at beside the instances given, when the rule is expanded
    // here (a period may hold none: a week 53 comes every five or six years).
    qint64 looked() const { return own_ ? own_->looked() : 0; }

private:
    icalrecur_iterator* libical_ = nullptr;
    std::optional<RuleExpansion> own_;
};

} // namespace velk
