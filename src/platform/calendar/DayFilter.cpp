#include "platform/calendar/DayFilter.h"

#include <algorithm>

namespace velk {

namespace {

bool matchesCounted(const std::vector<int>& values, int actual, int count)
{
    if (values.empty()) return true;
    return std::any_of(values.begin(), values.end(),
                       [&](int v) { return v > 0 ? actual == v : actual == count + 1 + v; });
}

int qtWeekday(int libicalWeekday) // libical counts from Sunday = 1
{
    return libicalWeekday == ICAL_SUNDAY_WEEKDAY ? 7 : libicalWeekday - 1;
}

QDate weekBegun(QDate day, int weekStart)
{
    return day.addDays(-((day.dayOfWeek() - weekStart + 7) % 7));
}

QDate firstWeekBegun(int year, int weekStart)
{
    // The first week holds at least four days of its year, so it holds the 4th of January.
    return weekBegun(QDate(year, 1, 4), weekStart);
}

} // namespace

int weekStartOf(const icalrecurrencetype& rule)
{
    return rule.week_start == ICAL_NO_WEEKDAY ? 1 : qtWeekday(rule.week_start);
}

int weekOfYear(QDate day, int weekStart, int* weekYear)
{
    const QDate begun = weekBegun(day, weekStart);
    // A week belongs to the year that holds most of it, so the one of its fourth day.
    const int year = begun.addDays(3).year();
    if (weekYear) *weekYear = year;
    return int(firstWeekBegun(year, weekStart).daysTo(begun) / 7) + 1;
}

int weeksInYear(int year, int weekStart)
{
    return int(firstWeekBegun(year, weekStart).daysTo(firstWeekBegun(year + 1, weekStart)) / 7);
}

DayFields::DayFields(QDate d)
    : date(d), year(d.year()), month(d.month()), day(d.day()), weekday(d.dayOfWeek()), dayOfYear(d.dayOfYear()),
      daysInMonth(d.daysInMonth()), daysInYear(d.daysInYear())
{}

void DayFields::next()
{
    date = date.addDays(1);
    weekday = weekday % 7 + 1;
    ++dayOfYear;
    if (day < daysInMonth) {
        ++day;
    } else if (month < 12) {
        ++month;
        day = 1;
        daysInMonth = QDate(year, month, 1).daysInMonth();
    } else {
        *this = DayFields(date); // a new year
    }
}

DayFilter::DayFilter(const icalrecurrencetype& rule, QDate start)
    : months(ruleValues(rule.by_month)), monthDays(ruleValues(rule.by_month_day)),
      yearDays(ruleValues(rule.by_year_day)), weekNumbers(ruleValues(rule.by_week_no)), weekStart(weekStartOf(rule))
{
    for (int d : ruleValues(rule.by_day))
        weekdays.push_back(
            {qtWeekday(icalrecurrencetype_day_day_of_week(short(d))), icalrecurrencetype_day_position(short(d))});
    positionsInMonth = rule.freq == ICAL_MONTHLY_RECURRENCE || !months.empty();
    // Without day filters a rule repeats the start's weekday, or day of the month (and month,
    // yearly), which may itself never come round (yearly on the 31st of BYMONTH=2,4).
    if (monthDays.empty() && weekdays.empty() && yearDays.empty() && weekNumbers.empty()) {
        if (rule.freq == ICAL_MONTHLY_RECURRENCE || rule.freq == ICAL_YEARLY_RECURRENCE) monthDays = {start.day()};
        if (rule.freq == ICAL_YEARLY_RECURRENCE && months.empty()) months = {start.month()};
        if (rule.freq == ICAL_WEEKLY_RECURRENCE) weekdays = {{start.dayOfWeek(), 0}};
    }
}

bool DayFilter::findsDirectly(QDate first, QDate last) const
{
    // A period of a month or less is looked at day by day: finding its days directly costs more.
    return (!weekNumbers.empty() || !yearDays.empty()) && first.daysTo(last) > 62;
}

bool DayFilter::keeps(const DayFields& d) const
{
    if (!keepsBesidesWeek(d)) return false;
    if (weekNumbers.empty()) return true;
    int weekYear = 0;
    const int week = weekOfYear(d.date, weekStart, &weekYear);
    return matchesCounted(weekNumbers, week, weeksInYear(weekYear, weekStart));
}

bool DayFilter::keepsBesidesWeek(const DayFields& d) const
{
    if (!months.empty() && std::find(months.begin(), months.end(), d.month) == months.end()) return false;
    if (!matchesCounted(monthDays, d.day, d.daysInMonth)) return false;
    if (!matchesCounted(yearDays, d.dayOfYear, d.daysInYear)) return false;
    if (weekdays.empty()) return true;
    const int index = positionsInMonth ? d.day : d.dayOfYear;
    const int length = positionsInMonth ? d.daysInMonth : d.daysInYear;
    return std::any_of(weekdays.begin(), weekdays.end(), [&](const Weekday& w) {
        if (w.weekday != d.weekday) return false;
        if (w.position > 0) return (index - 1) / 7 + 1 == w.position;
        if (w.position < 0) return (length - index) / 7 + 1 == -w.position;
        return true;
    });
}

qint64 DayFilter::collect(QDate first, QDate last, std::vector<QDate>* kept) const
{
    if (!first.isValid() || !last.isValid() || last < first) return 0;
    qint64 looked = 0;
    if (!findsDirectly(first, last)) {
        for (DayFields d(first);; d.next()) {
            ++looked;
            if (keeps(d) && kept) kept->push_back(d.date);
            if (d.date >= last) break;
        }
        return looked;
    }
    // The days the week numbers or days of the year name, then the other filters on those.
    std::vector<QDate> named;
    auto add = [&](QDate d) {
        if (d.isValid() && d >= first && d <= last) named.push_back(d);
    };
    if (!weekNumbers.empty()) {
        // The first days of a year may lie in the last week of the year before, its last days
        // in the first week of the next.
        for (int y = first.year() - 1; y <= last.year() + 1; ++y) {
            ++looked;
            const QDate begun = firstWeekBegun(y, weekStart), following = firstWeekBegun(y + 1, weekStart);
            if (!begun.isValid() || !following.isValid()) continue;
            const int weeks = int(begun.daysTo(following) / 7);
            for (int n : weekNumbers) {
                const int week = n > 0 ? n : weeks + 1 + n;
                if (week < 1 || week > weeks) continue;
                for (int i = 0; i < 7; ++i)
                    add(begun.addDays(7 * qint64(week - 1) + i));
            }
        }
    } else {
        for (int y = first.year(); y <= last.year(); ++y) {
            ++looked;
            const QDate newYear(y, 1, 1);
            if (!newYear.isValid()) continue;
            const int length = newYear.daysInYear();
            for (int n : yearDays) {
                const int day = n > 0 ? n : length + 1 + n;
                if (day >= 1 && day <= length) add(newYear.addDays(day - 1));
            }
        }
    }
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (QDate d : named) {
        ++looked;
        const DayFields fields(d);
        // A day of a week it names is in that week.
        if ((weekNumbers.empty() ? keeps(fields) : keepsBesidesWeek(fields)) && kept) kept->push_back(d);
    }
    return looked;
}

} // namespace velk
