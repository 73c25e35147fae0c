#include "platform/calendar/RecurrenceIterator.h"

namespace velk {

RecurrenceIterator::RecurrenceIterator(const icalrecurrencetype& rule, const icaltimetype& start)
{
    if (expandsOnItsOwn(rule))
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
    if (own_)
        own_->skipTo(QDate(from.year, from.month, from.day));
    else if (libical_)
        icalrecur_iterator_set_start(libical_, from);
}

icaltimetype RecurrenceIterator::next()
{
    if (own_) return own_->next();
    return libical_ ? icalrecur_iterator_next(libical_) : icaltime_null_time();
}

} // namespace velk
