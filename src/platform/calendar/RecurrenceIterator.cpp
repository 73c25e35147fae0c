#include "platform/calendar/RecurrenceIterator.h"

#include <algorithm>

namespace velk {

namespace {

// Drops the values a BY list names again, keeping the first of each.
template <size_t N>
void dropRepeats(short (&values)[N])
{
    const auto end = std::find(std::begin(values), std::end(values), short(ICAL_RECURRENCE_ARRAY_MAX));
    auto kept = std::begin(values);
    for (auto v = std::begin(values); v != end; ++v)
        if (std::find(std::begin(values), kept, *v) == kept) *kept++ = *v;
    std::fill(kept, end, short(ICAL_RECURRENCE_ARRAY_MAX));
}

// libical gives an instance once for each time a list names its day or time (BYDAY=TU,TH,TU
// gives every Tuesday twice, and COUNT counts both), where the rule means it once.
icalrecurrencetype withoutRepeats(icalrecurrencetype rule)
{
    dropRepeats(rule.by_second);
    dropRepeats(rule.by_minute);
    dropRepeats(rule.by_hour);
    dropRepeats(rule.by_day);
    dropRepeats(rule.by_month_day);
    dropRepeats(rule.by_year_day);
    dropRepeats(rule.by_week_no);
    dropRepeats(rule.by_month);
    dropRepeats(rule.by_set_pos);
    return rule;
}

} // namespace

RuleCheck RecurrenceIterator::check(const icalrecurrencetype& rule, QDate day, QTime time)
{
    return HourlyExpansion::handles(rule) ? HourlyExpansion::check(rule, day, time) : checkRule(rule, day);
}

RecurrenceIterator::RecurrenceIterator(const icalrecurrencetype& rule, const icaltimetype& start)
{
    if (HourlyExpansion::handles(rule))
        hourly_.emplace(rule, start);
    else if (expandsOnItsOwn(rule))
        own_.emplace(rule, start);
    else
        libical_ = icalrecur_iterator_new(withoutRepeats(rule), start);
}

RecurrenceIterator::~RecurrenceIterator()
{
    if (libical_) icalrecur_iterator_free(libical_);
}

void RecurrenceIterator::setStart(const icaltimetype& from)
{
    if (hourly_)
        hourly_->skipTo(QDate(from.year, from.month, from.day));
    else if (own_)
        own_->skipTo(QDate(from.year, from.month, from.day));
    else if (libical_)
        icalrecur_iterator_set_start(libical_, from);
}

icaltimetype RecurrenceIterator::next()
{
    if (hourly_) return hourly_->next();
    if (own_) return own_->next();
    return libical_ ? icalrecur_iterator_next(libical_) : icaltime_null_time();
}

} // namespace velk
