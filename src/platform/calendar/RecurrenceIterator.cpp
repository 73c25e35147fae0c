#include "platform/calendar/RecurrenceIterator.h"

namespace velk {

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
        libical_ = icalrecur_iterator_new(rule, start);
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
