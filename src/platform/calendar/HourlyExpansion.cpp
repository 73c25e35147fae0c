#include "platform/calendar/HourlyExpansion.h"

#include <algorithm>
#include <numeric>

namespace velk {

namespace {

constexpr qint64 kDay = 86400;
// A rule that gives nothing for the cycle's length (kCycleDays), beyond the days its steps take
// to meet every time of day they will, gives nothing more.
// What is looked at is counted in looks at an hour of a kept day, charged as the repeat check
// charges its looks (kVisitsPerStep). A day the daily rule passes over takes it some 10 of them,
// a kept day about a step.
constexpr qint64 kVisitsPerDayPassed = 10;

bool none(const short* values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

template <size_t N>
std::vector<int> listed(const short (&values)[N], int lowest, int highest)
{
    std::vector<int> out = ruleValues(values, lowest, highest);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

qint64 unitOf(const icalrecurrencetype& rule)
{
    return rule.freq == ICAL_HOURLY_RECURRENCE ? 3600 : 60;
}

qint64 stepOf(const icalrecurrencetype& rule)
{
    return unitOf(rule) * std::max<qint64>(1, rule.interval);
}

// The daily rule with the same day filters: its instances are the days the rule may fall on.
icalrecurrencetype dayRule(const icalrecurrencetype& rule)
{
    icalrecurrencetype days = rule;
    days.freq = ICAL_DAILY_RECURRENCE;
    days.interval = 1;
    days.count = 0;
    days.until = icaltime_null_time();
    days.rscale = nullptr;
    days.by_hour[0] = days.by_minute[0] = days.by_second[0] = days.by_set_pos[0] = ICAL_RECURRENCE_ARRAY_MAX;
    return days;
}

icaltimetype dayOf(const icaltimetype& t)
{
    icaltimetype out = icaltime_null_time();
    out.year = t.year;
    out.month = t.month;
    out.day = t.day;
    out.is_date = 1;
    return out;
}

// The hours kept, and for a minutely rule the minutes of each hour kept (none: every minute).
std::vector<int> hoursOf(const icalrecurrencetype& rule)
{
    if (none(rule.by_hour)) {
        std::vector<int> all(24);
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    return listed(rule.by_hour, 0, 23);
}

std::vector<int> minutesOf(const icalrecurrencetype& rule)
{
    if (rule.freq != ICAL_MINUTELY_RECURRENCE || none(rule.by_minute)) return {};
    return listed(rule.by_minute, 0, 59);
}

// The parts of a day the rule keeps, in order.
std::vector<HourlyExpansion::Window> windowsOf(const icalrecurrencetype& rule)
{
    std::vector<HourlyExpansion::Window> out;
    const std::vector<int> minutes = minutesOf(rule);
    for (int h : hoursOf(rule)) {
        if (minutes.empty() && none(rule.by_minute)) out.push_back({h * qint64(3600), 3600});
        for (int m : minutes)
            out.push_back({h * qint64(3600) + m * qint64(60), 60});
    }
    return out;
}

qint64 secondsOf(QDate day)
{
    return day.toJulianDay() * kDay;
}

// The first step of the rule at or after `at`, the steps `step` apart from `origin` (`at` not
// before it).
qint64 stepFrom(qint64 origin, qint64 step, qint64 at)
{
    return origin + (at - origin + step - 1) / step * step;
}

} // namespace

bool HourlyExpansion::handles(const icalrecurrencetype& rule)
{
    if (rule.freq != ICAL_HOURLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE) return false;
    if (rule.rscale && qstricmp(rule.rscale, "GREGORIAN") != 0) return false;
    if (!none(rule.by_second) || !none(rule.by_set_pos) || !none(rule.by_week_no)) return false;
    if (rule.freq == ICAL_HOURLY_RECURRENCE && !none(rule.by_minute)) return false;
    for (short d : rule.by_day) {
        if (d == ICAL_RECURRENCE_ARRAY_MAX) break;
        if (icalrecurrencetype_day_position(d) != 0) return false;
    }
    // A rule without filters is libical's: each of its steps is an instance.
    return !none(rule.by_hour) || !none(rule.by_minute) || !none(rule.by_day) || !none(rule.by_month) ||
           !none(rule.by_month_day) || !none(rule.by_year_day);
}

RuleCheck HourlyExpansion::check(const icalrecurrencetype& rule, QDate day, QTime time)
{
    RuleCheck out = checkRule(dayRule(rule), day);
    if (!out.problem.isEmpty()) return out;
    // The steps fall on the same weekdays and times of the week again after a week's worth of
    // them at most (10 080 for a minutely rule): one of them must be on a weekday BYDAY keeps,
    // in an hour (a minute) kept. The other day filters are the daily rule's.
    constexpr qint64 kWeek = 7 * kDay;
    const qint64 step = stepOf(rule);
    bool weekdays[8] = {};
    bool anyWeekday = false;
    for (short d : rule.by_day) {
        if (d == ICAL_RECURRENCE_ARRAY_MAX) break;
        const int weekday = icalrecurrencetype_day_day_of_week(d); // Sunday = 1
        if (weekday >= ICAL_SUNDAY_WEEKDAY && weekday <= ICAL_SATURDAY_WEEKDAY)
            weekdays[weekday == ICAL_SUNDAY_WEEKDAY ? 7 : weekday - 1] = anyWeekday = true;
    }
    bool hours[24] = {}, minutes[60] = {};
    for (int h : hoursOf(rule))
        hours[h] = true;
    const std::vector<int> keptMinutes = minutesOf(rule);
    for (int m : keptMinutes)
        minutes[m] = true;
    const qint64 stepsInCycle = kWeek / std::gcd(step, kWeek);
    const qint64 first = qint64(day.dayOfWeek() - 1) * kDay + (time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
    bool met = false;
    for (qint64 k = 0; k < stepsInCycle && !met; ++k) {
        const qint64 at = (first + k * (step % kWeek)) % kWeek;
        const qint64 ofDay = at % kDay;
        met = (!anyWeekday || weekdays[at / kDay + 1]) && hours[ofDay / 3600] &&
              (none(rule.by_minute) || minutes[ofDay / 60 % 60]);
    }
    out.steps += stepsInCycle / kVisitsPerStep;
    if (!met) {
        out.problem = QStringLiteral("it never gives an instance");
        return out;
    }
    const qint64 keptHours = qint64(hoursOf(rule).size());
    // At most a step in each hour (each minute) kept, and no more than the steps of a day.
    const qint64 perDay = std::min(rule.freq == ICAL_HOURLY_RECURRENCE ? keptHours
                                   : keptMinutes.empty()               ? keptHours * 60
                                                                       : keptHours * qint64(keptMinutes.size()),
                                   (kDay + step - 1) / step);
    out.perYear = int(std::min<qint64>(qint64(out.perYear) * perDay, 1 << 30));
    return out;
}

HourlyExpansion::HourlyExpansion(const icalrecurrencetype& rule, const icaltimetype& start)
    : days_(dayRule(rule), dayOf(start)), count_(std::max(0, rule.count)), step_(stepOf(rule))
{
    const QDate startDay(start.year, start.month, start.day);
    if (!startDay.isValid()) {
        ended_ = true;
        return;
    }
    origin_ = secondsOf(startDay) + (start.is_date ? 0 : start.hour * 3600 + start.minute * 60 + start.second);
    notBefore_ = origin_;
    lastDay_ = lastKept_ = startDay;
    windows_ = windowsOf(rule);
    // The times of day the steps fall on come round in this many days.
    giveUpDays_ = kCycleDays + step_ / std::gcd(step_, kDay);
}

void HourlyExpansion::skipTo(QDate day)
{
    if (count_ > 0 || !day.isValid() || secondsOf(day) <= notBefore_) return;
    days_.skipTo(day);
    notBefore_ = secondsOf(day);
    day_ = QDate();
    lastDay_ = lastKept_ = day;
}

icaltimetype HourlyExpansion::next()
{
    if (ended_ || (count_ > 0 && given_ >= count_)) return icaltime_null_time();
    for (;;) {
        while (day_.isValid() && window_ < windows_.size()) {
            ++visits_;
            const qint64 begin = secondsOf(day_) + windows_[window_].offset;
            const qint64 at = stepFrom(origin_, step_, std::max(begin, notBefore_));
            if (at >= begin + windows_[window_].length) {
                ++window_;
                continue;
            }
            notBefore_ = at + 1;
            lastKept_ = day_;
            ++given_;
            const QDate d = QDate::fromJulianDay(at / kDay);
            const qint64 s = at % kDay;
            icaltimetype out = icaltime_null_time();
            out.year = d.year();
            out.month = d.month();
            out.day = d.day();
            out.hour = int(s / 3600);
            out.minute = int(s / 60 % 60);
            out.second = int(s % 60);
            return out;
        }
        const icaltimetype next = days_.next();
        if (icaltime_is_null_time(next)) {
            ended_ = true;
            return next;
        }
        const QDate day(next.year, next.month, next.day);
        visits_ += kVisitsPerStep + kVisitsPerDayPassed * std::max<qint64>(0, lastDay_.daysTo(day) - 1);
        lastDay_ = day;
        if (lastKept_.daysTo(day) > giveUpDays_) {
            ended_ = true;
            return icaltime_null_time();
        }
        // A day the steps pass over costs itself alone: the days are taken up again at the
        // next step's.
        const qint64 first = stepFrom(origin_, step_, std::max(secondsOf(day), notBefore_));
        if (first >= secondsOf(day) + kDay) {
            days_.skipTo(QDate::fromJulianDay(first / kDay));
            day_ = QDate();
            continue;
        }
        day_ = day;
        window_ = 0;
    }
}

qint64 HourlyExpansion::takeSteps()
{
    const qint64 steps = visits_ / kVisitsPerStep;
    visits_ %= kVisitsPerStep;
    return steps;
}

} // namespace velk
