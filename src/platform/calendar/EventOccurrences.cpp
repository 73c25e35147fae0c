#include "platform/calendar/EventOccurrences.h"

#include "platform/calendar/RecurrenceIterator.h"
#include "platform/core/Log.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <bit>
#include <libical/ical.h>
#include <set>
#include <tuple>

namespace velk {

namespace {

// One event's share of its file's budget: a rule that needs more to reach the span
// (FREQ=SECONDLY since 1990 and the like) is not expanded.
constexpr qint64 kMaxStepsPerEvent = 50000;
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

// Whether the rule gives its start as its first instance, asked of the iterator that expands it
// (COUNT aside: it does not change where the rule begins), and charged as its expansion is. RFC
// 5545 counts the start as the first instance either way: a start that the rule does not give
// (a Wednesday of a weekly rule on Thursdays) takes one of the rule's COUNT.
bool givesItsStart(icalrecurrencetype rule, const icaltimetype& start, RecurrenceBudget* budget)
{
    rule.count = 0;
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
std::optional<IcsTime> lastStepBefore(const IcsTime& start, const IcsTime& earliest, const icalrecurrencetype& rule)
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
    return start.withWall(at.date().year(), at.date().month(), at.date().day(), at.time().hour(), at.time().minute(),
                          at.time().second());
}

// Where a rule with COUNT that began long before the span goes on: the first day on or after
// `earliest` it may fall on, with what is left of its count (0: it ended before). Only for the
// shapes whose instances are plainly the days from the start on that their filters keep, one a
// day at the start's time of day: each day (DAILY), weekdays (DAILY or WEEKLY with BYDAY), days
// of the month (MONTHLY with BYMONTHDAY or BYDAY), of some months (YEARLY); INTERVAL 1. The days
// kept before are counted by the week or the month, where libical would step through every
// instance since the start. Nothing for other shapes: they are walked from their start.
struct CountedRestart {
    IcsTime start;
    int count = 0;
};

class CountedDays {
public:
    static std::optional<CountedDays> of(const icalrecurrencetype& rule, const IcsTime& start)
    {
        auto none = [](const short* values) { return values[0] == ICAL_RECURRENCE_ARRAY_MAX; };
        if (rule.count <= 0 || rule.interval > 1 || (rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0) ||
            rule.skip != ICAL_SKIP_OMIT || !none(rule.by_second) || !none(rule.by_minute) || !none(rule.by_hour) ||
            !none(rule.by_year_day) || !none(rule.by_week_no) || !none(rule.by_set_pos))
            return std::nullopt;
        const QDate first(start.year, start.month, start.day);
        if (!first.isValid()) return std::nullopt;
        CountedDays d;
        d.first_ = first;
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
        switch (rule.freq) {
        case ICAL_DAILY_RECURRENCE:
        case ICAL_WEEKLY_RECURRENCE:
            if (d.months_ || !d.monthDays_.empty() || positions) return std::nullopt;
            if (rule.freq == ICAL_WEEKLY_RECURRENCE && !dayFilters) d.weekdays_.push_back({first.dayOfWeek(), 0});
            break;
        case ICAL_MONTHLY_RECURRENCE:
            if (d.months_ || (!d.monthDays_.empty() && !d.weekdays_.empty())) return std::nullopt;
            if (!dayFilters) d.monthDays_.push_back(first.day());
            break;
        case ICAL_YEARLY_RECURRENCE:
            // BYMONTHDAY, and BYDAY positions, count within the month only with BYMONTH.
            if ((!d.monthDays_.empty() && !d.weekdays_.empty()) || (!d.months_ && (!d.monthDays_.empty() || positions)))
                return std::nullopt;
            if (!dayFilters) d.monthDays_.push_back(first.day());
            if (!d.months_ && !dayFilters) d.months_ = 1u << first.month();
            break;
        default:
            return std::nullopt;
        }
        d.byWeekday_ = d.monthDays_.empty() && !positions && !d.months_;
        for (const auto& [weekday, position] : d.weekdays_)
            d.weekdayBits_ |= 1u << weekday;
        if (d.weekdays_.empty()) d.weekdayBits_ = 0xFE; // every day
        return d;
    }

    std::optional<CountedRestart> restart(const icalrecurrencetype& rule, const IcsTime& start,
                                          const IcsTime& earliest) const
    {
        const QDate from(earliest.year, earliest.month, earliest.day);
        if (!from.isValid() || from <= first_) return std::nullopt;
        // The first day kept on or after `from`; a rule that passes the check keeps one within a
        // few years (a 29th of February, a fifth Monday in some month).
        std::optional<QDate> next;
        if (byWeekday_) {
            for (QDate d = from; !next && d < from.addDays(7); d = d.addDays(1))
                if (weekdayBits_ >> d.dayOfWeek() & 1) next = d;
        } else {
            QDate month(from.year(), from.month(), 1);
            for (int i = 0; !next && i < 12 * 10; ++i, month = month.addMonths(1)) {
                quint64 days = daysOf(month);
                if (i == 0) days &= ~quint64(0) << from.day();
                if (days) next = month.addDays(std::countr_zero(days) - 1);
            }
        }
        if (!next) return std::nullopt;
        // The start counts as the first instance whether the rule keeps its day or not.
        const qint64 before = keptBetween(first_, *next) + (keptBetween(first_, first_.addDays(1)) == 0 ? 1 : 0);
        const qint64 left = std::max<qint64>(rule.count - before, 0);
        return CountedRestart{
            start.withWall(next->year(), next->month(), next->day(), start.hour, start.minute, start.second),
            int(left)};
    }

private:
    // The days of a month kept, as bits (bit d for day d).
    quint64 daysOf(QDate month) const
    {
        if (months_ && !(months_ >> month.month() & 1)) return 0;
        const int length = month.daysInMonth();
        quint64 out = 0;
        for (int v : monthDays_) {
            const int day = v > 0 ? v : length + 1 + v;
            if (day >= 1 && day <= length) out |= quint64(1) << day;
        }
        const int firstWeekday = month.dayOfWeek();
        for (const auto& [weekday, position] : weekdays_) {
            const int earliest = 1 + (weekday - firstWeekday + 7) % 7;
            if (position == 0) {
                for (int day = earliest; day <= length; day += 7)
                    out |= quint64(1) << day;
            } else {
                const int day = position > 0 ? earliest + 7 * (position - 1)
                                             : earliest + 7 * ((length - earliest) / 7) - 7 * (-position - 1);
                if (day >= 1 && day <= length) out |= quint64(1) << day;
            }
        }
        return out;
    }

    // The days kept in [a, b).
    qint64 keptBetween(QDate a, QDate b) const
    {
        if (byWeekday_) {
            const qint64 days = a.daysTo(b);
            qint64 kept = days / 7 * std::popcount(weekdayBits_);
            for (QDate d = a.addDays(days / 7 * 7); d < b; d = d.addDays(1))
                kept += weekdayBits_ >> d.dayOfWeek() & 1;
            return kept;
        }
        qint64 kept = 0;
        const QDate last(b.year(), b.month(), 1);
        for (QDate month(a.year(), a.month(), 1); month <= last; month = month.addMonths(1)) {
            quint64 days = daysOf(month);
            if (month.year() == a.year() && month.month() == a.month()) days &= ~quint64(0) << a.day();
            if (month == last) days &= (quint64(1) << b.day()) - 1;
            kept += std::popcount(days);
        }
        return kept;
    }

    QDate first_;
    unsigned months_ = 0; // bit m for month m; 0: every month
    std::vector<int> monthDays_;
    std::vector<std::pair<int, int>> weekdays_; // Qt's weekday (Monday = 1), position in the month
    unsigned weekdayBits_ = 0;                  // bit w for weekday w
    bool byWeekday_ = false;                    // kept by the weekday alone
};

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
// alone (`notExpanded` says why).
std::optional<std::vector<EventOccurrence>>
occurrencesOfOneRule(const ParsedEvent& e, Date from, Date to, const TimeZone& current,
                     const QSet<QString>& replacedKeys, RecurrenceBudget* budget, QString* skipped,
                     QString* notExpanded, const std::vector<FutureChange>& changes)
{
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
            o.instanceKey = wall.instanceKey(current);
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
            // Instances whose day lies well before the span cannot reach it: skip them on wall
            // fields alone, without anchoring each one.
            const double reach = std::max({span.seconds + double(span.days) * 86400.0, longestChange, 0.0}) +
                                 2 * 86400.0 + double(farthestMove);
            const IcsTime earliest = e.start.wallAt(from.addingSeconds(-reach), current);
            // A yearly rule expanded here with COUNT counts the years it passes over.
            const bool countsOn = rule.freq == ICAL_YEARLY_RECURRENCE && expandsOnItsOwn(rule);
            const bool jump = (rule.count == 0 || countsOn) && wallDay(e.start) < wallDay(earliest);
            // A rule repeating within a day is started afresh at its last step before that day:
            // the iterator's own restart counts such a rule's interval from the start's time of
            // day on the day it restarts, out of step with the rule. Longer rules keep their
            // interval in step when restarted at midnight of the day.
            std::optional<IcsTime> lastStep;
            if (jump && repeatsWithinADay(rule) && !e.start.isDate) lastStep = lastStepBefore(e.start, earliest, rule);
            // A rule with COUNT goes on from near the span with what is left of its count, or
            // not at all once that is spent.
            std::optional<CountedRestart> restart;
            if (check.problem.isEmpty() && rule.count > 0 && wallDay(e.start) < wallDay(earliest))
                if (const std::optional<CountedDays> days = CountedDays::of(rule, e.start))
                    restart = days->restart(rule, e.start, earliest);
            // The start, shown above, is the first of the count whether the rule gives it or not.
            // The walk from the start below sees which; a rule that goes on from near the span
            // is asked first.
            bool over = restart && restart->count == 0;
            const bool countedFromStart = rule.count > 0 && !restart && !jump;
            if (restart) {
                rule.count = restart->count;
            } else if (rule.count > 0 && jump && check.problem.isEmpty() &&
                       !givesItsStart(rule, wallTime(e.start), budget)) {
                if (rule.count == 1)
                    over = true;
                else
                    --rule.count;
            }
            if (!over && !budget->spend(kIteratorSteps)) return skip(tooMuch);
            std::optional<RecurrenceIterator> it;
            if (check.problem.isEmpty() && !over)
                it.emplace(rule, wallTime(restart ? restart->start : lastStep ? *lastStep : e.start));
            if (over) {
                // Its count was spent before the span.
            } else if (!it || !it->valid()) {
                // Shown by its start, beside its RDATEs and other rules, rather than not at all;
                // the store says so once for the file.
                if (notExpanded) *notExpanded = check.problem.isEmpty() ? QStringLiteral("refused") : check.problem;
            } else {
                if (jump && !lastStep) {
                    IcsTime midnight = earliest.withWall(earliest.year, earliest.month, earliest.day, 0, 0, 0);
                    midnight.isDate = e.start.isDate;
                    it->setStart(wallTime(midnight));
                }
                bool finished = false;
                // Each instance costs a step, and so does what the expansion looked at to find
                // it: a yearly rule on week 53 may look at years without one.
                qint64 lookedCharged = 0;
                qint64 given = 0, counted = rule.count;
                for (qint64 step = 0; step < kMaxStepsPerEvent && budget->spend(1); ++step) {
                    const icaltimetype tt = it->next();
                    const qint64 looked = it->looked() / kVisitsPerStep - lookedCharged;
                    if (looked > 0) {
                        lookedCharged += looked;
                        step += looked;
                        if (!budget->spend(looked)) break;
                    }
                    if (!budget->spend(it->takeSteps())) break;
                    if (icaltime_is_null_time(tt)) {
                        finished = true;
                        break;
                    }
                    if (countedFromStart) {
                        if (given == 0 && !sameWall(tt, wallTime(e.start))) --counted;
                        if (++given > counted) {
                            finished = true;
                            break;
                        }
                    }
                    const IcsTime wall = e.start.withWall(tt.year, tt.month, tt.day, tt.hour, tt.minute, tt.second);
                    if (wallDay(wall) < wallDay(earliest)) continue;
                    const std::optional<Date> start = wall.resolve(current);
                    if (!start) continue;
                    if (until.passed(wall, *start) || *start >= to.addingSeconds(double(farthestMove))) {
                        finished = true;
                        break;
                    }
                    if (!excluded.contains(wall, *start) && !consider(wall, *start, span)) break;
                }
                if (!finished) return skip(QStringLiteral("it repeats too often to expand"));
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
                                              QString* shownInPart)
{
    RecurrenceBudget own;
    if (!budget) budget = &own;
    // Why the rules not expanded were not, the first one's; and how many there are.
    QString notExpanded;
    qsizetype rulesNotExpanded = 0;
    std::optional<std::vector<EventOccurrence>> out =
        occurrencesOfOneRule(e, from, to, current, replacedKeys, budget, skipped, &notExpanded, changes);
    if (!out) return {};
    rulesNotExpanded += notExpanded.isEmpty() ? 0 : 1;
    // The set is the union of every rule's instances and the RDATEs', less the EXDATEs: each
    // further rule is expanded as an event of its own, and an instance two of them give is one.
    for (const ParsedRule& r : e.otherRules) {
        ParsedEvent one = e;
        one.rrule = r.text;
        one.ruleCheck = r.check;
        one.rdates.clear();
        one.otherRules.clear();
        QString why, whyNotExpanded;
        const std::optional<std::vector<EventOccurrence>> more =
            occurrencesOfOneRule(one, from, to, current, replacedKeys, budget, &why, &whyNotExpanded, changes);
        if (!why.isEmpty() && skipped) *skipped = why;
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
