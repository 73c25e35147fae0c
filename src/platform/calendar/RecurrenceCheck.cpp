#include "platform/calendar/RecurrenceCheck.h"

#include "platform/calendar/DayFilter.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <optional>
#include <vector>

namespace velk {

RecurrenceRule::RecurrenceRule(const QByteArray& text) : rule_(icalrecurrencetype_from_string(text.constData())) {}

RecurrenceRule::~RecurrenceRule()
{
    // libical hands the RSCALE name to the caller and never frees it itself.
    free(rule_.rscale);
}

namespace {

// Enough periods to meet every combination of weekday and leap year the filters can ask for.
constexpr int kCycleYears = 28;

// The day filter, and what makes a period's instances of the days it keeps.
struct Filters {
    DayFilter days;
    std::vector<int> setPositions;
    qint64 timesPerDay = 1;

    // Instances a period with `days` matching days gives, after BYSETPOS.
    qint64 instances(qint64 days) const
    {
        const qint64 set = days * timesPerDay;
        if (setPositions.empty() || set == 0) return set;
        return std::count_if(setPositions.begin(), setPositions.end(), [&](int p) { return std::abs(p) <= set; });
    }
};

bool finerThanDaily(icalrecurrencetype_frequency f)
{
    return f == ICAL_SECONDLY_RECURRENCE || f == ICAL_MINUTELY_RECURRENCE || f == ICAL_HOURLY_RECURRENCE;
}

// What the periods of 28 years give: instances in all, over how many calendar years; and the
// days (or months) looked at to count them.
struct Count {
    qint64 total = 0;
    int firstYear = 0, lastYear = 0;
    qint64 visited = 0;
};

// The periods the rule visits (every `interval`-th year, month, week or day from the start)
// over about kCycleYears years.
struct Period {
    QDate first, last;
};

Period periodOf(icalrecurrencetype_frequency freq, QDate start, int interval, qint64 k, int weekStart)
{
    switch (freq) {
    case ICAL_YEARLY_RECURRENCE: {
        const int y = start.year() + int(k * interval);
        if (y < 1) return {QDate(y, 1, 1), QDate(y, 12, 31)};
        const qint64 newYear = julianDayOf(y, 1, 1);
        return {QDate::fromJulianDay(newYear), QDate::fromJulianDay(julianDayOf(y + 1, 1, 1) - 1)};
    }
    case ICAL_MONTHLY_RECURRENCE: {
        const QDate m = QDate(start.year(), start.month(), 1).addMonths(int(k * interval));
        return {m, m.addDays(m.daysInMonth() - 1)};
    }
    case ICAL_WEEKLY_RECURRENCE: {
        const QDate w = start.addDays(-((start.dayOfWeek() - weekStart + 7) % 7) + k * interval * 7);
        return {w, w.addDays(6)};
    }
    default: {
        const QDate d = start.addDays(k * interval);
        return {d, d};
    }
    }
}

qint64 periodsOf(icalrecurrencetype_frequency freq)
{
    return freq == ICAL_YEARLY_RECURRENCE    ? kCycleYears
           : freq == ICAL_MONTHLY_RECURRENCE ? kCycleYears * 12
           : freq == ICAL_WEEKLY_RECURRENCE  ? kCycleYears * 53
                                             : kCycleYears * 366;
}

// Every day of every period, one at a time: right for any filter.
Count walk(icalrecurrencetype_frequency freq, const Filters& f, QDate start, int interval)
{
    Count out;
    std::optional<DayFields> d;
    const qint64 periods = periodsOf(freq);
    for (qint64 k = 0; k < periods; ++k) {
        const Period p = periodOf(freq, start, interval, k, f.days.weekStart);
        if (!p.first.isValid() || !p.last.isValid()) break;
        if (k == 0) out.firstYear = p.first.year();
        if (f.days.findsDirectly(p.first, p.last)) {
            const DayFilter::Found found = f.days.collect(p.first, p.last, nullptr);
            out.visited += found.looked;
            out.lastYear = p.last.year();
            out.total += f.instances(found.days);
            d.reset();
            continue;
        }
        // The periods follow each other closely: step the day on to the next one's first.
        if (d && d->date < p.first && d->date.daysTo(p.first) <= 400) {
            while (d->date < p.first) {
                d->next();
                ++out.visited;
            }
        } else {
            d.emplace(p.first);
        }
        if (k == 0) out.firstYear = d->year;
        qint64 days = 0;
        for (;; d->next()) {
            ++out.visited;
            if (f.days.keeps(*d)) ++days;
            if (d->date >= p.last) break;
        }
        out.lastYear = d->year;
        out.total += f.instances(days);
    }
    return out;
}

bool isLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeapYear(y) ? 29 : kDays[m - 1];
}

// Monday = 1, for a year of the proleptic Gregorian calendar from 1 on.
int weekdayOfFirst(int y, int m)
{
    static constexpr int kOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    const int yy = m < 3 ? y - 1 : y;
    const int sunday0 = (yy + yy / 4 - yy / 100 + yy / 400 + kOffsets[m - 1] + 1) % 7;
    return sunday0 == 0 ? 7 : sunday0;
}

bool validWeekday(const DayFilter::Weekday& w)
{
    return w.weekday >= 1 && w.weekday <= 7;
}

// The days of one month that the filters keep, as bits (bit d for day d), when every filter
// counts within the month.
quint64 monthMask(const DayFilter& f, int y, int m)
{
    if (!f.months.empty() && std::find(f.months.begin(), f.months.end(), m) == f.months.end()) return 0;
    const int length = daysInMonth(y, m);
    quint64 mask = ((quint64(1) << length) - 1) << 1;
    if (!f.monthDays.empty()) {
        quint64 days = 0;
        for (int v : f.monthDays) {
            const int day = v > 0 ? v : length + 1 + v;
            if (day >= 1 && day <= length) days |= quint64(1) << day;
        }
        mask &= days;
    }
    if (!f.weekdays.empty()) {
        const int first = weekdayOfFirst(y, m);
        quint64 days = 0;
        for (const DayFilter::Weekday& w : f.weekdays) {
            if (!validWeekday(w)) continue;
            const int earliest = 1 + (w.weekday - first + 7) % 7;
            if (w.position == 0) {
                for (int day = earliest; day <= length; day += 7)
                    days |= quint64(1) << day;
            } else if (w.position > 0) {
                const qint64 day = earliest + qint64(7) * (w.position - 1);
                if (day <= length) days |= quint64(1) << day;
            } else {
                const qint64 day = earliest + 7 * ((length - earliest) / 7) - qint64(7) * (-w.position - 1);
                if (day >= 1) days |= quint64(1) << day;
            }
        }
        mask &= days;
    }
    return mask;
}

// The same count as the walk's, worked out by the month or the weekday cycle for the filters
// that allow it: nothing for the others (BYYEARDAY, BYWEEKNO, BYDAY positions counted in the
// year, and month filters on daily or weekly rules).
std::optional<Count> closedForm(icalrecurrencetype_frequency freq, const Filters& filters, QDate start, int interval)
{
    const DayFilter& f = filters.days;
    if (freq != ICAL_DAILY_RECURRENCE && freq != ICAL_WEEKLY_RECURRENCE && freq != ICAL_MONTHLY_RECURRENCE &&
        freq != ICAL_YEARLY_RECURRENCE)
        return std::nullopt;
    if (!f.yearDays.empty() || !f.weekNumbers.empty() || start.year() < 1) return std::nullopt;
    const bool plainWeekdays =
        std::all_of(f.weekdays.begin(), f.weekdays.end(), [](const DayFilter::Weekday& w) { return w.position == 0; });
    if (!plainWeekdays && !f.positionsInMonth) return std::nullopt;
    const qint64 periods = periodsOf(freq);
    const Period first = periodOf(freq, start, interval, 0, f.weekStart),
                 last = periodOf(freq, start, interval, periods - 1, f.weekStart);
    if (!last.first.isValid() || !last.last.isValid()) return std::nullopt;
    Count out{0, first.first.year(), last.last.year()};

    if (freq == ICAL_DAILY_RECURRENCE || freq == ICAL_WEEKLY_RECURRENCE) {
        if (!f.months.empty() || !f.monthDays.empty() || !plainWeekdays) return std::nullopt;
        unsigned weekdays = 0; // bit w for weekday w
        for (const DayFilter::Weekday& w : f.weekdays)
            if (validWeekday(w)) weekdays |= 1u << w.weekday;
        if (f.weekdays.empty()) weekdays = 0xFE;
        if (freq == ICAL_WEEKLY_RECURRENCE) {
            // Each period is a whole week: every weekday kept comes once.
            out.total = periods * filters.instances(std::popcount(weekdays));
            return out;
        }
        // Day k of the walk falls on the weekday start + k * interval: the same seven repeat.
        qint64 kept[8] = {}; // kept[n]: of the first n days
        for (int k = 0; k < 7; ++k) {
            const int weekday = int((start.dayOfWeek() - 1 + qint64(k) * interval) % 7) + 1;
            kept[k + 1] = kept[k] + ((weekdays >> weekday) & 1);
        }
        out.total = (periods / 7 * kept[7] + kept[periods % 7]) * filters.instances(1);
        return out;
    }

    // Taken apart once: QDate works its fields out afresh each time.
    const int startYear = start.year(), startMonth = start.month();
    for (qint64 k = 0; k < periods; ++k) {
        if (freq == ICAL_MONTHLY_RECURRENCE) {
            const qint64 month = qint64(startMonth - 1) + k * interval;
            const int y = int(startYear + month / 12), m = int(month % 12) + 1;
            out.total += filters.instances(std::popcount(monthMask(f, y, m)));
        } else {
            const int y = startYear + int(k * interval);
            qint64 days = 0;
            for (int m = 1; m <= 12; ++m)
                days += std::popcount(monthMask(f, y, m));
            out.total += filters.instances(days);
        }
    }
    out.visited = freq == ICAL_MONTHLY_RECURRENCE ? periods : periods * 12;
    return out;
}

const char* frequencyName(icalrecurrencetype_frequency f)
{
    switch (f) {
    case ICAL_SECONDLY_RECURRENCE:
        return "secondly";
    case ICAL_MINUTELY_RECURRENCE:
        return "minutely";
    case ICAL_HOURLY_RECURRENCE:
        return "hourly";
    case ICAL_DAILY_RECURRENCE:
        return "daily";
    case ICAL_WEEKLY_RECURRENCE:
        return "weekly";
    case ICAL_MONTHLY_RECURRENCE:
        return "monthly";
    default:
        return "yearly";
    }
}

// The parts that RFC 5545 (3.3.10) forbids together and libical refuses to expand, said as the
// rule's problem: whichever way the rule would be expanded, it is not, and the user learns what
// to mend.
QString forbiddenParts(const icalrecurrencetype& rule)
{
    auto listed = [](const short* values) { return values[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    auto notAllowed = [&](const char* part) {
        return QStringLiteral("iCalendar does not allow %1 in %2 %3 rule")
            .arg(QLatin1String(part), QLatin1String(rule.freq == ICAL_HOURLY_RECURRENCE ? "an" : "a"),
                 QLatin1String(frequencyName(rule.freq)));
    };
    const bool yearly = rule.freq == ICAL_YEARLY_RECURRENCE;
    if (listed(rule.by_week_no) && !yearly) return notAllowed("BYWEEKNO");
    if (listed(rule.by_year_day) && (rule.freq == ICAL_DAILY_RECURRENCE || rule.freq == ICAL_WEEKLY_RECURRENCE ||
                                     rule.freq == ICAL_MONTHLY_RECURRENCE))
        return notAllowed("BYYEARDAY");
    if (listed(rule.by_month_day) && rule.freq == ICAL_WEEKLY_RECURRENCE) return notAllowed("BYMONTHDAY");
    if (yearly && listed(rule.by_week_no)) {
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
            if (icalrecurrencetype_day_position(rule.by_day[i]) != 0)
                return QStringLiteral("iCalendar does not allow BYDAY with a position beside BYWEEKNO");
    }
    return {};
}

RuleCheck check(const icalrecurrencetype& rule, QDate start, bool closedForms)
{
    RuleCheck out;
    if (!start.isValid()) {
        out.problem = QStringLiteral("its start is not a date");
        return out;
    }
    if (rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0) {
        out.problem = QStringLiteral("it counts in the %1 calendar").arg(QString::fromUtf8(rule.rscale));
        return out;
    }
    if (QString forbidden = forbiddenParts(rule); !forbidden.isEmpty()) {
        out.problem = std::move(forbidden);
        return out;
    }
    Filters f{DayFilter(rule, start), ruleValues(rule.by_set_pos)};
    const std::vector<int> hours = ruleValues(rule.by_hour), minutes = ruleValues(rule.by_minute),
                           seconds = ruleValues(rule.by_second);
    if (std::any_of(f.days.months.begin(), f.days.months.end(),
                    [](int m) { return icalrecurrencetype_month_is_leap(short(m)); })) {
        out.problem = QStringLiteral("it names a leap month");
        return out;
    }
    const int interval = std::max<int>(1, rule.interval);

    if (finerThanDaily(rule.freq)) {
        const bool filtered = !f.days.months.empty() || !f.days.monthDays.empty() || !f.days.yearDays.empty() ||
                              !f.days.weekNumbers.empty() || !f.setPositions.empty() || !f.days.weekdays.empty() ||
                              !hours.empty() || !minutes.empty() || !seconds.empty();
        if (filtered) {
            out.problem = QStringLiteral("it repeats more often than daily and filters its instances");
            return out;
        }
        const qint64 unit = rule.freq == ICAL_HOURLY_RECURRENCE ? 3600 : rule.freq == ICAL_MINUTELY_RECURRENCE ? 60 : 1;
        out.perYear = int(std::min<qint64>(qint64(366) * 86400 / (unit * interval) + 1, 1 << 30));
        return out;
    }

    f.timesPerDay = qint64(std::max<size_t>(1, hours.size())) * qint64(std::max<size_t>(1, minutes.size())) *
                    qint64(std::max<size_t>(1, seconds.size()));

    std::optional<Count> count;
    if (closedForms) count = closedForm(rule.freq, f, start, interval);
    if (!count) count = walk(rule.freq, f, start, interval);
    out.steps = 1 + count->visited / kVisitsPerStep;
    if (count->total == 0) {
        out.problem = QStringLiteral("it never gives an instance");
        return out;
    }
    const qint64 years = std::max(1, count->lastYear - count->firstYear + 1);
    out.perYear = int(std::min<qint64>((count->total + years - 1) / years, 1 << 30));
    return out;
}

} // namespace

RuleCheck checkRule(const icalrecurrencetype& rule, QDate start)
{
    return check(rule, start, true);
}

RuleCheck checkRuleDayByDay(const icalrecurrencetype& rule, QDate start)
{
    return check(rule, start, false);
}

} // namespace velk
