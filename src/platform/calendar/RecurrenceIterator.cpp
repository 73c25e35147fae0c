#include "platform/calendar/RecurrenceIterator.h"

#include <algorithm>
#include <utility>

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

// What libical spends on one period of a rule's frequency, in steps of its iterator (a step
// being a daily one, about 2.5 µs): a month's days are worked out from its length and first
// weekday, a year's through each of its months.
qint64 stepsPerPeriod(icalrecurrencetype_frequency freq)
{
    switch (freq) {
    case ICAL_YEARLY_RECURRENCE:
        return 3;
    case ICAL_MONTHLY_RECURRENCE:
        return 2;
    default:
        return 1;
    }
}

// The periods of `freq` from `a` to `b`, on their wall fields.
qint64 periodsBetween(icalrecurrencetype_frequency freq, const icaltimetype& a, const icaltimetype& b)
{
    const qint64 days = julianDayOf(b.year, b.month, b.day) - julianDayOf(a.year, a.month, a.day);
    switch (freq) {
    case ICAL_YEARLY_RECURRENCE:
        return b.year - a.year;
    case ICAL_MONTHLY_RECURRENCE:
        return qint64(b.year - a.year) * 12 + b.month - a.month;
    case ICAL_WEEKLY_RECURRENCE:
        return days / 7;
    case ICAL_DAILY_RECURRENCE:
        return days;
    case ICAL_HOURLY_RECURRENCE:
        return days * 24 + b.hour - a.hour;
    case ICAL_MINUTELY_RECURRENCE:
        return (days * 24 + b.hour - a.hour) * 60 + b.minute - a.minute;
    default:
        return ((days * 24 + b.hour - a.hour) * 60 + b.minute - a.minute) * 60 + b.second - a.second;
    }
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
    freq_ = rule.freq;
    interval_ = std::max<int>(1, rule.interval);
    last_ = start;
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
    else if (libical_ && icalrecur_iterator_set_start(libical_, from))
        last_ = from;
    else if (libical_) {
        // Past 2582 libical refuses to go on, and its iterator gives what it had half set up:
        // the rule is not expanded at all rather than wrongly.
        icalrecur_iterator_free(libical_);
        libical_ = nullptr;
    }
}

icaltimetype RecurrenceIterator::next()
{
    if (hourly_) return hourly_->next();
    if (own_) return own_->next();
    if (!libical_) return icaltime_null_time();
    const icaltimetype t = icalrecur_iterator_next(libical_);
    if (!icaltime_is_null_time(t)) chargePeriodsTo(t);
    return t;
}

void RecurrenceIterator::chargePeriodsTo(const icaltimetype& t)
{
    // libical steps a period of INTERVAL at a time; the instance itself is charged its step by
    // the caller.
    const qint64 periods = std::max<qint64>(1, periodsBetween(freq_, last_, t) / interval_);
    libicalSteps_ += periods * stepsPerPeriod(freq_) - 1;
    last_ = t;
}

qint64 RecurrenceIterator::takeSteps()
{
    if (hourly_) return hourly_->takeSteps();
    return std::exchange(libicalSteps_, 0);
}

} // namespace velk
