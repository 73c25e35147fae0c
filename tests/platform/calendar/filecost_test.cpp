// Whole calendar files whose events cost very differently to expand. A series whose place in its
// count can be worked out (a fixed step with COUNT, however long ago it began) costs what reading
// it costs; a rule that must be walked from its start is charged to itself, and what it cannot
// afford leaves out its own instances only; and what a day shows depends on the file and the day
// alone, never on the reads before it. The instances expected are worked out by hand from RFC
// 5545's text: every INTERVAL-th day or week from the start's (the start's week the first), the
// start the first instance of COUNT.
#include "fixtures/calendar/CalendarFixtures.h"
#include "fixtures/calendar/CalendarLogLines.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "platform/core/Locale.h"
#include "platform/core/TimeZone.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// Lists of instances print as text when they differ.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << s.toStdString();
}

using namespace velk;
using velk::test::utc;

namespace {

QByteArray calendar(const QByteArray& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

QByteArray event(const QByteArray& uid, const QByteArray& start, const QByteArray& rule)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nSUMMARY:" + uid + "\r\nDTSTART" + start +
           "\r\nDURATION:PT30M\r\nRRULE:" + rule + "\r\nEND:VEVENT\r\n";
}

QByteArray repeated(int n, const std::function<QByteArray(int)>& piece)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += piece(i);
    return out;
}

QByteArray berlin(QDate day, const char* time = "090000")
{
    return ";TZID=Europe/Berlin:" + day.toString("yyyyMMdd").toLatin1() + "T" + time;
}

using LogLines = test::CalendarLogLines;

class FileCost : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        test::grantCalendarAccess();
    }

    // A root of its own holding the one file: nothing parsed or kept before is shared.
    QString freshRoot(const QByteArray& text)
    {
        const QString root = dir_.path() + QStringLiteral("/root%1").arg(++roots_);
        QDir().mkpath(root + "/Work");
        QFile f(root + "/Work/work.ics");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        return root;
    }

    // The day's instances in Berlin: each event's UID and its start on the Berlin clock.
    static QStringList day(const QString& root, QDate d)
    {
        const QTimeZone zone("Europe/Berlin");
        CalendarStore store(root);
        QStringList out;
        for (const CalendarEvent& e : store.events(Date::fromQDateTime(QDateTime(d, QTime(0, 0), zone)),
                                                   Date::fromQDateTime(QDateTime(d.addDays(1), QTime(0, 0), zone))))
            out << e.identifier.section('/', 0, 0) + " " +
                       e.startDate.toQDateTime().toTimeZone(zone).toString("yyyy-MM-dd HH:mm");
        out.sort();
        return out;
    }

    QTemporaryDir dir_;
    int roots_ = 0;
    TimeZonePin zone_{QStringLiteral("Europe/Berlin")};
    LocalePin locale_{QStringLiteral("en_US")};
    ClockPin clock_{utc("2026-03-02T08:00:00")};
};

// Series every other Tuesday since the first or second week of 2010, 1 000 times (420 for every
// tenth: its last is 2026-01-27 or 2026-02-03).
QByteArray fortnightly()
{
    return repeated(1000, [](int i) {
        return event("f" + QByteArray::number(i), berlin(QDate(2010, 1, 5).addDays(7 * (i % 2))),
                     i % 10 == 9 ? "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=420"
                                 : "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=1000");
    });
}

// Instance n of such a series falls 14 n days after its start; COUNT keeps n below it.
QStringList fortnightlyOn(QDate d)
{
    QStringList out;
    for (int i = 0; i < 1000; ++i) {
        const qint64 days = QDate(2010, 1, 5).addDays(7 * (i % 2)).daysTo(d);
        if (days % 14 == 0 && days / 14 < (i % 10 == 9 ? 420 : 1000))
            out << QStringLiteral("f%1 %2 09:00").arg(i).arg(d.toString(Qt::ISODate));
    }
    out.sort();
    return out;
}

// `n` events named from `prefix`, each at `at`, in the order of their names.
QStringList each(const char* prefix, int n, const QString& at)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("%1%2 %3").arg(QLatin1String(prefix)).arg(i).arg(at);
    out.sort();
    return out;
}

QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// Day 60 of a year that is a Monday, 100 times from 1600-03-01 (its 63rd is 2027-03-01).
const char* const kYearDay = "FREQ=YEARLY;BYYEARDAY=60;BYDAY=MO;COUNT=100";
// Walked from the start (a daily rule filtered by the day of the month has no count worked
// out): the last day of each month from 2000, 500 times (the 326th is 2027-02-28), a few hundred
// steps; and the 1st and 15th from 1600, 20 000 times, some hundred thousand steps to 2027.
const char* const kMonthEnds = "FREQ=DAILY;BYMONTHDAY=-1;COUNT=500";
const char* const kTwiceMonthly = "FREQ=DAILY;BYMONTHDAY=1,15;COUNT=20000";

TEST_F(FileCost, EveryPlainInstanceOfTheDayShowsWhateverTheOtherEventsOfTheFileCost)
{
    const QByteArray teamMeeting = event("team", berlin(QDate(2026, 1, 5), "100000"), "FREQ=WEEKLY;BYDAY=MO");
    const QByteArray rare =
        repeated(160, [](int i) { return event("y" + QByteArray::number(i), ":16000301T090000Z", kYearDay); });
    const QByteArray walkedCheaply =
        repeated(10, [](int i) { return event("m" + QByteArray::number(i), ":20000131T090000Z", kMonthEnds); });
    const QByteArray walkedDearly =
        repeated(160, [](int i) { return event("c" + QByteArray::number(i), ":16000101T090000Z", kTwiceMonthly); });
    // 200 000 minutes from 2026-01-05 09:00: the last is on 2026-05-24.
    const QByteArray minutely = repeated(4, [](int i) {
        return event("min" + QByteArray::number(i), berlin(QDate(2026, 1, 5)), "FREQ=MINUTELY;INTERVAL=1;COUNT=200000");
    });
    const QByteArray weekly = repeated(300, [](int i) {
        return event("w" + QByteArray::number(i), berlin(QDate(2026, 1, 5), "110000"), "FREQ=WEEKLY;BYDAY=MO");
    });
    // Without COUNT, a leap day is looked for day by day from near the span: up to four years of
    // days for each, more than a thousand such rules' shares allow.
    const QByteArray leapDays = repeated(1000, [](int i) {
        return event("l" + QByteArray::number(i), ":20240229T090000Z", "FREQ=DAILY;BYMONTH=2;BYMONTHDAY=29");
    });
    const QString dearWalks =
        "event \"c0\" and 159 more in \"@/Work/work.ics\" - \"a repeat rule of it repeats too often "
        "to expand: only that rule's instances are left out\"";

    const struct {
        const char* name;
        QByteArray body;
        QDate day;
        QStringList expected;
        // The log's lines on the first read of the file: the events that gave up their own
        // instances, in one line.
        QString said;
    } cases[] = {
        // Tuesday 2026-03-03 is in the fortnight of the series from the second week, 03-10 of
        // those from the first; 03-31 is after the change to summer time (09:00 on the wall
        // still).
        {"a thousand fortnightly series since 2010",
         fortnightly(),
         QDate(2026, 3, 3),
         fortnightlyOn(QDate(2026, 3, 3)),
         {}},
        {"the other fortnight", fortnightly(), QDate(2026, 3, 10), fortnightlyOn(QDate(2026, 3, 10)), {}},
        {"in summer time", fortnightly(), QDate(2026, 3, 31), fortnightlyOn(QDate(2026, 3, 31)), {}},
        {"a Monday of no fortnight", fortnightly(), QDate(2026, 3, 2), {}, {}},
        // The rare shape's years are counted, not walked; the walks that cost more than their
        // share of the file's leave out their own instances (2027-03-01 among them), and the
        // cheap walks are shown.
        {"rare shapes and walks ahead of a weekly meeting, on day 60",
         rare + walkedDearly + walkedCheaply + teamMeeting, QDate(2027, 3, 1),
         sorted(each("y", 160, "2027-03-01 10:00") << "team 2027-03-01 10:00"), dearWalks},
        {"the Monday after",
         rare + walkedDearly + walkedCheaply + teamMeeting,
         QDate(2027, 3, 8),
         {"team 2027-03-08 10:00"},
         dearWalks},
        {"the last day of February", rare + walkedDearly + walkedCheaply + teamMeeting, QDate(2027, 2, 28),
         each("m", 10, "2027-02-28 10:00"), dearWalks},
        {"a thousand leap days looked for ahead of a weekly meeting",
         leapDays + teamMeeting,
         QDate(2027, 3, 8),
         {"team 2027-03-08 10:00"},
         "event \"l0\" and 999 more in \"@/Work/work.ics\" - \"a repeat rule of it repeats too often to expand: only "
         "that rule's instances are left out\""},
        // Spent in May: nothing of them is walked in June.
        {"four minutely series ahead of three hundred weekly ones, in June",
         minutely + weekly,
         QDate(2026, 6, 8),
         each("w", 300, "2026-06-08 11:00"),
         {}},
        // A day of 1 440 instances each is more than a rule may keep: their own are left out.
        {"while the minutely ones run", minutely + weekly, QDate(2026, 3, 2), each("w", 300, "2026-03-02 11:00"),
         "event \"min0\" and 3 more in \"@/Work/work.ics\" - \"a repeat rule of it repeats too often to expand: only "
         "that rule's instances are left out\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LogLines log;
        const QString root = freshRoot(calendar(c.body));
        const QStringList shown = day(root, c.day);
        EXPECT_EQ(shown.size(), c.expected.size());
        EXPECT_EQ(shown, c.expected);
        const QStringList said = log.taken();
        // The file is named from the calendar root, as every line of the log names it.
        QString expectedSaid = c.said;
        expectedSaid.replace(QLatin1String("@"), root);
        EXPECT_EQ(said, expectedSaid.isEmpty() ? QStringList{} : QStringList{expectedSaid})
            << said.join('\n').toStdString();
    }
}

TEST_F(FileCost, ADayReadsTheSameWhateverWasReadBefore)
{
    // Every other day from 1600, 100 000 times; day 60 a Monday; walks cheap and dear (four: each
    // may cost a quarter of what the file's walks may, which the dear ones need some three
    // times over to reach 2027); and a weekly meeting.
    const QByteArray text = calendar(
        event("d", ":16000101T090000Z", "FREQ=DAILY;INTERVAL=2;COUNT=100000") +
        repeated(20, [](int i) { return event("y" + QByteArray::number(i), ":16000301T090000Z", kYearDay); }) +
        repeated(2, [](int i) { return event("m" + QByteArray::number(i), ":20000131T090000Z", kMonthEnds); }) +
        repeated(2, [](int i) { return event("c" + QByteArray::number(i), ":16000101T090000Z", kTwiceMonthly); }) +
        event("team", berlin(QDate(2026, 1, 5), "100000"), "FREQ=WEEKLY;BYDAY=MO"));
    std::vector<QDate> days;
    for (QDate d(2027, 2, 25); d <= QDate(2027, 3, 3); d = d.addDays(1))
        days.push_back(d);
    std::map<QDate, QStringList> fresh;
    for (QDate d : days)
        fresh[d] = day(freshRoot(text), d);
    // By hand: the day n days after 1600-01-01 is an instance when n is even (2027-02-25 is
    // 156 014 days after it, the 78 008th instance).
    EXPECT_EQ(fresh[QDate(2027, 2, 25)], QStringList{"d 2027-02-25 10:00"});
    EXPECT_EQ(fresh[QDate(2027, 2, 26)], QStringList{});
    EXPECT_EQ(fresh[QDate(2027, 2, 28)], each("m", 2, "2027-02-28 10:00"));
    EXPECT_EQ(fresh[QDate(2027, 3, 1)], sorted(each("y", 20, "2027-03-01 10:00") << "d 2027-03-01 10:00"
                                                                                 << "team 2027-03-01 10:00"));
    EXPECT_EQ(fresh[QDate(2027, 3, 2)], QStringList{});

    // One process, the places of the rules kept from read to read: forward, then back, then a
    // day long before and the span again.
    const QString kept = freshRoot(text);
    std::vector<QDate> order = days;
    order.insert(order.end(), days.rbegin(), days.rend());
    order.push_back(QDate(2026, 3, 2));
    order.insert(order.end(), days.begin(), days.end());
    for (QDate d : order) {
        SCOPED_TRACE(d.toString(Qt::ISODate).toStdString());
        if (fresh.count(d))
            EXPECT_EQ(day(kept, d), fresh[d]);
        else
            EXPECT_EQ(day(kept, d), day(freshRoot(text), d));
    }
}

} // namespace
