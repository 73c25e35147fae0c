#include "platform/calendar/HourlyExpansion.h"

#include <algorithm>
#include <numeric>

namespace velk {

namespace {

constexpr qint64 kDay = 86400;
// A rule that gives nothing for this long, beyond the days its steps take to meet every time of
// day they will, gives nothing more: the weekday and leap-year cycle has come round.
constexpr qint64 kCycleDays = qint64(28) * 366;
// Looking at a day or an hour costs about what the repeat check's look at a day costs.
constexpr qint64 kVisitsPerStep = 200;

bool none(const short* values)
{
    return values[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

template <size_t N>
std::vector<int> listed(const short (&values)[N], int lowest, int highest)
{
    std::vector<int> out;
    for (short v : values) {
        if (v == ICAL_RECURRENCE_ARRAY_MAX) break;
        if (v >= lowest && v <= highest) out.push_back(v);
    }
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
            out.push_back({h * qint64(3600) + m * 60, 60});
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
    // The steps fall on the times of day the start's is from, a multiple of `apart` on.
    const qint64 step = stepOf(rule);
    const qint64 apart = std::gcd(step, kDay);
    const qint64 timeOfDay = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    const std::vector<Window> windows = windowsOf(rule);
    const bool met = std::any_of(windows.begin(), windows.end(), [&](const Window& w) {
        const qint64 first = w.offset + ((timeOfDay - w.offset) % apart + apart) % apart;
        return first < w.offset + w.length;
    });
    if (!met) {
        out.problem = QStringLiteral("it never gives an instance");
        return out;
    }
    const qint64 hours = qint64(hoursOf(rule).size());
    const std::vector<int> minutes = minutesOf(rule);
    // At most a step in each hour (each minute) kept, and no more than the steps of a day.
    const qint64 perDay = std::min(rule.freq == ICAL_HOURLY_RECURRENCE ? hours
                                   : minutes.empty()                   ? hours * 60
                                                                       : hours * qint64(minutes.size()),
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
        visits_ += std::max<qint64>(1, lastDay_.daysTo(day));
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
