#include "platform/calendar/RuleExpansion.h"

#include <algorithm>

namespace velk {

namespace {

// The values of a time filter, or the start's when the rule has none (a rule that lists only
// impossible ones, BYSECOND=60, has none at all).
template <size_t N>
std::vector<int> listedOr(const short (&values)[N], int highest, int fromStart)
{
    if (values[0] == ICAL_RECURRENCE_ARRAY_MAX) return {fromStart};
    return ruleValues(values, 0, highest);
}

QDate weekBegun(QDate day, int weekStart)
{
    return day.addDays(-((day.dayOfWeek() - weekStart + 7) % 7));
}

// The month `months` months after the first of January of the year 0, or an invalid date.
QDate monthAt(qint64 months)
{
    if (months < 0 || months / 12 > 9999) return {};
    return QDate(int(months / 12), int(months % 12) + 1, 1);
}

// Whether BYDAY lists weekdays, none of them with a position (which iCalendar gives weekly rules
// no meaning for).
bool listsPlainWeekdays(const icalrecurrencetype& rule)
{
    if (rule.by_day[0] == ICAL_RECURRENCE_ARRAY_MAX) return false;
    for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return false;
    return true;
}

} // namespace

bool expandsOnItsOwn(const icalrecurrencetype& rule)
{
    if (rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0) return false;
    const bool setPositions = rule.by_set_pos[0] != ICAL_RECURRENCE_ARRAY_MAX;
    const bool times = rule.by_hour[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.by_minute[0] != ICAL_RECURRENCE_ARRAY_MAX ||
                       rule.by_second[0] != ICAL_RECURRENCE_ARRAY_MAX;
    // libical gives every time of the period and leaves BYSETPOS out.
    if (setPositions && times && rule.freq >= ICAL_DAILY_RECURRENCE && rule.freq <= ICAL_YEARLY_RECURRENCE) return true;
    // It gets a monthly rule's positions right, but works each day of each month out through
    // an ICU calendar to pick them (some 30 µs a month): "the last weekday of the month", as
    // calendar programs write it, is expanded here for what a day's read costs.
    if (setPositions && rule.freq == ICAL_MONTHLY_RECURRENCE) return true;
    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        for (short d : rule.by_month_day) {
            if (d == ICAL_RECURRENCE_ARRAY_MAX) break;
            if (d < 0) return true;
        }
        return false;
    case ICAL_WEEKLY_RECURRENCE:
        // With an INTERVAL, libical counts the weeks from the wrong one when WKST names another
        // day than Monday, and with days of the week it may skip the start's own week (BYDAY=SU
        // from a Monday gives the Sunday two weeks on, where the start's week holds the first):
        // every such rule is expanded here, its weeks counted from the start's.
        return setPositions || (rule.interval > 1 && (weekStartOf(rule) != 1 || listsPlainWeekdays(rule)));
    case ICAL_YEARLY_RECURRENCE:
        // With COUNT, too: the years before a span are then counted by their kind, where
        // libical steps through each (a 60th day of the year that is a Monday, from 1600).
        return rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX || rule.count > 0;
    default:
        return false;
    }
}

RuleExpansion::RuleExpansion(const icalrecurrencetype& rule, const icaltimetype& start)
    : freq_(rule.freq), interval_(std::max<int>(1, rule.interval)), count_(std::max(0, rule.count)),
      weekStart_(weekStartOf(rule)), startDay_(start.year, start.month, start.day),
      startTime_(start.is_date ? QTime(0, 0) : QTime(start.hour, start.minute, start.second)), isDate_(start.is_date),
      filter_(rule, startDay_)
{
    startMonth_ = qint64(startDay_.year()) * 12 + startDay_.month() - 1;
    setPositions_ = ruleValues(rule.by_set_pos, -366 * 24 * 60 * 60, 366 * 24 * 60 * 60);

    if (isDate_) {
        times_.push_back(QTime(0, 0));
    } else {
        for (int h : listedOr(rule.by_hour, 23, startTime_.hour()))
            for (int m : listedOr(rule.by_minute, 59, startTime_.minute()))
                for (int s : listedOr(rule.by_second, 59, startTime_.second()))
                    times_.push_back(QTime(h, m, s));
        std::sort(times_.begin(), times_.end());
        times_.erase(std::unique(times_.begin(), times_.end()), times_.end());
    }
    ended_ = !startDay_.isValid() || startDay_.year() < 1 || !startTime_.isValid();
    yearInstances_.fill(-1);
}

void RuleExpansion::skipTo(QDate day)
{
    if (!day.isValid() || day <= startDay_) return;
    qint64 period = 0;
    switch (freq_) {
    case ICAL_DAILY_RECURRENCE:
        period = startDay_.daysTo(day) / interval_;
        break;
    case ICAL_WEEKLY_RECURRENCE:
        period = weekBegun(startDay_, weekStart_).daysTo(day) / (7 * qint64(interval_));
        break;
    case ICAL_MONTHLY_RECURRENCE:
        period = (qint64(day.year() - startDay_.year()) * 12 + day.month() - startDay_.month()) / interval_;
        break;
    default:
        period = (day.year() - startDay_.year()) / interval_;
        break;
    }
    if (period <= period_) return;
    if (count_ > 0) {
        skipCounting(period);
        return;
    }
    period_ = period;
    setSize_ = next_ = 0;
}

void RuleExpansion::skipCounting(qint64 target)
{
    if (freq_ != ICAL_YEARLY_RECURRENCE) return;
    // The first period may hold instances before the start: it is counted one by one.
    if (period_ == 0 && !ended_) fillPeriod();
    if (ended_ || period_ - 1 >= target) return;
    while (next_ < setSize_) {
        const qint64 index = setPositions_.empty() ? next_ : picked_[size_t(next_)];
        ++next_;
        const qint64 times = qint64(times_.size());
        if (std::make_pair(days_[size_t(index / times)], times_[size_t(index % times)]) >=
            std::make_pair(startDay_, startTime_))
            ++given_;
    }
    // What the filters keep in a year depends only on its kind: the weekday it starts on, and
    // whether it and the years beside it are leap years (for the weeks at its edges).
    for (; period_ < target && given_ < count_; ++period_) {
        const qint64 year = startMonth_ / 12 + period_ * interval_;
        if (year > 9999) {
            ended_ = true;
            return;
        }
        ++looked_;
        const int y = int(year);
        const int kind = (weekdayOfJulianDay(julianDayOf(y, 1, 1)) - 1) * 8 + QDate::isLeapYear(y - 1) * 4 +
                         QDate::isLeapYear(y) * 2 + QDate::isLeapYear(y + 1);
        if (yearInstances_[size_t(kind)] < 0) {
            const qint64 newYear = julianDayOf(y, 1, 1);
            const DayFilter::Found found = filter_.collect(QDate::fromJulianDay(newYear),
                                                           QDate::fromJulianDay(julianDayOf(y + 1, 1, 1) - 1), nullptr);
            looked_ += found.looked;
            setSize_ = found.days * qint64(times_.size());
            pickPositions();
            yearInstances_[size_t(kind)] = setSize_;
        }
        given_ += int(std::min<qint64>(yearInstances_[size_t(kind)], count_));
    }
    setSize_ = next_ = 0;
}

void RuleExpansion::pickPositions()
{
    if (setPositions_.empty() || setSize_ == 0) return;
    picked_.clear();
    for (int p : setPositions_) {
        const qint64 index = p > 0 ? p - 1 : setSize_ + p;
        if (index >= 0 && index < setSize_) picked_.push_back(index);
    }
    std::sort(picked_.begin(), picked_.end());
    picked_.erase(std::unique(picked_.begin(), picked_.end()), picked_.end());
    setSize_ = qint64(picked_.size());
}

void RuleExpansion::fillPeriod()
{
    setSize_ = next_ = 0;
    QDate searchedFrom;
    while (setSize_ == 0) {
        QDate first, last;
        switch (freq_) {
        case ICAL_DAILY_RECURRENCE:
            first = last = startDay_.addDays(period_ * interval_);
            break;
        case ICAL_WEEKLY_RECURRENCE:
            first = weekBegun(startDay_, weekStart_).addDays(period_ * interval_ * 7);
            last = first.addDays(6);
            break;
        case ICAL_MONTHLY_RECURRENCE:
            first = monthAt(startMonth_ + period_ * interval_);
            last = first.addDays(first.daysInMonth() - 1);
            break;
        case ICAL_YEARLY_RECURRENCE: {
            const qint64 year = startMonth_ / 12 + period_ * interval_;
            if (year > 9999) break;
            first = QDate::fromJulianDay(julianDayOf(int(year), 1, 1));
            last = QDate::fromJulianDay(julianDayOf(int(year) + 1, 1, 1) - 1);
            break;
        }
        default:
            break;
        }
        ++period_;
        ++looked_;
        if (!first.isValid() || !last.isValid() || last > QDate(9999, 12, 31)) {
            ended_ = true;
            return;
        }
        if (!searchedFrom.isValid()) searchedFrom = first;
        if (searchedFrom.daysTo(first) > kCycleDays * interval_) {
            ended_ = true;
            return;
        }

        days_.clear();
        looked_ += filter_.collect(first, last, &days_).looked;
        setSize_ = qint64(days_.size()) * qint64(times_.size());
        pickPositions();
    }
}

icaltimetype RuleExpansion::next()
{
    if (count_ > 0 && given_ >= count_) return icaltime_null_time();
    for (;;) {
        while (next_ >= setSize_) {
            if (ended_) return icaltime_null_time();
            fillPeriod();
        }
        const qint64 index = setPositions_.empty() ? next_ : picked_[size_t(next_)];
        ++next_;
        const qint64 times = qint64(times_.size());
        const QDate day = days_[size_t(index / times)];
        const QTime time = times_[size_t(index % times)];
        // The first period may hold instances before the start.
        if (std::make_pair(day, time) < std::make_pair(startDay_, startTime_)) continue;
        ++given_;
        icaltimetype out = icaltime_null_time();
        out.year = day.year();
        out.month = day.month();
        out.day = day.day();
        out.is_date = isDate_;
        if (!isDate_) {
            out.hour = time.hour();
            out.minute = time.minute();
            out.second = time.second();
        }
        return out;
    }
}

} // namespace velk
