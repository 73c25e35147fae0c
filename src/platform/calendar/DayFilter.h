#pragma once
// The days a repeat rule keeps within one of its periods: BYMONTH, BYWEEKNO, BYYEARDAY,
// BYMONTHDAY and BYDAY as RFC 5545 reads them, with the start's day standing in when the rule
// names none. One filter serves both the repeat check, which counts what a rule gives over
// decades, and the expansion of the shapes libical gets wrong, so the two never disagree.
#include <QDate>
#include <climits>
#include <libical/ical.h>
#include <vector>

namespace velk {

// The values of one of a rule's BY lists, those out of [lowest, highest] left out.
template <size_t N>
std::vector<int> ruleValues(const short (&values)[N], int lowest = INT_MIN, int highest = INT_MAX)
{
    std::vector<int> out;
    for (short v : values) {
        if (v == ICAL_RECURRENCE_ARRAY_MAX) break;
        if (v >= lowest && v <= highest) out.push_back(v);
    }
    return out;
}

// The day a rule's weeks start on (WKST, Monday by default), Monday = 1.
int weekStartOf(const icalrecurrencetype& rule);

// The week a day falls in, the weeks starting on `weekStart` (Monday = 1): week 1 of a year is
// the first with at least four of its days, so a day near the year's ends may belong to the
// week of the year before or after, which `weekYear` then names.
int weekOfYear(QDate day, int weekStart, int* weekYear);
int weeksInYear(int year, int weekStart);

// The Julian day number of a proleptic Gregorian date from the year 1 on, as QDate numbers days,
// without Qt's calendar: a rule passing through centuries of periods does this for each.
qint64 julianDayOf(int year, int month, int day);

// Monday = 1.
inline int weekdayOfJulianDay(qint64 day)
{
    return int(day % 7) + 1;
}

// The fields of one day that the filter looks at, stepped a day at a time without taking the
// date apart again each time (the check visits some ten thousand days per rule).
struct DayFields {
    QDate date;
    int year = 0, month = 0, day = 0, weekday = 0, dayOfYear = 0, daysInMonth = 0, daysInYear = 0;

    explicit DayFields(QDate d);
    void next();
};

class DayFilter {
public:
    struct Weekday {
        int weekday = 0;  // Monday = 1
        int position = 0; // 0: every one; n: the n-th in the month or year (from its end if negative)
    };

    // The day filters of `rule`, a daily to yearly one starting on `start`.
    DayFilter(const icalrecurrencetype& rule, QDate start);

    bool keeps(const DayFields& d) const;

    struct Found {
        qint64 days = 0;   // kept
        qint64 looked = 0; // days (and years) looked at
    };
    // The days of [first, last] it keeps, added to `kept` in order when given. Week numbers and
    // days of the year are found directly rather than by looking at every day of a year.
    Found collect(QDate first, QDate last, std::vector<QDate>* kept) const;
    // Whether `collect` finds the days of that period directly.
    bool findsDirectly(QDate first, QDate last) const;

    std::vector<int> months, monthDays, yearDays, weekNumbers;
    std::vector<Weekday> weekdays;
    bool positionsInMonth = false; // BYDAY positions count within the month, else the year
    int weekStart = 1;             // WKST, Monday = 1

private:
    bool keepsBesidesWeek(const DayFields& d) const;

    unsigned plainWeekdays_ = 0; // with no BYDAY positions: bit w for weekday w; 0: any
};

} // namespace velk
