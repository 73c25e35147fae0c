#include "platform/calendar/DayFilter.h"

#include <algorithm>
#include <bit>
#include <bitset>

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

int yearOfJulianDay(qint64 jd)
{
    // From March of year 0 on, in 400-year cycles; the year turns in January.
    const qint64 days = jd - 1721120;
    const qint64 era = days / 146097, ofEra = days % 146097;
    const qint64 yearOfEra = (ofEra - ofEra / 1460 + ofEra / 36524 - ofEra / 146096) / 365;
    const qint64 dayOfYear = ofEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 month = (5 * dayOfYear + 2) / 153; // from March
    return int(era * 400 + yearOfEra + (month >= 10 ? 1 : 0));
}

} // namespace

qint64 julianDayOf(int year, int month, int day)
{
    const qint64 y = year - (month <= 2 ? 1 : 0);
    const qint64 shifted = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    return y * 365 + y / 4 - y / 100 + y / 400 + shifted + 1721120;
}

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

DayFields::DayFields(QDate d) : date(d), weekday(d.dayOfWeek())
{
    // Taking a date apart is the costly part: once here, the rest from the calendar's rules.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    d.getDate(&year, &month, &day);
    if (month < 1) return; // not a date
    const bool leap = QDate::isLeapYear(year);
    dayOfYear = int(d.toJulianDay() - QDate(year, 1, 1).toJulianDay()) + 1;
    daysInMonth = month == 2 && leap ? 29 : kDays[month - 1];
    daysInYear = leap ? 366 : 365;
}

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
    if (std::all_of(weekdays.begin(), weekdays.end(), [](const Weekday& w) { return w.position == 0; }))
        for (const Weekday& w : weekdays)
            plainWeekdays_ |= 1u << w.weekday;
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
    return (!weekNumbers.empty() || !yearDays.empty()) && last.toJulianDay() - first.toJulianDay() > 62;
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

DayFilter::Found DayFilter::collect(QDate first, QDate last, std::vector<QDate>* kept) const
{
    Found out;
    if (!first.isValid() || !last.isValid() || last < first) return out;
    if (!findsDirectly(first, last)) {
        for (DayFields d(first);; d.next()) {
            ++out.looked;
            if (keeps(d)) {
                ++out.days;
                if (kept) kept->push_back(d.date);
            }
            if (d.date >= last) break;
        }
        return out;
    }
    // The days the week numbers or days of the year name, then the other filters on those.
    const qint64 firstDay = first.toJulianDay(), lastDay = last.toJulianDay();
    constexpr qint64 kFirstOfYear1 = 1721426;
    if (firstDay < kFirstOfYear1) return out; // before the years counted here
    // Days of the weeks named, on the weekdays named, are all kept when nothing else filters:
    // they are only counted unless asked for.
    const bool weekdaysAlone = (weekdays.empty() || plainWeekdays_) && months.empty() && monthDays.empty() &&
                               (weekNumbers.empty() || yearDays.empty());
    // Else found in place at the end of `kept`, whose room is used again period after period.
    std::vector<QDate> own;
    std::vector<QDate>& named = kept ? *kept : own;
    const auto from = qsizetype(named.size());
    // Weekdays without a position are told from the day's number, before the date is taken apart.
    auto add = [&](qint64 day) {
        if (day < firstDay || day > lastDay || (plainWeekdays_ && !(plainWeekdays_ >> weekdayOfJulianDay(day) & 1)))
            return;
        ++out.days;
        if (kept || !weekdaysAlone) named.push_back(QDate::fromJulianDay(day));
    };
    const int firstYear = yearOfJulianDay(firstDay);
    int lastYear = firstYear;
    while (julianDayOf(lastYear + 1, 1, 1) <= lastDay)
        ++lastYear;
    if (!weekNumbers.empty()) {
        // The first days of a year may lie in the last week of the year before, its last days
        // in the first week of the next. Each week once, in order: the days come sorted.
        int y = std::max(1, firstYear - 1);
        qint64 fourth = julianDayOf(y, 1, 4);
        auto weekBegunOf = [&](qint64 day) { return day - (weekdayOfJulianDay(day) - weekStart + 7) % 7; };
        qint64 following = weekBegunOf(fourth);
        for (; y <= lastYear + 1; ++y) {
            ++out.looked;
            const qint64 begun = following;
            fourth += QDate::isLeapYear(y) ? 366 : 365;
            following = weekBegunOf(fourth);
            const int weeks = int((following - begun) / 7);
            quint64 listedWeeks = 0; // bit w for week w
            for (int n : weekNumbers) {
                const int week = n > 0 ? n : weeks + 1 + n;
                if (week >= 1 && week <= weeks) listedWeeks |= quint64(1) << week;
            }
            for (; listedWeeks; listedWeeks &= listedWeeks - 1) {
                const qint64 weekFirst = begun + 7 * qint64(std::countr_zero(listedWeeks) - 1);
                if (weekFirst > lastDay || weekFirst + 6 < firstDay) continue;
                for (int i = 0; i < 7; ++i)
                    add(weekFirst + i);
            }
        }
    } else {
        for (int y = firstYear; y <= lastYear; ++y) {
            ++out.looked;
            const qint64 newYear = julianDayOf(y, 1, 1);
            const int length = int(julianDayOf(y + 1, 1, 1) - newYear);
            std::bitset<367> days; // a day listed twice is one day
            for (int n : yearDays) {
                const int day = n > 0 ? n : length + 1 + n;
                if (day >= 1 && day <= length && !days.test(size_t(day))) {
                    days.set(size_t(day));
                    add(newYear + day - 1);
                }
            }
        }
        if (kept || !weekdaysAlone) std::sort(named.begin() + from, named.end());
    }
    out.looked += out.days;
    if (weekdaysAlone) return out;
    named.erase(std::remove_if(named.begin() + from, named.end(),
                               [&](QDate d) {
                                   const DayFields fields(d);
                                   // A day of a week it names is in that week.
                                   return !(weekNumbers.empty() ? keeps(fields) : keepsBesidesWeek(fields));
                               }),
                named.end());
    out.days = qint64(named.size()) - from;
    return out;
}

} // namespace velk
