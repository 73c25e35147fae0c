#include "platform/calendar/IcsParser.h"

#include "platform/calendar/EventOccurrences.h"
#include "platform/calendar/GroupedMessages.h"
#include "platform/calendar/RecurrenceCheck.h"
#include "platform/calendar/RecurrenceIterator.h"

#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <libical/ical.h>
#include <limits>
#include <map>
#include <memory>

namespace velk {

namespace {

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

void makeErrorsNonFatal()
{
    // Some builds abort on the first malformed value; one bad file must never stop the reader.
    static const bool once = [] {
        icalerror_set_errors_are_fatal(0);
        return true;
    }();
    (void)once;
}

QString text(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// The problems of one file as the log will show them, those of the same words in one line.
class Problems {
public:
    // `item` names the to-do, event or zone, or is empty for the file as a whole.
    void add(const QString& item, const QString& message) { grouped_.add(item, message); }

    QStringList lines() const
    {
        QStringList out;
        for (const GroupedMessages::Kind& k : grouped_.kinds()) {
            if (k.first.isEmpty())
                out << k.message;
            else if (k.count == 1)
                out << QStringLiteral("%1: %2").arg(k.first, k.message);
            else
                out << QStringLiteral("%1 and %2 more: %3").arg(k.first).arg(k.count - 1).arg(k.message);
        }
        if (grouped_.others() > 0) out << QStringLiteral("%1 more problem(s) of other kinds").arg(grouped_.others());
        return out;
    }

private:
    GroupedMessages grouped_{10};
};

// A zone changes its offset a few times a year at most; libical works a zone's changes out from
// its rules' start to the year asked for, so a rule that changes more often is not honoured: the
// zone then keeps the fixed offsets its observances give.
constexpr int kMaxZoneChangesPerYear = 12;
constexpr int kLastExpandedYear = 2582;
// When the file is read, a zone's changes are worked out up to this many years past the latest
// time the file writes in it (or past this year); readers ask for later ones as they need them.
constexpr int kZoneYearsAhead = 30;

// The zones one VCALENDAR defines, by TZID, for TZIDs no tz database zone matches.
class FileZones {
public:
    // Collected up front: looking them up later must not disturb libical's iteration over the
    // calendar's components, which the caller is in the middle of.
    FileZones(icalcomponent* calendar, Problems& problems) : problems_(problems)
    {
        for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_VTIMEZONE_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_VTIMEZONE_COMPONENT)) {
            if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY))
                definitions_.emplace(text(icalproperty_get_tzid(p)), c);
        }
    }

    // The zone `tzid` names, for a time of `year`. Its changes are worked out in finish().
    std::shared_ptr<const FileZone> zone(const QString& tzid, int year)
    {
        auto it = zones_.find(tzid);
        if (it == zones_.end()) it = zones_.emplace(tzid, make(tzid)).first;
        if (!it->second) return nullptr;
        Made& made = made_[*it->second];
        made.firstYear = std::min(made.firstYear, year);
        made.lastYear = std::max(made.lastYear, year);
        return made.zone;
    }

    // Once the calendar's items are read: each zone's rules are started no earlier than a year
    // before the first time the file writes in it (libical otherwise works out every change
    // from a rule's start, 1601 for many exporters, a few zones costing what a file may), then
    // checked, charged and worked out.
    void finish()
    {
        const int thisYear = QDate::currentDate().year();
        for (Made& made : made_) {
            icalcomponent* definition = icaltimezone_get_component(made.zone->zone());
            const int to = std::min(kLastExpandedYear, std::max(made.lastYear, thisYear) + kZoneYearsAhead);
            startRulesIn(definition, std::clamp(made.firstYear - 1, 1, to));
            int rulesFrom = to, changesPerYear = 0;
            const QString problem = keepCheapRules(definition, to, &rulesFrom, &changesPerYear);
            made.zone->setCost(rulesFrom, changesPerYear);
            if (!problem.isEmpty())
                for (const QString& tzid : made.tzids)
                    problems_.add(QStringLiteral("time zone %1").arg(tzid), problem);
            // The parse is shared by readers on several threads: the years its times need are
            // worked out here, once.
            made.zone->cover(to);
        }
    }

private:
    struct Made {
        std::shared_ptr<FileZone> zone;
        std::vector<QString> tzids;
        int firstYear = std::numeric_limits<int>::max(), lastYear = std::numeric_limits<int>::min();
    };
    std::optional<size_t> make(const QString& tzid)
    {
        auto def = definitions_.find(tzid);
        if (def == definitions_.end()) return std::nullopt;
        // Some exporters write a zone per event or per person ("Customized Time Zone 1",
        // ...), the same rules under many names: those are one zone, worked out and paid for
        // once.
        const QByteArray rules = rulesOf(def->second);
        if (auto same = byRules_.find(rules); same != byRules_.end()) {
            made_[same->second].tzids.push_back(tzid);
            return same->second;
        }
        icalcomponent* copy = icalcomponent_new_clone(def->second);
        icaltimezone* z = icaltimezone_new();
        if (!z || !copy || !icaltimezone_set_component(z, copy)) {
            if (z) icaltimezone_free(z, 1);
            if (copy) icalcomponent_free(copy);
            return std::nullopt;
        }
        made_.push_back(Made{std::make_shared<FileZone>(z), {tzid}});
        byRules_[rules] = made_.size() - 1;
        return made_.size() - 1;
    }

    // A zone's definition without its name.
    static QByteArray rulesOf(icalcomponent* zone)
    {
        icalcomponent* copy = icalcomponent_new_clone(zone);
        if (!copy) return {};
        while (icalproperty* p = icalcomponent_get_first_property(copy, ICAL_TZID_PROPERTY)) {
            icalcomponent_remove_property(copy, p);
            icalproperty_free(p);
        }
        char* text = icalcomponent_as_ical_string_r(copy);
        QByteArray out(text);
        icalmemory_free_buffer(text);
        icalcomponent_free(copy);
        return out;
    }

    // Moves the start of each observance that repeats every year, for good and without a count
    // (a count would change with the start), to its first change in `year`, when it began
    // before: the changes before are of no time in the file.
    static void startRulesIn(icalcomponent* zone, int year)
    {
        for (icalcomponent* o = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); o;
             o = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            icalproperty* rrule = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY);
            icalproperty* dtstart = icalcomponent_get_first_property(o, ICAL_DTSTART_PROPERTY);
            if (!rrule || !dtstart || icalcomponent_count_properties(o, ICAL_RRULE_PROPERTY) != 1) continue;
            const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
            const icaltimetype start = icalproperty_get_dtstart(dtstart);
            if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval != 1 || rule.count != 0 || start.is_date ||
                icaltime_is_utc(start) || start.year >= year)
                continue;
            icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
            if (!it) continue;
            icaltimetype from = start;
            from.year = year;
            from.month = 1;
            from.day = 1;
            from.hour = from.minute = from.second = 0;
            const icaltimetype first =
                icalrecur_iterator_set_start(it, from) ? icalrecur_iterator_next(it) : icaltime_null_time();
            icalrecur_iterator_free(it);
            // Past its UNTIL the rule is left as written.
            if (!icaltime_is_null_time(first) && first.year == year) icalproperty_set_dtstart(dtstart, first);
        }
    }

    // Drops the rules of the zone's observances that are not honoured (see above), and the
    // ones past the file's budget; each is charged its changes up to `lastYear`. Gives the
    // problem to say for the zone, if any, and what working out the rules kept costs a reader
    // that asks for later years: the year the earliest starts in, and their changes a year.
    QString keepCheapRules(icalcomponent* zone, int lastYear, int* rulesFrom, int* changesPerYear)
    {
        QString why;
        std::vector<std::pair<icalcomponent*, icalproperty*>> dropped;
        for (icalcomponent* o = icalcomponent_get_first_component(zone, ICAL_ANY_COMPONENT); o;
             o = icalcomponent_get_next_component(zone, ICAL_ANY_COMPONENT)) {
            const icaltimetype start = icalcomponent_get_dtstart(o);
            for (icalproperty* p = icalcomponent_get_first_property(o, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(o, ICAL_RRULE_PROPERTY)) {
                const icalrecurrencetype rule = icalproperty_get_rrule(p);
                QString problem;
                int perYear = 0;
                if (budget_.remaining == 0) {
                    problem = QStringLiteral("the file's zones repeat too much to expand");
                } else {
                    // One check costs little and is bounded: it is charged once made.
                    const RuleCheck check = checkRule(rule, QDate(start.year, start.month, start.day));
                    budget_.spend(check.steps);
                    perYear = check.perYear;
                    problem = check.problem;
                    if (problem.isEmpty() && check.perYear > kMaxZoneChangesPerYear)
                        problem = QStringLiteral("it changes the offset more than %1 times a year")
                                      .arg(kMaxZoneChangesPerYear);
                    const int last = icaltime_is_null_time(rule.until) ? lastYear : std::min(lastYear, rule.until.year);
                    if (problem.isEmpty() && !budget_.spend(qint64(check.perYear) * std::max(1, last - start.year)))
                        problem = QStringLiteral("the file's zones repeat too much to expand");
                }
                if (!problem.isEmpty()) {
                    why = problem;
                    dropped.emplace_back(o, p);
                } else {
                    *rulesFrom = std::min(*rulesFrom, start.year);
                    *changesPerYear += std::max(1, perYear);
                }
            }
        }
        for (auto [observance, rule] : dropped) {
            icalcomponent_remove_property(observance, rule);
            icalproperty_free(rule);
        }
        if (dropped.empty()) return {};
        return QStringLiteral("its repeat rule is not honoured (%1); read with its fixed offsets").arg(why);
    }

    Problems& problems_;
    RecurrenceBudget budget_;
    std::map<QString, icalcomponent*> definitions_;
    // The zones made, in the order first named, and which of them each TZID names.
    std::vector<Made> made_;
    std::map<QString, std::optional<size_t>> zones_;
    std::map<QByteArray, size_t> byRules_;
};

std::optional<IcsTime> timeOf(icaltimetype tt, icalproperty* p, FileZones& zones)
{
    if (icaltime_is_null_time(tt)) return std::nullopt;
    IcsTime t;
    t.year = tt.year;
    t.month = tt.month;
    t.day = tt.day;
    t.isDate = tt.is_date;
    if (!t.isDate) {
        t.hour = tt.hour;
        t.minute = tt.minute;
        t.second = tt.second;
    }
    if (icaltime_is_utc(tt)) {
        t.anchor = IcsTime::Anchor::utc;
    } else if (icalparameter* tzp = p ? icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER) : nullptr) {
        const QString tzid = text(icalparameter_get_tzid(tzp));
        if (auto z = zoneForTzid(tzid)) {
            t.anchor = IcsTime::Anchor::zone;
            t.zone = z;
        } else if (auto fz = zones.zone(tzid, tt.year)) {
            t.anchor = IcsTime::Anchor::zone;
            t.fileZone = fz;
        }
        // A TZID that nothing defines reads as floating: the wall time the user wrote.
    }
    return t;
}

std::optional<IcsTime> propertyTime(icalcomponent* c, icalproperty_kind kind, FileZones& zones)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return std::nullopt;
    icalvalue* v = icalproperty_get_value(p);
    if (!v) return std::nullopt;
    switch (icalvalue_isa(v)) {
    case ICAL_DATE_VALUE:
        return timeOf(icalvalue_get_date(v), p, zones);
    case ICAL_DATETIME_VALUE:
        return timeOf(icalvalue_get_datetime(v), p, zones);
    case ICAL_DATETIMEPERIOD_VALUE:
        return timeOf(icalvalue_get_datetimeperiod(v).time, p, zones);
    default:
        return std::nullopt;
    }
}

IcsDuration durationOf(icaldurationtype d)
{
    const qint64 sign = d.is_neg ? -1 : 1;
    return {sign * (qint64(d.weeks) * 7 + d.days),
            sign * (qint64(d.hours) * 3600 + qint64(d.minutes) * 60 + d.seconds)};
}

bool possible(const icaltimetype& tt)
{
    // A leap second (60) is a time: it reads as the last second of its minute.
    const bool time = tt.is_date || (tt.hour >= 0 && tt.hour <= 23 && tt.minute >= 0 && tt.minute <= 59 &&
                                     tt.second >= 0 && tt.second <= 60);
    return tt.year >= 1 && QDate::isValid(tt.year, tt.month, tt.day) && time;
}

// What is said of a value `v` of a property of `kind` whose time `tt` names no day or time;
// nothing when it does (or is null).
std::optional<QString> impossibleValue(icalproperty_kind kind, icalvalue* v, const icaltimetype& tt,
                                       const char* type = nullptr)
{
    if (icaltime_is_null_time(tt) || possible(tt)) return std::nullopt;
    char* written = icalvalue_as_ical_string_r(v);
    const QString out = QStringLiteral("Impossible %1 value in %2 property: %3")
                            .arg(QLatin1String(type         ? type
                                               : tt.is_date ? "DATE"
                                                            : "DATE-TIME"),
                                 text(icalproperty_kind_to_string(kind)), text(written));
    icalmemory_free_buffer(written);
    return out;
}

// The dates of every property of that kind; a period gives its start, and its end or length.
// A value that names no day or time is said in `problems` as `item`'s and left out (it could
// neither add an instance nor take one away).
std::vector<ParsedRdate> propertyDates(icalcomponent* c, icalproperty_kind kind, FileZones& zones, const QString& item,
                                       Problems& problems)
{
    std::vector<ParsedRdate> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, kind); p; p = icalcomponent_get_next_property(c, kind)) {
        icalvalue* v = icalproperty_get_value(p);
        if (!v) continue;
        icaltimetype tt = icaltime_null_time();
        std::optional<icalperiodtype> period;
        switch (icalvalue_isa(v)) {
        case ICAL_DATE_VALUE:
            tt = icalvalue_get_date(v);
            break;
        case ICAL_DATETIME_VALUE:
            tt = icalvalue_get_datetime(v);
            break;
        case ICAL_PERIOD_VALUE:
            period = icalvalue_get_period(v);
            break;
        case ICAL_DATETIMEPERIOD_VALUE: {
            const icaldatetimeperiodtype dp = icalvalue_get_datetimeperiod(v);
            if (icaltime_is_null_time(dp.time))
                period = dp.period;
            else
                tt = dp.time;
            break;
        }
        default:
            break;
        }
        if (period) tt = period->start;
        std::optional<QString> impossible = impossibleValue(kind, v, tt, period ? "PERIOD" : nullptr);
        if (!impossible && period) impossible = impossibleValue(kind, v, period->end, "PERIOD");
        if (impossible) {
            problems.add(item, *impossible + QStringLiteral(" (read without it)"));
            continue;
        }
        const std::optional<IcsTime> start = timeOf(tt, p, zones);
        if (!start) continue;
        ParsedRdate d{*start, {}, {}};
        if (period) {
            if (!icaltime_is_null_time(period->end))
                d.end = timeOf(period->end, p, zones);
            else if (!icaldurationtype_is_null_duration(period->duration))
                d.duration = durationOf(period->duration);
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<IcsTime> propertyTimes(icalcomponent* c, icalproperty_kind kind, FileZones& zones, const QString& item,
                                   Problems& problems)
{
    std::vector<IcsTime> out;
    for (ParsedRdate& d : propertyDates(c, kind, zones, item, problems))
        out.push_back(std::move(d.start));
    return out;
}

QString propertyText(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    if (!p) return {};
    icalvalue* v = icalproperty_get_value(p);
    if (!v) return {};
    if (icalvalue_isa(v) == ICAL_TEXT_VALUE) return text(icalvalue_get_text(v));
    char* s = icalvalue_as_ical_string_r(v);
    QString out = text(s);
    icalmemory_free_buffer(s);
    return out;
}

// A value libical could not read: it drops the property and leaves an X-LIC-ERROR of the value
// kind behind, whose text names the property ("No value for SUMMARY property", "Can't parse as
// DATE-TIME value in DUE property"). `property` is empty when the text names none.
struct ValueError {
    QString property;
    QString message;
};

std::vector<ValueError> valueErrors(icalcomponent* c)
{
    static const QRegularExpression named(QStringLiteral("\\b(?:for|in) ([A-Za-z0-9-]+) property"));
    std::vector<ValueError> out;
    for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(c, ICAL_XLICERROR_PROPERTY)) {
        icalparameter* type = icalproperty_get_first_parameter(p, ICAL_XLICERRORTYPE_PARAMETER);
        if (!type || icalparameter_get_xlicerrortype(type) != ICAL_XLICERRORTYPE_VALUEPARSEERROR) continue;
        static const QRegularExpression removing(QStringLiteral("\\.? *Removing entire property:? *"));
        ValueError e;
        // "... property. Removing entire property: garbage" reads as "... property: garbage".
        e.message = text(icalproperty_get_xlicerror(p)).simplified().replace(removing, QStringLiteral(": "));
        while (e.message.endsWith(QLatin1Char(':')) || e.message.endsWith(QLatin1Char(' ')))
            e.message.chop(1);
        if (const QRegularExpressionMatch m = named.match(e.message); m.hasMatch())
            e.property = m.captured(1).toUpper();
        out.push_back(std::move(e));
    }
    return out;
}

// Names the first unreadable value among `vital` (the properties the item cannot be placed
// without) and returns it; every other unreadable value is only named in `problems`, and the
// item is read without it.
std::optional<QString> vitalValueError(icalcomponent* c, const QStringList& vital, const QString& item,
                                       Problems& problems)
{
    const std::vector<ValueError> errors = valueErrors(c);
    for (const ValueError& e : errors)
        if (vital.contains(e.property)) return e.message;
    for (const ValueError& e : errors)
        problems.add(item, e.message + QStringLiteral(" (read without it)"));
    return std::nullopt;
}

// A date or date-time libical read into fields that name no day or time (20260230T090000, a
// month 13, an hour 25): it takes those as they are, where a value it cannot read at all is
// dropped with an X-LIC-ERROR. Said the same way, and the item treated the same.
std::optional<QString> impossibleTime(icalcomponent* c, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(c, kind);
    icalvalue* v = p ? icalproperty_get_value(p) : nullptr;
    if (!v) return std::nullopt;
    icaltimetype tt = icaltime_null_time();
    switch (icalvalue_isa(v)) {
    case ICAL_DATE_VALUE:
        tt = icalvalue_get_date(v);
        break;
    case ICAL_DATETIME_VALUE:
        tt = icalvalue_get_datetime(v);
        break;
    case ICAL_DATETIMEPERIOD_VALUE:
        tt = icalvalue_get_datetimeperiod(v).time;
        break;
    default:
        return std::nullopt;
    }
    return impossibleValue(kind, v, tt);
}

bool isThisAndFuture(icalcomponent* c)
{
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
    icalparameter* range = p ? icalproperty_get_first_parameter(p, ICAL_RANGE_PARAMETER) : nullptr;
    return range && icalparameter_get_range(range) == ICAL_RANGE_THISANDFUTURE;
}

bool isCancelled(icalcomponent* c)
{
    icalproperty* p = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
    return p && icalproperty_get_status(p) == ICAL_STATUS_CANCELLED;
}

QString describe(const char* kind, const QString& uid, int index)
{
    return uid.isEmpty() ? QStringLiteral("%1 #%2").arg(QLatin1String(kind)).arg(index + 1)
                         : QStringLiteral("%1 %2").arg(QLatin1String(kind), uid);
}

// One to-do or event (other components are passed over), read into `out`.
void readItem(icalcomponent* c, FileZones& zones, RecurrenceBudget& ruleBudget, ParsedCalendarFile& out,
              Problems& problems, int& todoIndex, int& eventIndex)
{
    const icalcomponent_kind kind = icalcomponent_isa(c);
    if (kind == ICAL_VTODO_COMPONENT) {
        ParsedReminder r;
        r.todoIndex = todoIndex++;
        r.uid = propertyText(c, ICAL_UID_PROPERTY);
        const QString item = describe("to-do", r.uid, r.todoIndex);
        // The start places a to-do only when it has no due date of its own.
        QStringList vital{QStringLiteral("DUE")};
        if (!icalcomponent_get_first_property(c, ICAL_DUE_PROPERTY)) vital << QStringLiteral("DTSTART");
        if (auto e = vitalValueError(c, vital, item, problems)) {
            problems.add(item, *e);
            return;
        }
        if (isCancelled(c)) return;
        r.title = propertyText(c, ICAL_SUMMARY_PROPERTY);
        r.due = propertyTime(c, ICAL_DUE_PROPERTY, zones);
        if (!r.due) {
            // A to-do may give its due date as a start plus a duration.
            auto start = propertyTime(c, ICAL_DTSTART_PROPERTY, zones);
            icalproperty* dp = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
            if (start && dp && !start->isDate) {
                // Resolved later; keep the start and let the store add the duration.
                const int secs = icaldurationtype_as_int(icalproperty_get_duration(dp));
                IcsTime due = *start;
                // Wall arithmetic on the fields is enough for the whole minutes used here.
                QDateTime wall(QDate(due.year, due.month, due.day), QTime(due.hour, due.minute, due.second), Qt::UTC);
                wall = wall.addSecs(secs);
                r.due = due.withWall(wall.date().year(), wall.date().month(), wall.date().day(), wall.time().hour(),
                                     wall.time().minute(), wall.time().second());
            }
        }
        r.completedAt = propertyTime(c, ICAL_COMPLETED_PROPERTY, zones);
        icalproperty* sp = icalcomponent_get_first_property(c, ICAL_STATUS_PROPERTY);
        r.completed = r.completedAt.has_value() || (sp && icalproperty_get_status(sp) == ICAL_STATUS_COMPLETED);
        out.reminders.push_back(std::move(r));
    } else if (kind == ICAL_VEVENT_COMPONENT) {
        ParsedEvent e;
        e.eventIndex = eventIndex++;
        e.uid = propertyText(c, ICAL_UID_PROPERTY);
        const QString item = describe("event", e.uid, e.eventIndex);
        // Without its instance's date, an override would show as an event of its own beside
        // the instance it was meant to replace.
        if (auto err =
                vitalValueError(c, {QStringLiteral("DTSTART"), QStringLiteral("RECURRENCE-ID")}, item, problems)) {
            problems.add(item, *err);
            return;
        }
        for (icalproperty_kind vital : {ICAL_DTSTART_PROPERTY, ICAL_RECURRENCEID_PROPERTY}) {
            if (auto err = impossibleTime(c, vital)) {
                problems.add(item, *err);
                return;
            }
        }
        e.thisAndFuture = isThisAndFuture(c);
        if (isCancelled(c)) {
            // A cancelled instance of a series takes that instance away; it needs no start.
            e.recurrenceId = propertyTime(c, ICAL_RECURRENCEID_PROPERTY, zones);
            e.cancelled = true;
            if (e.recurrenceId) out.events.push_back(std::move(e));
            return;
        }
        auto start = propertyTime(c, ICAL_DTSTART_PROPERTY, zones);
        if (!start) {
            problems.add(item, QStringLiteral("no start"));
            return;
        }
        e.start = *start;
        e.title = propertyText(c, ICAL_SUMMARY_PROPERTY);
        e.location = propertyText(c, ICAL_LOCATION_PROPERTY);
        if (auto err = impossibleTime(c, ICAL_DTEND_PROPERTY))
            problems.add(item, *err + QStringLiteral(" (read without it)"));
        else
            e.end = propertyTime(c, ICAL_DTEND_PROPERTY, zones);
        if (!e.end) {
            if (icalproperty* dp = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY))
                e.duration = durationOf(icalproperty_get_duration(dp));
        }
        e.recurrenceId = propertyTime(c, ICAL_RECURRENCEID_PROPERTY, zones);
        // An override is the one instance it names (with RANGE=THISANDFUTURE it changes the later
        // ones through its series): the RRULE, RDATEs and EXDATEs some writers copy into it from
        // the series make no series of its own.
        if (!e.recurrenceId) {
            // Every RRULE counts (older writers emit several). An unreadable rule shows the event
            // once; that is said when it is expanded. One check costs little and is bounded: it
            // is charged once made, with the least its expansion will cost. An event past the
            // budget would never be expanded: it is not kept (a file of a hundred thousand of
            // them spent most of its reading time and memory keeping them).
            for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(c, ICAL_RRULE_PROPERTY)) {
                icalvalue* v = icalproperty_get_value(p);
                char* s = v ? icalvalue_as_ical_string_r(v) : nullptr;
                ParsedRule r{text(s), std::nullopt};
                if (s) icalmemory_free_buffer(s);
                if (r.text.isEmpty()) continue;
                // Checked as libical's parser read it; only the text is kept, for the expansion.
                const bool isRule = icalvalue_isa(v) == ICAL_RECUR_VALUE;
                const icalrecurrencetype rule = isRule ? icalvalue_get_recur(v) : icalrecurrencetype{};
                const bool readable = isRule && rule.freq != ICAL_NO_RECURRENCE;
                if (readable && ruleBudget.remaining == 0) {
                    if (e.rrule.isEmpty()) {
                        ++out.repeatingLeftOut;
                        return;
                    }
                    r.check = RuleCheck{QStringLiteral("its file repeats too much to expand"), 0, true};
                } else if (readable) {
                    r.check = RecurrenceIterator::check(rule, QDate(e.start.year, e.start.month, e.start.day),
                                                        QTime(e.start.hour, e.start.minute, e.start.second));
                    ruleBudget.spend(r.check->steps + kIteratorSteps);
                    r.check->walked = expandedByWalking(rule, e.start);
                }
                if (e.rrule.isEmpty()) {
                    e.rrule = r.text;
                    e.ruleCheck = r.check;
                } else {
                    e.otherRules.push_back(std::move(r));
                }
            }
            e.exdates = propertyTimes(c, ICAL_EXDATE_PROPERTY, zones, item, problems);
            e.rdates = propertyDates(c, ICAL_RDATE_PROPERTY, zones, item, problems);
        }
        out.events.push_back(std::move(e));
    }
}

void readCalendar(icalcomponent* calendar, ParsedCalendarFile& out, Problems& problems, int& todoIndex, int& eventIndex)
{
    FileZones zones(calendar, problems);
    RecurrenceBudget ruleBudget; // for checking the events' repeat rules
    for (icalcomponent* c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
         c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT))
        readItem(c, zones, ruleBudget, out, problems, todoIndex, eventIndex);
    zones.finish();
}

// Whether the content line from `begin` is an RDATE or EXDATE (names are case-insensitive).
bool isDateList(const QByteArray& text, qsizetype begin, qsizetype end)
{
    for (const char* name : {"RDATE", "EXDATE"}) {
        const qsizetype n = qsizetype(qstrlen(name));
        if (end - begin > n && qstrnicmp(text.constData() + begin, name, n) == 0 &&
            (text[begin + n] == ';' || text[begin + n] == ':'))
            return true;
    }
    return false;
}

// An RDATE or EXDATE content line that lists several values, as one line per value: when one
// value of a list cannot be read, libical drops it with every value after it, where one bad
// date should cost that date only. Null when the line holds a single value.
QByteArray splitDateList(const QByteArray& text, qsizetype begin, qsizetype end)
{
    QByteArray line = text.mid(begin, end - begin);
    for (const char* fold : {"\r\n ", "\r\n\t", "\n ", "\n\t"})
        line.replace(fold, "");
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // The value starts after the first colon outside a quoted parameter value.
    qsizetype colon = -1;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size() && colon < 0; ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            colon = i;
    }
    if (colon < 0) return {};
    const QList<QByteArray> values = line.mid(colon + 1).split(',');
    if (values.size() < 2) return {};
    const QByteArray head = line.left(colon + 1);
    QByteArray out;
    for (const QByteArray& v : values)
        out += head + v + "\r\n";
    return out;
}

// The text as libical should see it: without its content lines (unfolded) longer than the cap,
// since libical's line reader slows down with the square of a line's length (such a line is an
// inline attachment or a hostile file; nothing read here lives in one), and with its lists of
// dates one to a line. Nothing when nothing had to change.
std::optional<QByteArray> prepared(const QByteArray& text, int* dropped)
{
    QByteArray out;
    bool copying = false;
    qsizetype start = 0;
    const qsizetype size = text.size();
    auto beginCopy = [&] {
        if (!copying) out = text.left(start);
        copying = true;
    };
    while (start < size) {
        // A content line runs on over the physical lines that start with a space or a tab.
        qsizetype end = start;
        do {
            const qsizetype nl = text.indexOf('\n', end);
            end = nl < 0 ? size : nl + 1;
        } while (end < size && (text[end] == ' ' || text[end] == '\t'));
        QByteArray split;
        if (end - start > kMaxIcsLineBytes) {
            beginCopy();
            ++*dropped;
        } else if (isDateList(text, start, end) && !(split = splitDateList(text, start, end)).isNull()) {
            beginCopy();
            out += split;
        } else if (copying) {
            out.append(text.constData() + start, end - start);
        }
        start = end;
    }
    if (!copying) return std::nullopt;
    return out;
}

// The components of one VCALENDAR, as ranges of the text: its time zones and the rest.
struct CalendarPieces {
    std::vector<std::pair<qsizetype, qsizetype>> zones, items;
};

// The name a BEGIN or END content line opens or closes, upper-cased; null for other lines.
QByteArray componentName(const QByteArray& text, qsizetype begin, qsizetype end, const char* keyword)
{
    const qsizetype n = qsizetype(qstrlen(keyword));
    if (end - begin <= n || qstrnicmp(text.constData() + begin, keyword, n) != 0) return {};
    return text.mid(begin + n, end - begin - n).trimmed().toUpper();
}

// The VCALENDARs of a well-formed file, each split into its components, so that libical holds
// one component at a time: its tree takes some kilobytes per event (a repeat rule alone, 3 KB),
// which for a file of 200 000 small events is most of a gigabyte. Nothing when the file is not
// plainly nested components inside VCALENDARs (text outside them, an END that closes another
// name, cut short): such a file is read whole, as libical makes of it.
std::optional<std::vector<CalendarPieces>> splitCalendars(const QByteArray& text)
{
    std::vector<CalendarPieces> out;
    std::vector<QByteArray> open; // the names of the components open at this point
    qsizetype pieceBegin = 0;
    const qsizetype size = text.size();
    for (qsizetype start = 0, end = 0; start < size; start = end) {
        do {
            const qsizetype nl = text.indexOf('\n', end);
            end = nl < 0 ? size : nl + 1;
        } while (end < size && (text[end] == ' ' || text[end] == '\t'));
        if (const QByteArray name = componentName(text, start, end, "BEGIN:"); !name.isNull()) {
            if (open.empty() && name != "VCALENDAR") return std::nullopt;
            if (open.empty()) out.emplace_back();
            if (open.size() == 1) pieceBegin = start;
            open.push_back(name);
        } else if (const QByteArray closed = componentName(text, start, end, "END:"); !closed.isNull()) {
            if (open.empty() || open.back() != closed) return std::nullopt;
            open.pop_back();
            if (open.size() == 1)
                (closed == "VTIMEZONE" ? out.back().zones : out.back().items).emplace_back(pieceBegin, end);
        } else if (open.empty() && !text.mid(start, end - start).trimmed().isEmpty()) {
            return std::nullopt;
        }
    }
    if (!open.empty() || out.empty()) return std::nullopt;
    return out;
}

// Reads the VCALENDARs of `pieces` one component at a time; false when libical cannot read
// their time zones as a calendar (the file is then read whole).
bool readPieces(const QByteArray& text, const std::vector<CalendarPieces>& pieces, ParsedCalendarFile& out,
                Problems& problems)
{
    int todoIndex = 0;
    int eventIndex = 0;
    // Room for every event up front: a vector grown one event at a time moves each of them again
    // and again, most of the reading time of a file of a hundred thousand events.
    qsizetype events = 0;
    for (const CalendarPieces& calendar : pieces)
        for (auto [begin, end] : calendar.items)
            if (end - begin > 12 && qstrnicmp(text.constData() + begin, "BEGIN:VEVENT", 12) == 0) ++events;
    out.events.reserve(size_t(events));
    for (const CalendarPieces& calendar : pieces) {
        QByteArray frame = "BEGIN:VCALENDAR\r\n";
        for (auto [begin, end] : calendar.zones)
            frame.append(text.constData() + begin, end - begin);
        frame += "END:VCALENDAR\r\n";
        const ComponentPtr zonesRoot(icalparser_parse_string(frame.constData()));
        if (!zonesRoot || icalcomponent_isa(zonesRoot.get()) != ICAL_VCALENDAR_COMPONENT) return false;
        FileZones zones(zonesRoot.get(), problems);
        RecurrenceBudget ruleBudget; // for checking the events' repeat rules
        for (auto [begin, end] : calendar.items) {
            const ComponentPtr item(icalparser_parse_string(text.mid(begin, end - begin).constData()));
            if (item) readItem(item.get(), zones, ruleBudget, out, problems, todoIndex, eventIndex);
        }
        zones.finish();
    }
    return true;
}

// An instance is named by its start in the series' own terms, and producers do not always
// write it so: a RECURRENCE-ID in a zone the file does not define (read as floating above), a
// floating one, or a date, on a series in a zone; a time on a series of whole days; one in UTC
// or a zone on a floating series (its wall time is the instance's). Such an id
// is read as its producer meant it, with the series' anchoring (and a date at the series' time
// of day), so that it names the instance instead of standing beside it.
void nameInstancesAsTheirSeries(std::vector<ParsedEvent>& events)
{
    std::map<QString, const IcsTime*> seriesStart;
    for (const ParsedEvent& e : events)
        if (!e.recurrenceId && !e.cancelled && !e.uid.isEmpty()) seriesStart.emplace(e.uid, &e.start);
    for (ParsedEvent& e : events) {
        if (!e.recurrenceId) continue;
        const auto series = seriesStart.find(e.uid);
        if (series == seriesStart.end()) continue;
        const IcsTime& start = *series->second;
        IcsTime& id = *e.recurrenceId;
        if (start.isDate && !id.isDate)
            id = start.withWall(id.year, id.month, id.day, 0, 0, 0);
        else if (!start.isDate && id.isDate)
            id = start.withWall(id.year, id.month, id.day, start.hour, start.minute, start.second);
        else if (!start.isDate &&
                 (id.anchor == IcsTime::Anchor::floating) != (start.anchor == IcsTime::Anchor::floating))
            id = start.withWall(id.year, id.month, id.day, id.hour, id.minute, id.second);
    }
}

} // namespace

ParsedCalendarFile parseCalendarText(const QByteArray& bytes)
{
    makeErrorsNonFatal();
    ParsedCalendarFile out;
    int dropped = 0;
    const std::optional<QByteArray> changed = prepared(bytes, &dropped);
    if (dropped > 0)
        out.problems
            << QStringLiteral("%1 line(s) longer than %2 KiB left out").arg(dropped).arg(kMaxIcsLineBytes / 1024);
    const QByteArray& text = changed ? *changed : bytes;
    if (const std::optional<std::vector<CalendarPieces>> pieces = splitCalendars(text)) {
        const QStringList problemsBefore = out.problems;
        Problems problems;
        if (readPieces(text, *pieces, out, problems)) {
            nameInstancesAsTheirSeries(out.events);
            out.problems << problems.lines();
            out.ok = true;
            return out;
        }
        out = ParsedCalendarFile{};
        out.problems = problemsBefore;
    }
    ComponentPtr root(icalparser_parse_string(text.constData()));
    if (!root) {
        out.problems << QStringLiteral("not an iCalendar file, or cut short");
        return out;
    }
    int todoIndex = 0;
    int eventIndex = 0;
    Problems problems;
    const icalcomponent_kind kind = icalcomponent_isa(root.get());
    if (kind == ICAL_VCALENDAR_COMPONENT) {
        readCalendar(root.get(), out, problems, todoIndex, eventIndex);
    } else if (kind == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            readCalendar(c, out, problems, todoIndex, eventIndex);
    } else {
        out.problems << QStringLiteral("no VCALENDAR in the file");
        return out;
    }
    nameInstancesAsTheirSeries(out.events);
    out.problems << problems.lines();
    out.ok = true;
    return out;
}

} // namespace velk
