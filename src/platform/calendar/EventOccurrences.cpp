#include "platform/calendar/EventOccurrences.h"

#include "platform/calendar/RecurrenceIterator.h"
#include "platform/core/Log.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <libical/ical.h>
#include <set>
#include <tuple>

namespace velk {

namespace {

// What an instance that reaches the span costs: it is anchored, named and kept. A file keeps at
// most 5000 of them, far more than a day of any calendar shows.
constexpr qint64 kKeptInstanceSteps = 40;

auto wallDay(const IcsTime& t)
{
    return std::make_tuple(t.year, t.month, t.day);
}

// How long each instance lasts: whole days for an all-day event; else calendar days (the same
// wall time so many days on, whatever clock change lies between) and then elapsed seconds.
struct Span {
    qint64 days = 0;
    double seconds = 0;
};

// A day is shorter than this and longer than its negative: no duration in days can overflow a
// date with it.
constexpr qint64 kMaxSpanDays = 3660000;

std::optional<Date> endOf(const IcsTime& start, Date startDate, const Span& span, const TimeZone& current)
{
    const QDate day(start.year, start.month, start.day);
    if (start.isDate) {
        const QDate d = day.addDays(span.days);
        return start.withWall(d.year(), d.month(), d.day(), 0, 0, 0).resolve(current);
    }
    Date end = startDate;
    if (span.days != 0) {
        const QDate d = day.addDays(span.days);
        const std::optional<Date> wallEnd =
            start.withWall(d.year(), d.month(), d.day(), start.hour, start.minute, start.second).resolve(current);
        if (!wallEnd) return std::nullopt;
        end = *wallEnd;
    }
    end = end.addingSeconds(span.seconds);
    return end < startDate ? startDate : end;
}

Span spanOf(const IcsDuration& d)
{
    return {std::clamp(d.days, -kMaxSpanDays, kMaxSpanDays), double(d.seconds)};
}

Span spanOf(const ParsedEvent& e, Date start, const TimeZone& current)
{
    Span span;
    if (e.start.isDate) {
        if (e.end && e.end->isDate)
            span.days =
                QDate(e.start.year, e.start.month, e.start.day).daysTo(QDate(e.end->year, e.end->month, e.end->day));
        else if (e.duration)
            span.days = std::clamp(e.duration->days + e.duration->seconds / 86400, -kMaxSpanDays, kMaxSpanDays);
        else
            span.days = 1; // a date without an end lasts that day
        span.days = std::max<qint64>(span.days, 0);
        return span;
    }
    if (e.end) {
        if (auto end = e.end->resolve(current)) span.seconds = end->secondsSince(start);
    } else if (e.duration) {
        span = spanOf(*e.duration);
    }
    return span; // an end before the start is the start: see endOf
}

// A period's own length for one RDATE instance, else the event's.
Span spanOf(const ParsedRdate& r, const IcsTime& wall, Date start, const Span& eventSpan, const TimeZone& current)
{
    if (wall.isDate) return eventSpan;
    if (r.end) {
        if (auto end = r.end->resolve(current)) return {0, std::max(end->secondsSince(start), 0.0)};
    } else if (r.duration) {
        return spanOf(*r.duration);
    }
    return eventSpan;
}

bool overlaps(Date start, Date end, Date from, Date to)
{
    if (start >= to) return false;
    return end > from || (end == start && start >= from);
}

class Excluded {
public:
    Excluded(const std::vector<IcsTime>& exdates, const TimeZone& current)
    {
        for (const IcsTime& x : exdates) {
            if (x.isDate)
                days_.insert(wallDay(x));
            else if (auto d = x.resolve(current))
                moments_.insert(*d);
        }
    }
    bool contains(const IcsTime& wall, Date moment) const
    {
        return days_.contains(wallDay(wall)) || moments_.contains(moment);
    }

private:
    std::set<std::tuple<int, int, int>> days_;
    std::set<Date> moments_;
};

icaltimetype wallTime(const IcsTime& t)
{
    icaltimetype tt = icaltime_null_time();
    tt.year = t.year;
    tt.month = t.month;
    tt.day = t.day;
    tt.is_date = t.isDate;
    if (!t.isDate) {
        tt.hour = t.hour;
        tt.minute = t.minute;
        tt.second = t.second;
    }
    return tt;
}

bool repeatsWithinADay(const icalrecurrencetype& rule)
{
    return rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE ||
           rule.freq == ICAL_HOURLY_RECURRENCE;
}

bool sameWall(const icaltimetype& a, const icaltimetype& b)
{
    return a.year == b.year && a.month == b.month && a.day == b.day &&
           (b.is_date || (a.hour == b.hour && a.minute == b.minute && a.second == b.second));
}

// The last year libical's iterator works instances out for.
constexpr int kLastLibicalYear = 2582;

// Why libical's iterator refused a rule that the check let through (the rules it forbids are
// the check's): it works out no instance past the year 2582, and a rule read past it would be
// started there.
QString whyRefused(const icaltimetype& from)
{
    if (from.year > kLastLibicalYear)
        return QStringLiteral("it is read past the year %1, the last its instances are worked out for")
            .arg(kLastLibicalYear);
    return QStringLiteral("libical refuses it");
}

// Whether the rule gives its start as its first instance, asked of the iterator that expands it
// (COUNT aside: it does not change where the rule begins), and charged as its expansion is. RFC
// 5545 counts the start as the first instance either way: a start that the rule does not give
// (a Wednesday of a weekly rule on Thursdays) takes one of the rule's COUNT.
bool givesItsStart(icalrecurrencetype rule, const icaltimetype& start, RecurrenceBudget* budget)
{
    // A rule expanded here keeps its COUNT, so that the same expansion is asked (a yearly rule
    // without one would be libical's, which walks a rare one's years at great cost).
    if (!expandsOnItsOwn(rule)) rule.count = 0;
    budget->spend(kIteratorSteps);
    RecurrenceIterator it(rule, start);
    if (!it.valid()) return false;
    const icaltimetype first = it.next();
    budget->spend(1 + it.looked() / kVisitsPerStep + it.takeSteps());
    return !icaltime_is_null_time(first) && sameWall(first, start);
}

// The last step of a rule repeating within a day at or before midnight of `earliest`'s day,
// worked out from the start with the rule's interval: the rule gives the same instances from
// there as from its start. The steps are counted on wall fields, as the iterator counts them.
struct StepBefore {
    IcsTime at;
    qint64 steps = 0; // from the start to it: its place in the count, the start's being 0
};

std::optional<StepBefore> lastStepBefore(const IcsTime& start, const IcsTime& earliest, const icalrecurrencetype& rule)
{
    const qint64 unit = rule.freq == ICAL_HOURLY_RECURRENCE ? 3600 : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 1;
    const qint64 step = unit * std::max<qint64>(rule.interval, 1);
    const QDateTime from(QDate(start.year, start.month, start.day), QTime(start.hour, start.minute, start.second),
                         QTimeZone::utc());
    const QDateTime to(QDate(earliest.year, earliest.month, earliest.day), QTime(0, 0), QTimeZone::utc());
    if (!from.isValid() || !to.isValid()) return std::nullopt;
    const qint64 elapsed = from.secsTo(to);
    if (elapsed <= 0) return std::nullopt;
    const QDateTime at = from.addSecs(elapsed / step * step);
    return StepBefore{start.withWall(at.date().year(), at.date().month(), at.date().day(), at.time().hour(),
                                     at.time().minute(), at.time().second()),
                      elapsed / step};
}

// Where a rule that began long before the span goes on: the first day on or after `earliest` it
// may fall on, with the count libical is to give from there: what is left of its COUNT, and no
// more than the days the span may show (0: it ended before, or keeps no day of the span, and
// libical's iterator is not made at all: on most days most weekly rules have nothing). Only for the
// shapes whose instances are plainly the days from the start on that their filters keep, one a
// day at the start's time of day: each day (DAILY), weekdays (DAILY or WEEKLY with BYDAY), days
// of the month (MONTHLY with BYMONTHDAY or BYDAY, or both: the days of the month that are also
// those weekdays), of some months (YEARLY); every INTERVAL-th day, week, month or year from the
// start's (a week begins on WKST, and the start's week is the first). The days kept before are
// counted by the weekday, or by the month and, over whole years, by the kind of year (the
// weekday it starts on and whether it is a leap year), where libical would step through every
// period since the start (a rule on a Friday the 31st from 1600 passes five thousand months, a
// meeting every other Tuesday since 2010 four hundred fortnights). Nothing for other shapes:
// they are walked from their start.
struct CountedRestart {
    IcsTime start;
    int count = 0;
    // Its days from there: `count` of them, the first that of `start`. They are the rule's
    // instances, at the start's time of day; no iterator is made for them.
    std::vector<QDate> days;
};

// Division rounding down, for days and weeks before an origin.
qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

class CountedDays {
public:
    static std::optional<CountedDays> of(const icalrecurrencetype& rule, const IcsTime& start)
    {
        auto none = [](const short* values) { return values[0] == ICAL_RECURRENCE_ARRAY_MAX; };
        if (rule.count < 0 || (rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0) || rule.skip != ICAL_SKIP_OMIT ||
            !none(rule.by_second) || !none(rule.by_minute) || !none(rule.by_hour) || !none(rule.by_year_day) ||
            !none(rule.by_week_no) || !none(rule.by_set_pos))
            return std::nullopt;
        const QDate first(start.year, start.month, start.day);
        if (!first.isValid()) return std::nullopt;
        CountedDays d;
        d.first_ = first;
        d.freq_ = rule.freq;
        d.interval_ = std::max<int>(1, rule.interval);
        // A monthly rule's months in step in a year are one of INTERVAL patterns, each counted
        // once (see keptIn): a step of decades is walked.
        if (rule.freq == ICAL_MONTHLY_RECURRENCE && d.interval_ > 120) return std::nullopt;
        d.firstMonth_ = qint64(first.year()) * 12 + first.month() - 1;
        d.weekOrigin_ = julianDayOf(first.year(), first.month(), first.day());
        d.weekOrigin_ -= (weekdayOfJulianDay(d.weekOrigin_) - weekStartOf(rule) + 7) % 7;
        for (int i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            if (rule.by_month[i] < 1 || rule.by_month[i] > 12) return std::nullopt;
            d.months_ |= 1u << rule.by_month[i];
        }
        for (int i = 0; i < ICAL_BY_MONTHDAY_SIZE && rule.by_month_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            if (rule.by_month_day[i] == 0 || std::abs(rule.by_month_day[i]) > 31) return std::nullopt;
            d.monthDays_.push_back(rule.by_month_day[i]);
        }
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            const int day = icalrecurrencetype_day_day_of_week(rule.by_day[i]); // Sunday = 1
            const int position = icalrecurrencetype_day_position(rule.by_day[i]);
            if (day < 1 || day > 7 || std::abs(position) > 5) return std::nullopt;
            d.weekdays_.push_back({day == 1 ? 7 : day - 1, position});
        }
        const bool positions = std::any_of(d.weekdays_.begin(), d.weekdays_.end(),
                                           [](const std::pair<int, int>& w) { return w.second != 0; });
        const bool dayFilters = !d.monthDays_.empty() || !d.weekdays_.empty();
        // With days of the month, the weekdays only limit them; what a position would then
        // count is left to libical.
        const bool bothWithPositions = !d.monthDays_.empty() && positions;
        switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE:
            if (d.months_ || !d.monthDays_.empty() || positions) return std::nullopt;
            if (rule.freq == ICAL_WEEKLY_RECURRENCE && !dayFilters) d.weekdays_.push_back({first.dayOfWeek(), 0});
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (d.months_ || bothWithPositions) return std::nullopt;
            if (!dayFilters) d.monthDays_.push_back(first.day());
            break;
        case ICAL_YEARLY_RECURRENCE:
            // BYMONTHDAY, and BYDAY positions, count within the month only with BYMONTH.
            if (bothWithPositions || (!d.months_ && (!d.monthDays_.empty() || positions))) return std::nullopt;
            if (!dayFilters) d.monthDays_.push_back(first.day());
            if (!d.months_ && !dayFilters) d.months_ = 1u << first.month();
            break;
        default:
            return std::nullopt;
        }
        // Monthly and yearly rules with a step are counted by the month, whatever their filters.
        d.byWeekday_ = d.monthDays_.empty() && !positions && !d.months_ &&
                       (d.interval_ == 1 || rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE);
        for (const auto& [weekday, position] : d.weekdays_)
            d.weekdayBits_ |= 1u << weekday;
        if (d.weekdays_.empty()) d.weekdayBits_ = 0xFE; // every day
        d.yearKept_.assign(size_t(14 * (rule.freq == ICAL_MONTHLY_RECURRENCE ? d.interval_ : 1)), -1);
        return d;
    }

    // `latest`: the last day an instance may fall on to be read. The count given is what is
    // left, or less: no more than the days kept up to `latest`, so that libical, once those are
    // given, does not look on for the next (a Monday the 29th of February comes every 28 years
    // and more). 0 when none of them is to be read.
    std::optional<CountedRestart> restart(const icalrecurrencetype& rule, const IcsTime& start, const IcsTime& earliest,
                                          QDate latest) const
    {
        const QDate from(earliest.year, earliest.month, earliest.day);
        if (!from.isValid() || from <= first_ || !latest.isValid()) return std::nullopt;
        // The first day kept on or after `from`; a rule that passes the check keeps one within a
        // few decades (a 29th of February that is a Monday comes round in 28 or 40 years).
        std::optional<QDate> next;
        if (byWeekday_) {
            next = nextByWeekday(from);
        } else {
            int year = from.year(), month = from.month();
            quint64 days = daysOf(year, month) & ~quint64(0) << from.day();
            for (int months = 0; !days && months < 12 * 400; ++months) {
                if (++month > 12) {
                    month = 1;
                    for (++year; keptIn(year) == 0 && months < 12 * 400; ++year)
                        months += 12;
                }
                days = daysOf(year, month);
            }
            if (days) next = QDate(year, month, std::countr_zero(days));
        }
        if (!next || !next->isValid()) return std::nullopt;
        const IcsTime at =
            start.withWall(next->year(), next->month(), next->day(), start.hour, start.minute, start.second);
        if (*next > latest) return CountedRestart{at, 0, {}};
        const qint64 toBeRead = keptBetween(*next, latest.addDays(1));
        qint64 count = toBeRead;
        if (rule.count > 0) {
            // The start counts as the first instance whether the rule keeps its day or not.
            const qint64 before = keptBetween(first_, *next) + (keptBetween(first_, first_.addDays(1)) == 0 ? 1 : 0);
            count = std::min(std::max<qint64>(rule.count - before, 0), toBeRead);
        }
        CountedRestart out{at, 0, daysFrom(*next, latest, count)};
        out.count = int(out.days.size());
        return out;
    }

private:
    static int daysInMonth(int year, int month)
    {
        static constexpr int kLengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        return month == 2 && leap ? 29 : kLengths[month - 1];
    }

    // Whether the month (of a monthly or yearly rule) is one of the rule's periods.
    bool inStep(int year, int month) const
    {
        if (interval_ == 1) return true;
        if (freq_ == ICAL_YEARLY_RECURRENCE) return (year - first_.year()) % interval_ == 0;
        return (qint64(year) * 12 + month - 1 - firstMonth_) % interval_ == 0;
    }

    // The days of a month kept, as bits (bit d for day d).
    quint64 daysOf(int year, int month) const
    {
        if (months_ && !(months_ >> month & 1)) return 0;
        if (!inStep(year, month)) return 0;
        const int length = daysInMonth(year, month);
        const int firstWeekday = weekdayOfJulianDay(julianDayOf(year, month, 1));
        quint64 byDay = 0;
        for (int v : monthDays_) {
            const int day = v > 0 ? v : length + 1 + v;
            if (day >= 1 && day <= length) byDay |= quint64(1) << day;
        }
        quint64 byWeekday = 0;
        for (const auto& [weekday, position] : weekdays_) {
            const int earliest = 1 + (weekday - firstWeekday + 7) % 7;
            if (position == 0) {
                for (int day = earliest; day <= length; day += 7)
                    byWeekday |= quint64(1) << day;
            } else {
                const int day = position > 0 ? earliest + 7 * (position - 1)
                                             : earliest + 7 * ((length - earliest) / 7) - 7 * (-position - 1);
                if (day >= 1 && day <= length) byWeekday |= quint64(1) << day;
            }
        }
        if (monthDays_.empty()) return byWeekday;
        return weekdays_.empty() ? byDay : byDay & byWeekday;
    }

    // The days a whole year keeps: the same for every year that starts on the same weekday, is
    // as long and (for a monthly rule with a step) has its months in the same step.
    qint64 keptIn(int year) const
    {
        if (freq_ == ICAL_YEARLY_RECURRENCE && !inStep(year, 1)) return 0;
        const int daysInYear = daysInMonth(year, 2) == 29 ? 366 : 365;
        size_t kind = size_t(weekdayOfJulianDay(julianDayOf(year, 1, 1)) - 1) * 2 + (daysInYear == 366 ? 1 : 0);
        if (freq_ == ICAL_MONTHLY_RECURRENCE && interval_ > 1)
            kind = kind * size_t(interval_) +
                   size_t((qint64(year) * 12 - firstMonth_) % interval_ + interval_) % size_t(interval_);
        qint64& kept = yearKept_[kind];
        if (kept < 0) {
            kept = 0;
            for (int month = 1; month <= 12; ++month)
                kept += std::popcount(daysOf(year, month));
        }
        return kept;
    }

    // Whether a rule kept by the weekday alone keeps the day, in its step.
    bool keepsByWeekday(qint64 julianDay) const
    {
        if (!(weekdayBits_ >> weekdayOfJulianDay(julianDay) & 1)) return false;
        if (interval_ == 1) return true;
        if (freq_ == ICAL_DAILY_RECURRENCE)
            return (julianDay - julianDayOf(first_.year(), first_.month(), first_.day())) % interval_ == 0;
        const qint64 week = floorDiv(julianDay - weekOrigin_, 7);
        return week - floorDiv(week, interval_) * interval_ == 0;
    }

    // The days kept from `next` (one of them) to `latest`, `count` of them at most.
    std::vector<QDate> daysFrom(QDate next, QDate latest, qint64 count) const
    {
        std::vector<QDate> out;
        if (byWeekday_) {
            for (qint64 day = next.toJulianDay(); day <= latest.toJulianDay() && qint64(out.size()) < count; ++day)
                if (keepsByWeekday(day)) out.push_back(QDate::fromJulianDay(day));
            return out;
        }
        for (int year = next.year(), month = next.month(); qint64(out.size()) < count;) {
            for (quint64 days = daysOf(year, month); days; days &= days - 1) {
                const QDate d(year, month, std::countr_zero(days));
                if (d < next) continue;
                if (d > latest || qint64(out.size()) >= count) return out;
                out.push_back(d);
            }
            if (++month > 12) {
                month = 1;
                ++year;
            }
            if (QDate(year, month, 1) > latest) break;
        }
        return out;
    }

    std::optional<QDate> nextByWeekday(QDate from) const
    {
        const qint64 first = from.toJulianDay();
        if (freq_ == ICAL_WEEKLY_RECURRENCE) {
            // The rest of the week in step on or after this one, or else the whole next one.
            qint64 week = floorDiv(floorDiv(first - weekOrigin_, 7) + interval_ - 1, interval_) * interval_;
            for (int weeks = 0; weeks < 2; ++weeks, week += interval_) {
                const qint64 begun = weekOrigin_ + 7 * week;
                for (qint64 day = std::max(first, begun); day < begun + 7; ++day)
                    if (weekdayBits_ >> weekdayOfJulianDay(day) & 1) return QDate::fromJulianDay(day);
            }
            return std::nullopt;
        }
        // Seven of the rule's days meet every weekday they will.
        const qint64 origin = julianDayOf(first_.year(), first_.month(), first_.day());
        const qint64 k = floorDiv(first - origin + interval_ - 1, interval_);
        for (qint64 j = 0; j < 7; ++j) {
            const qint64 day = origin + (k + j) * interval_;
            if (weekdayBits_ >> weekdayOfJulianDay(day) & 1) return QDate::fromJulianDay(day);
        }
        return std::nullopt;
    }

    // The days kept in [a, b), `a` not before the start.
    qint64 keptBetween(QDate a, QDate b) const
    {
        if (byWeekday_) {
            const qint64 from = a.toJulianDay(), to = b.toJulianDay();
            if (to <= from) return 0;
            qint64 kept = 0;
            if (freq_ == ICAL_DAILY_RECURRENCE) {
                // The rule's days are k = 0, 1, ... from the start; their weekdays come round
                // every seven of them.
                const qint64 origin = julianDayOf(first_.year(), first_.month(), first_.day());
                const qint64 k0 = floorDiv(from - origin + interval_ - 1, interval_);
                const qint64 k1 = floorDiv(to - origin + interval_ - 1, interval_);
                int inCycle = 0;
                for (int j = 0; j < 7; ++j)
                    inCycle += weekdayBits_ >> weekdayOfJulianDay(origin + (k0 + j) * interval_) & 1;
                kept = (k1 - k0) / 7 * inCycle;
                for (qint64 k = k0 + (k1 - k0) / 7 * 7; k < k1; ++k)
                    kept += weekdayBits_ >> weekdayOfJulianDay(origin + k * interval_) & 1;
                return kept;
            }
            // Weekly: each weekday kept comes once a week, its weeks one after another; those in
            // step are every INTERVAL-th from the start's.
            for (int weekday = 1; weekday <= 7; ++weekday) {
                if (!(weekdayBits_ >> weekday & 1)) continue;
                const qint64 firstDay = from + (weekday - weekdayOfJulianDay(from) + 7) % 7;
                if (firstDay >= to) continue;
                const qint64 weeks = (to - firstDay + 6) / 7;
                const qint64 week = floorDiv(firstDay - weekOrigin_, 7);
                kept += floorDiv(week + weeks - 1, interval_) - floorDiv(week - 1, interval_);
            }
            return kept;
        }
        // Taken apart once: QDate works its fields out afresh each time.
        int firstYear = 0, firstMonth = 0, firstDay = 0, lastYear = 0, lastMonth = 0, lastDay = 0;
        a.getDate(&firstYear, &firstMonth, &firstDay);
        b.getDate(&lastYear, &lastMonth, &lastDay);
        qint64 kept = 0;
        int year = firstYear, month = firstMonth;
        for (;;) {
            quint64 days = daysOf(year, month);
            if (year == firstYear && month == firstMonth) days &= ~quint64(0) << firstDay;
            if (year == lastYear && month == lastMonth) {
                days &= (quint64(1) << lastDay) - 1;
                return kept + std::popcount(days);
            }
            kept += std::popcount(days);
            if (++month <= 12) continue;
            month = 1;
            for (++year; year < lastYear; ++year)
                kept += keptIn(year);
        }
    }

    QDate first_;
    icalrecurrencetype_frequency freq_ = ICAL_NO_RECURRENCE;
    int interval_ = 1;
    qint64 firstMonth_ = 0; // the start's, in months from January of the year 0
    qint64 weekOrigin_ = 0; // the Julian day the start's week begins on
    unsigned months_ = 0;   // bit m for month m; 0: every month
    std::vector<int> monthDays_;
    std::vector<std::pair<int, int>> weekdays_; // Qt's weekday (Monday = 1), position in the month
    unsigned weekdayBits_ = 0;                  // bit w for weekday w
    bool byWeekday_ = false;                    // kept by the weekday alone
    // The days kept in a year, by the weekday it starts on and whether it is a leap year (and for
    // a monthly rule with a step, which of its months are in step); -1: not counted yet.
    mutable std::vector<qint64> yearKept_;
};

// Whether the iterator, started at one of a rule's instances with what is left of its count,
// gives the same instances from there as from the rule's start: its periods then keep their
// step (an instance lies in one of them) and the values the start stands in for (a weekly
// rule's weekday, a monthly one's day) are the instance's too. Not for a rule that picks
// positions within a period or lists times of the day (the period's instances before the new
// start would count), nor for the filtered rules finer than daily.
bool keepsItsPlace(const icalrecurrencetype& rule)
{
    auto none = [](const short* values) { return values[0] == ICAL_RECURRENCE_ARRAY_MAX; };
    return (!rule.rscale || qstricmp(rule.rscale, "GREGORIAN") == 0) && none(rule.by_set_pos) && none(rule.by_hour) &&
           none(rule.by_minute) && none(rule.by_second) && !HourlyExpansion::handles(rule);
}

qint64 wallSeconds(const IcsTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second), QTimeZone::utc())
        .toSecsSinceEpoch();
}

IcsTime movedWall(const IcsTime& wall, qint64 seconds)
{
    const QDateTime at =
        QDateTime(QDate(wall.year, wall.month, wall.day), QTime(wall.hour, wall.minute, wall.second), QTimeZone::utc())
            .addSecs(seconds);
    return wall.withWall(at.date().year(), at.date().month(), at.date().day(), at.time().hour(), at.time().minute(),
                         at.time().second());
}

// Where a rule's UNTIL ends it. UNTIL in UTC bounds the instants, whatever zone the start is
// read in; a date bounds the instances' days on the start's wall clock (and for a start that is
// a date, so does any UNTIL: its day is the last); a floating time bounds the wall times.
class Until {
public:
    Until(const icaltimetype& until, const IcsTime& start, const TimeZone& current)
    {
        if (icaltime_is_null_time(until)) return;
        wall_ = start.withWall(until.year, until.month, until.day, until.hour, until.minute, until.second);
        if (until.is_date || start.isDate) {
            byDay_ = true;
        } else if (icaltime_is_utc(until)) {
            IcsTime t = wall_;
            t.anchor = IcsTime::Anchor::utc;
            t.zone.reset();
            t.fileZone.reset();
            moment_ = t.resolve(current);
            if (!moment_) byDay_ = true;
        }
        set_ = true;
    }

    // Whether it ends the rule before the day of `wall`, on its own wall clock or by less than
    // a day either side (a UTC UNTIL read in the start's zone).
    bool endsBefore(const IcsTime& wall) const
    {
        if (!set_) return false;
        const QDate day(wall.year, wall.month, wall.day), last(wall_.year, wall_.month, wall_.day);
        return day.isValid() && last.isValid() && last.addDays(1) < day;
    }

    bool passed(const IcsTime& wall, Date start) const
    {
        if (!set_) return false;
        if (byDay_) return wallDay(wall) > wallDay(wall_);
        if (moment_) return start > *moment_;
        return wallSeconds(wall) > wallSeconds(wall_);
    }

private:
    bool set_ = false;
    bool byDay_ = false;
    IcsTime wall_;
    std::optional<Date> moment_;
};

} // namespace

bool expandedByWalking(const icalrecurrencetype& rule, const IcsTime& start)
{
    if (repeatsWithinADay(rule)) return HourlyExpansion::handles(rule) || start.isDate;
    if (rule.freq == ICAL_YEARLY_RECURRENCE && expandsOnItsOwn(rule)) return false;
    return !CountedDays::of(rule, start);
}

int walkedRules(const ParsedEvent& e)
{
    int walked = 0;
    auto count = [&](const QString& text, const std::optional<RuleCheck>& check) {
        if (text.isEmpty() || (check && !check->problem.isEmpty())) return;
        // The parse said; an event made otherwise is read now.
        if (check) {
            walked += check->walked ? 1 : 0;
            return;
        }
        const RecurrenceRule parsed(text.toUtf8());
        if (parsed.readable() && expandedByWalking(parsed.rule(), e.start)) ++walked;
    };
    if (e.recurrenceId) return 0;
    count(e.rrule, e.ruleCheck);
    for (const ParsedRule& r : e.otherRules)
        count(r.text, r.check);
    return walked;
}

std::vector<FutureChange> futureChanges(const ParsedEvent& series, const std::vector<const ParsedEvent*>& overrides,
                                        const TimeZone& current)
{
    std::vector<FutureChange> out;
    for (const ParsedEvent* o : overrides) {
        if (!o->recurrenceId || !o->thisAndFuture) continue;
        const std::optional<Date> named = o->recurrenceId->resolve(current);
        if (!named) continue;
        FutureChange change{*named, 0, o};
        if (!o->cancelled) {
            const std::optional<Date> moved = o->start.resolve(current);
            if (!moved) continue;
            change.moveSeconds =
                wallSeconds(series.start.wallAt(*moved, current)) - wallSeconds(series.start.wallAt(*named, current));
        }
        out.push_back(change);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const FutureChange& a, const FutureChange& b) { return a.from < b.from; });
    return out;
}

namespace {

// The instances of an event with one RRULE at most, charged to `budget`; nothing when the
// event is not expanded (`skipped` says why). A rule that cannot be expanded gives the start
// alone (`notExpanded` says why); one that costs more than its share gives the start alone too
// (`tooCostly` is set).
std::optional<std::vector<EventOccurrence>>
occurrencesOfOneRule(const ParsedEvent& e, Date from, Date to, const TimeZone& current,
                     const QSet<QString>& replacedKeys, RecurrenceBudget* budget, QString* skipped,
                     QString* notExpanded, bool* tooCostly, const std::vector<FutureChange>& changes,
                     RulePlaces* places, size_t ruleIndex)
{
    // Made only for a rule that records one.
    const RulePlace* place = places && ruleIndex < places->size() ? &(*places)[ruleIndex] : nullptr;
    std::vector<EventOccurrence> out;
    const std::optional<Date> first = e.start.resolve(current);
    if (!first) return out;
    const Span span = spanOf(e, *first, current);
    const bool repeats = !e.rrule.isEmpty() || !e.rdates.empty();
    auto skip = [&](const QString& why) -> std::optional<std::vector<EventOccurrence>> {
        if (skipped) *skipped = why;
        return std::nullopt;
    };

    // The lengths the changes give, and how far they may move an instance.
    std::vector<Span> changeSpans;
    qint64 farthestMove = 0;
    double longestChange = 0;
    for (const FutureChange& c : changes) {
        const std::optional<Date> start = c.override->start.resolve(current);
        changeSpans.push_back(start && !c.override->cancelled ? spanOf(*c.override, *start, current) : Span{});
        farthestMove = std::max(farthestMove, std::abs(c.moveSeconds));
        longestChange = std::max(longestChange, changeSpans.back().seconds + double(changeSpans.back().days) * 86400.0);
    }

    // False once the file's budget is spent.
    auto consider = [&](const IcsTime& wall, Date start, const Span& length) {
        const Date unmoved = start; // what `wall` names: the instance's key
        // The latest change made at or before this instance moves it (or takes it away).
        IcsTime shown = wall;
        Span shownLength = length;
        const ParsedEvent* changedBy = nullptr;
        if (repeats) {
            const auto later = std::upper_bound(changes.begin(), changes.end(), start,
                                                [](Date s, const FutureChange& c) { return s < c.from; });
            if (later != changes.begin()) {
                const auto change = std::prev(later);
                if (change->override->cancelled) return true;
                shown = movedWall(wall, change->moveSeconds);
                const std::optional<Date> moved = shown.resolve(current);
                if (!moved) return true;
                start = *moved;
                shownLength = changeSpans[size_t(change - changes.begin())];
                changedBy = change->override;
            }
        }
        const std::optional<Date> end = endOf(shown, start, shownLength, current);
        if (!end || !overlaps(start, *end, from, to)) return true;
        EventOccurrence o{start, *end, e.start.isDate, {}, changedBy};
        if (repeats) {
            if (!budget->spend(kKeptInstanceSteps)) return false;
            o.instanceKey = wall.instanceKey(current, unmoved);
            if (replacedKeys.contains(o.instanceKey)) return true;
        }
        out.push_back(std::move(o));
        return true;
    };
    const QString tooMuch = QStringLiteral("its file repeats too much to expand");

    if (!repeats) {
        consider(e.start, *first, span);
        return out;
    }

    // The start is the first instance, whatever the rules give (RFC 5545, 3.3.10): an EXDATE or
    // an override on it takes it away as any other instance.
    const Excluded excluded(e.exdates, current);
    if (!excluded.contains(e.start, *first) && !consider(e.start, *first, span)) return skip(tooMuch);
    if (!e.rrule.isEmpty()) {
        const RecurrenceRule parsed(e.rrule.toUtf8());
        // UNTIL is compared here, with each instance's moment: libical compares it with the
        // instance's wall time as if that were UTC.
        icalrecurrencetype rule = parsed.rule();
        const Until until(rule.until, e.start, current);
        rule.until = icaltime_null_time();
        if (!parsed.readable()) {
            if (notExpanded) *notExpanded = QStringLiteral("it cannot be read");
        } else {
            // Checked when the file was read; an event made otherwise is checked now.
            if (!e.ruleCheck && budget->remaining == 0) return skip(tooMuch);
            const RuleCheck check =
                e.ruleCheck ? *e.ruleCheck
                            : RecurrenceIterator::check(rule, QDate(e.start.year, e.start.month, e.start.day),
                                                        QTime(e.start.hour, e.start.minute, e.start.second));
            if (!e.ruleCheck) budget->spend(check.steps);
            // What expanding the rule costs is its own: a rule whose instances are found by
            // walking gets its share of what the file's walks may cost, and that share alone pays
            // for its walk; any other no more than a rule may spend, paid from the file's budget
            // too (it costs about what reading its instances does). One that needs more gives
            // none of its instances; the other rules and events of the file are not the poorer.
            const bool walksItsOwn = expandedByWalking(rule, e.start);
            RecurrenceBudget own{walksItsOwn ? budget->walkShare : kMaxStepsPerRule};
            // Instances whose day lies well before the span cannot reach it: skip them on wall
            // fields alone, without anchoring each one.
            const double reach = std::max({span.seconds + double(span.days) * 86400.0, longestChange, 0.0}) +
                                 2 * 86400.0 + double(farthestMove);
            const IcsTime earliest = e.start.wallAt(from.addingSeconds(-reach), current);
            // And instances on a later day than this cannot reach it.
            const IcsTime latest = e.start.wallAt(to.addingSeconds(double(farthestMove) + 86400.0), current);
            // A yearly rule expanded here with COUNT counts the years it passes over.
            const bool countsOn = rule.freq == ICAL_YEARLY_RECURRENCE && expandsOnItsOwn(rule);
            const bool jump = (rule.count == 0 || countsOn) && wallDay(e.start) < wallDay(earliest);
            bool over = false;
            // A rule repeating within a day without filters is started afresh at its last step
            // before that day, what is left of its COUNT counted from its place in it: the
            // iterator's own restart counts such a rule's interval from the start's time of day
            // on the day it restarts, out of step with the rule. Longer rules keep their interval
            // in step when restarted at midnight of the day.
            std::optional<IcsTime> lastStep;
            if (repeatsWithinADay(rule) && !e.start.isDate && check.problem.isEmpty() &&
                !HourlyExpansion::handles(rule) && wallDay(e.start) < wallDay(earliest) && (jump || rule.count > 0)) {
                if (const std::optional<StepBefore> step = lastStepBefore(e.start, earliest, rule)) {
                    lastStep = step->at;
                    if (rule.count > 0 && step->steps >= rule.count)
                        over = true;
                    else if (rule.count > 0)
                        rule.count -= int(step->steps);
                }
            }
            // Its steps are counted, and so is what reading them would cost: a rule that would
            // cost more than it may is given up before a step is taken (every second of a day).
            bool foreseenTooCostly = false;
            if (lastStep && !over) {
                const qint64 unit = rule.freq == ICAL_HOURLY_RECURRENCE     ? 3600
                                    : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60
                                                                            : 1;
                const double stepSeconds = double(unit * std::max<qint64>(rule.interval, 1));
                double walkedSteps = (to.secondsSince(from) + reach + 86400.0) / stepSeconds + 1;
                double keptSteps = to.secondsSince(from) / stepSeconds + 1;
                if (rule.count > 0) {
                    walkedSteps = std::min(walkedSteps, double(rule.count));
                    keptSteps = std::min(keptSteps, double(rule.count));
                }
                foreseenTooCostly = walkedSteps + keptSteps * kKeptInstanceSteps > double(own.remaining);
            }
            // A rule of a plain shape goes on from near the span with what is left of its count
            // and no more instances than the span can show, or not at all once that is spent or
            // when no day it keeps falls in the span.
            std::optional<CountedRestart> restart;
            if (check.problem.isEmpty() && wallDay(e.start) < wallDay(earliest)) {
                if (const std::optional<CountedDays> days = CountedDays::of(rule, e.start)) {
                    restart = days->restart(rule, e.start, earliest, QDate(latest.year, latest.month, latest.day));
                }
            }
            // Nothing is left to read once the rule's UNTIL lies before the span (a series that
            // ended): no iterator is made for it.
            over = over || (restart && restart->count == 0) ||
                   (wallDay(e.start) < wallDay(earliest) && until.endsBefore(earliest));
            // The start, shown above, is the first of the count whether the rule gives it or not.
            // The walk from the start below sees which; a rule that goes on from near the span
            // is asked first (the restart's count has the start in it).
            if (restart) {
                rule.count = restart->count;
            } else if (!over && !foreseenTooCostly && !lastStep && rule.count > 0 && jump && check.problem.isEmpty() &&
                       !givesItsStart(rule, wallTime(e.start), &own)) {
                if (rule.count == 1)
                    over = true;
                else
                    --rule.count;
            }
            // A rule still walked from its start goes on from the place an earlier read of the
            // parse left it at, when that lies before the span. A place's count of instances
            // given has the start in it, whether the rule gave it or not; and what the walk had
            // cost up to it is charged again, so that the read gives what a walk from the start
            // would, a walk too costly for its share included.
            const bool walked = places && check.problem.isEmpty() && !over && !restart && !jump && !lastStep &&
                                rule.count > 0 && wallDay(e.start) < wallDay(earliest) && keepsItsPlace(rule);
            const int walkCount = rule.count;
            std::optional<IcsTime> placeWall;
            int givenBefore = 0; // by the walk before the place
            if (walked && place && place->count == walkCount && place->given >= 1 && place->given <= walkCount) {
                const IcsTime at =
                    e.start.withWall(place->year, place->month, place->day, place->hour, place->minute, place->second);
                if (wallDay(at) < wallDay(earliest)) {
                    placeWall = at;
                    givenBefore = place->given - 1;
                    rule.count = walkCount - givenBefore;
                }
            }
            // Walked from the start itself, the rule's first instance tells whether it gives the
            // start; from a place, libical's COUNT already has what is left.
            const bool countedFromStart = rule.count > 0 && !restart && !jump && !lastStep && !placeWall;
            if (!over && !foreseenTooCostly && !budget->spend(kIteratorSteps)) return skip(tooMuch);
            // The days of a restart are known: no iterator for them.
            std::optional<RecurrenceIterator> it;
            icaltimetype itStart = wallTime(lastStep ? *lastStep : placeWall ? *placeWall : e.start);
            if (check.problem.isEmpty() && !over && !foreseenTooCostly && !restart) {
                it.emplace(rule, itStart);
                if (it->valid() && jump && !lastStep) {
                    IcsTime midnight = earliest.withWall(earliest.year, earliest.month, earliest.day, 0, 0, 0);
                    midnight.isDate = e.start.isDate;
                    itStart = wallTime(midnight);
                    it->setStart(itStart);
                }
            }
            if (over) {
                // Its count was spent before the span.
            } else if (foreseenTooCostly) {
                // Only this rule is given up: the event's start, its other rules and its added
                // dates are still shown.
                if (tooCostly) *tooCostly = true;
            } else if (!restart && (!it || !it->valid())) {
                // Shown by its start, beside its RDATEs and other rules, rather than not at all;
                // the store says so once for the file.
                if (notExpanded) *notExpanded = check.problem.isEmpty() ? whyRefused(itStart) : check.problem;
            } else {
                bool finished = false, cut = false;
                const size_t beforeRule = out.size();
                // Each instance costs a step, and so does what the expansion looked at to find
                // it: a yearly rule on week 53 may look at years without one. Counted as a walk
                // from the start counts them: from a place, what the walk had looked at up to it
                // is where the count goes on (the place itself was paid for then).
                qint64 lookedFrom = 0, lookedCharged = 0;
                bool atPlace = false;
                if (placeWall) {
                    cut = !own.spend(place->spent);
                    lookedCharged = place->looked / kVisitsPerStep;
                    atPlace = true;
                }
                int given = 0, givenAtLastBefore = 0;
                qint64 spentAtLastBefore = 0, lookedAtLastBefore = 0;
                // 1 when the walk from the start found the rule does not give the start, which
                // then took the first of its count.
                int startTaken = 0;
                icaltimetype lastBefore = icaltime_null_time();
                size_t restartDay = 0;
                auto next = [&]() {
                    if (it) return it->next();
                    if (restartDay >= restart->days.size()) return icaltime_null_time();
                    const QDate d = restart->days[restartDay++];
                    return wallTime(restart->start.withWall(d.year(), d.month(), d.day(), e.start.hour, e.start.minute,
                                                            e.start.second));
                };
                auto looked = [&]() { return it ? it->looked() : 0; };
                auto takeSteps = [&]() { return it ? it->takeSteps() : 0; };
                while (!cut) {
                    const icaltimetype tt = next();
                    if (!icaltime_is_null_time(tt)) ++given;
                    if (atPlace) {
                        atPlace = false;
                        takeSteps();
                        lookedFrom = place->looked - looked();
                    } else {
                        const qint64 lookedSteps = (lookedFrom + looked()) / kVisitsPerStep;
                        const qint64 charge = 1 + lookedSteps - lookedCharged + takeSteps();
                        lookedCharged = lookedSteps;
                        if (!own.spend(charge)) {
                            cut = true;
                            break;
                        }
                        if (!walksItsOwn && !budget->spend(charge)) break;
                    }
                    if (icaltime_is_null_time(tt)) {
                        finished = true;
                        break;
                    }
                    if (countedFromStart) {
                        if (given == 1 && !sameWall(tt, wallTime(e.start))) startTaken = 1;
                        if (given + startTaken > walkCount) {
                            finished = true;
                            break;
                        }
                    }
                    const IcsTime wall = e.start.withWall(tt.year, tt.month, tt.day, tt.hour, tt.minute, tt.second);
                    if (wallDay(wall) < wallDay(earliest)) {
                        lastBefore = tt;
                        givenAtLastBefore = given;
                        spentAtLastBefore = own.spent();
                        lookedAtLastBefore = lookedFrom + looked();
                        continue;
                    }
                    // The start, shown (or left out) above, is not shown or paid for twice.
                    if (sameWall(tt, wallTime(e.start))) continue;
                    const std::optional<Date> start = wall.resolve(current);
                    if (!start) {
                        // A time that cannot be read (past the years a zone of the file
                        // covers, skipped by a clock change) ends the rule once past the span.
                        if (wallDay(wall) > wallDay(latest)) {
                            finished = true;
                            break;
                        }
                        continue;
                    }
                    if (until.passed(wall, *start) || *start >= to.addingSeconds(double(farthestMove))) {
                        finished = true;
                        break;
                    }
                    if (excluded.contains(wall, *start)) continue;
                    const size_t kept = out.size();
                    if (!consider(wall, *start, span)) break;
                    // The instances it shows are its own cost too: a rule that gives thousands
                    // a day gives up its own, not the file's.
                    if (out.size() > kept && !own.spend(kKeptInstanceSteps)) {
                        cut = true;
                        break;
                    }
                }
                // The place a read of a later span goes on from, with what the walk had cost up
                // to it.
                if (walked && !icaltime_is_null_time(lastBefore)) {
                    if (places->size() <= ruleIndex) places->resize(ruleIndex + 1);
                    (*places)[ruleIndex] = {walkCount,         givenBefore + givenAtLastBefore + startTaken,
                                            lastBefore.year,   lastBefore.month,
                                            lastBefore.day,    lastBefore.hour,
                                            lastBefore.minute, lastBefore.second,
                                            spentAtLastBefore, lookedAtLastBefore};
                }
                if (!finished) {
                    if (!cut && budget->remaining == 0) return skip(tooMuch);
                    // Only this rule is given up: the event's start, its other rules and its
                    // added dates are still shown.
                    out.erase(out.begin() + qsizetype(beforeRule), out.end());
                    if (tooCostly) *tooCostly = true;
                }
            }
        }
    }
    for (const ParsedRdate& r : e.rdates) {
        if (!budget->spend(1)) return skip(tooMuch);
        const IcsTime& t = r.start;
        const IcsTime wall = e.start.isDate ? t.withWall(t.year, t.month, t.day, 0, 0, 0) : t;
        const std::optional<Date> start = wall.resolve(current);
        if (start && !excluded.contains(wall, *start) &&
            !consider(wall, *start, spanOf(r, wall, *start, span, current)))
            return skip(tooMuch);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const EventOccurrence& a, const EventOccurrence& b) { return a.start < b.start; });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const EventOccurrence& a, const EventOccurrence& b) { return a.start == b.start; }),
              out.end());
    return out;
}

} // namespace

std::vector<EventOccurrence> eventOccurrences(const ParsedEvent& e, Date from, Date to, const TimeZone& current,
                                              const QSet<QString>& replacedKeys, RecurrenceBudget* budget,
                                              QString* skipped, const std::vector<FutureChange>& changes,
                                              QString* shownInPart, RulePlaces* places)
{
    RecurrenceBudget own;
    if (!budget) budget = &own;
    // Why the rules not expanded were not, the first one's; and how many there are.
    QString notExpanded;
    qsizetype rulesNotExpanded = 0;
    // Whether a rule gave up its own instances for what they would cost.
    bool costly = false;
    std::optional<std::vector<EventOccurrence>> out = occurrencesOfOneRule(
        e, from, to, current, replacedKeys, budget, skipped, &notExpanded, &costly, changes, places, 0);
    if (!out) return {};
    rulesNotExpanded += notExpanded.isEmpty() ? 0 : 1;
    // The set is the union of every rule's instances and the RDATEs', less the EXDATEs: each
    // further rule is expanded as an event of its own, and an instance two of them give is one.
    for (size_t i = 0; i < e.otherRules.size(); ++i) {
        const ParsedRule& r = e.otherRules[i];
        ParsedEvent one = e;
        one.rrule = r.text;
        one.ruleCheck = r.check;
        one.rdates.clear();
        one.otherRules.clear();
        QString why, whyNotExpanded;
        const std::optional<std::vector<EventOccurrence>> more = occurrencesOfOneRule(
            one, from, to, current, replacedKeys, budget, &why, &whyNotExpanded, &costly, changes, places, i + 1);
        if (!why.isEmpty() && skipped) *skipped = why;
        // Past the file's budget the event is not shown (the store counts it); a rule that
        // costs more than its own share gave up only its own instances.
        if (!more) return {};
        if (!whyNotExpanded.isEmpty()) {
            ++rulesNotExpanded;
            if (notExpanded.isEmpty()) notExpanded = whyNotExpanded;
        }
        out->insert(out->end(), more->begin(), more->end());
    }
    if (rulesNotExpanded > 0 && shownInPart) {
        const qsizetype rules = 1 + qsizetype(e.otherRules.size());
        if (rulesNotExpanded < rules)
            *shownInPart = QStringLiteral("%1 of its %2 repeat rules cannot be expanded (%3); the other rules' "
                                          "instances are shown")
                               .arg(rulesNotExpanded)
                               .arg(rules)
                               .arg(notExpanded);
        else
            *shownInPart = QStringLiteral("%1 cannot be expanded (%2); only its %3 shown")
                               .arg(rules == 1 ? QStringLiteral("its repeat rule") : QStringLiteral("its repeat rules"),
                                    notExpanded,
                                    e.rdates.empty() ? QStringLiteral("first instance is")
                                                     : QStringLiteral("start and its added dates (RDATE) are"));
    } else if (costly && shownInPart) {
        *shownInPart =
            QStringLiteral("a repeat rule of it repeats too often to expand: only that rule's instances are left out");
    }
    if (e.otherRules.empty()) return *out;
    std::stable_sort(out->begin(), out->end(),
                     [](const EventOccurrence& a, const EventOccurrence& b) { return a.start < b.start; });
    out->erase(std::unique(out->begin(), out->end(),
                           [](const EventOccurrence& a, const EventOccurrence& b) { return a.start == b.start; }),
               out->end());
    return *out;
}

} // namespace velk
