// Calendar files whose repeat rules cost more than their size suggests, each beside the same
// file with a SUMMARY in place of each RRULE: what the rules add to a read. Arguments: the file
// (see kFiles), with the rules (1) or without (0), and the number of events.
//   week53      FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=60 from 1908-12-31: an instance every five
//               or six years, its COUNT counted from 1908 (2 000 events, 430 KB; 60 000, past the
//               file's budget)
//   leapmonday  FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO;COUNT=20 from 1600-02-29, and
//   friday31    FREQ=MONTHLY;BYMONTHDAY=31;BYDAY=FR;COUNT=300 from 1600-01-31: rules libical
//               expands, matching in few of the periods it looks at
//   yearday     FREQ=YEARLY;BYYEARDAY=60;BYDAY=MO;COUNT=100 from 1600-03-01: the same, of a shape
//               whose count is not worked out ahead (libical walks it, the budget stops it)
//   zones       one zone of the file's own per event (each its own summer time), events
//               repeating weekly from 2026, read in 9999: the zones' changes worked out to 2582
//   export      a work export: 5 000 events over 2019-2026 in a Windows-named zone, 1 500 of them
//               repeating as calendar programs write them (weekly with UNTIL, every other week
//               with COUNT, the last weekday of the month, ...), some with EXDATEs and moved
//               instances
//   fortnightly 1 000 meetings FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=1000 from the first or second
//               Tuesday of 2010 at 09:00 Berlin, read on a Tuesday of the fortnight (2026-12-15)
#include "BenchSupport.h"
#include "platform/calendar/CalendarAccess.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>
#include <memory>

using namespace velk;

namespace {

// Thursday 2026-12-10, 09:30 UTC.
const Date kNow = Date::fromUnix(1796895000);
const Date kMidnight = kNow.addingSeconds(-34200);
// Friday 9999-12-10, 00:00 UTC: the day the zones file is read.
const Date kFarMidnight = Date::fromUnix(253400400000.0);

enum FileKind { week53, leapMonday, friday31, yearDay, zones, workExport, fortnightly };
const char* const kFiles[] = {"week53", "leapmonday", "friday31", "yearday", "zones", "export", "fortnightly"};

QByteArray rareRules(int events, bool withRules, const QByteArray& start, const QByteArray& rule)
{
    QByteArray out;
    for (int i = 0; i < events; ++i) {
        out += "BEGIN:VEVENT\r\nUID:rare-" + QByteArray::number(i) + "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Rare " +
               QByteArray::number(i) + "\r\nDTSTART:" + start + "\r\nDURATION:PT1H\r\n" +
               (withRules ? "RRULE:" + rule : "SUMMARY:" + rule) + "\r\nEND:VEVENT\r\n";
    }
    return out;
}

QByteArray zonesText(int events, bool withRules)
{
    QByteArray out;
    for (int i = 0; i < events; ++i) {
        // Each zone its own: summer time starts on another Sunday of March (the rules written
        // once from 1601, as some exporters do) and its offsets differ by the minute.
        const QByteArray tzid = "Custom Zone " + QByteArray::number(i);
        const QByteArray minutes = QByteArray::number(i % 60).rightJustified(2, '0');
        const QByteArray hours = QByteArray::number(1 + i / 60 % 10).rightJustified(2, '0');
        const QByteArray summer = QByteArray::number(2 + i / 60 % 10).rightJustified(2, '0');
        out += "BEGIN:VTIMEZONE\r\nTZID:" + tzid + "\r\nBEGIN:STANDARD\r\nDTSTART:16011028T030000\r\nTZOFFSETFROM:+" +
               summer + minutes + "\r\nTZOFFSETTO:+" + hours + minutes +
               "\r\nRRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
               "BEGIN:DAYLIGHT\r\nDTSTART:16010325T020000\r\nTZOFFSETFROM:+" +
               hours + minutes + "\r\nTZOFFSETTO:+" + summer + minutes +
               "\r\nRRULE:FREQ=YEARLY;BYDAY=" + QByteArray::number(1 + i % 4) +
               "SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
        out += "BEGIN:VEVENT\r\nUID:zoned-" + QByteArray::number(i) +
               "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Zoned\r\nDTSTART;TZID=" + tzid +
               ":20260105T090000\r\nDURATION:PT1H\r\n" + (withRules ? "RRULE:FREQ=WEEKLY" : "SUMMARY:weekly") +
               "\r\nEND:VEVENT\r\n";
    }
    return out;
}

// Day `n` of 2019-2026 (a weekday, at a working hour), in the export's zone.
QByteArray exportTime(int n, int hour)
{
    QDate day = QDate(2019, 1, 7).addDays(n % 2900);
    while (day.dayOfWeek() > 5)
        day = day.addDays(1);
    return day.toString("yyyyMMdd").toLatin1() + "T" + QByteArray::number(hour).rightJustified(2, '0') + "0000";
}

QByteArray exportText(int events, bool withRules)
{
    static const char* const kRules[] = {
        "FREQ=WEEKLY;UNTIL=20271231T170000Z;INTERVAL=1;BYDAY=MO;WKST=SU",
        "FREQ=WEEKLY;COUNT=40;INTERVAL=2;BYDAY=TU,TH;WKST=SU",
        "FREQ=DAILY;COUNT=200;INTERVAL=1",
        "FREQ=WEEKLY;INTERVAL=1;BYDAY=MO,TU,WE,TH,FR;WKST=SU",
        "FREQ=MONTHLY;COUNT=36;BYDAY=2TU",
        "FREQ=MONTHLY;UNTIL=20301231T170000Z;BYSETPOS=-1;BYDAY=MO,TU,WE,TH,FR",
        "FREQ=WEEKLY;COUNT=100;INTERVAL=3;BYDAY=WE;WKST=SU",
        "FREQ=MONTHLY;COUNT=60;INTERVAL=1;BYMONTHDAY=15",
        "FREQ=YEARLY;BYMONTH=6;BYMONTHDAY=12",
        "FREQ=WEEKLY;UNTIL=20260630T160000Z;INTERVAL=2;BYDAY=FR;WKST=MO",
    };
    QByteArray out;
    for (int i = 0; i < events; ++i) {
        const int hour = 8 + i % 9;
        const QByteArray start = exportTime(i * 7 % 2900, hour);
        const QByteArray end = exportTime(i * 7 % 2900, hour + 1);
        out += "BEGIN:VEVENT\r\nUID:export-" + QByteArray::number(i) +
               "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Meeting " + QByteArray::number(i) +
               "\r\nDTSTART;TZID=W. Europe Standard Time:" + start + "\r\nDTEND;TZID=W. Europe Standard Time:" + end +
               "\r\n";
        // Three in ten repeat; one in three of those skips an instance.
        if (i % 10 < 3) {
            const char* rule = kRules[i / 10 % std::size(kRules)];
            out += withRules ? QByteArray("RRULE:") + rule + "\r\n" : QByteArray("SUMMARY:") + rule + "\r\n";
            if (withRules && i % 3 == 0)
                out += "EXDATE;TZID=W. Europe Standard Time:" + exportTime(i * 7 % 2900 + 14, hour) + "\r\n";
        }
        out += "END:VEVENT\r\n";
    }
    return out;
}

QByteArray fortnightlyText(int events, bool withRules)
{
    QByteArray out;
    for (int i = 0; i < events; ++i) {
        out += "BEGIN:VEVENT\r\nUID:fortnightly-" + QByteArray::number(i) +
               "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Meeting " + QByteArray::number(i) +
               "\r\nDTSTART;TZID=Europe/Berlin:" + (i % 2 ? "20100112" : "20100105") + "T090000\r\nDURATION:PT1H\r\n" +
               (withRules ? "RRULE:" : "SUMMARY:") + "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU;COUNT=1000\r\nEND:VEVENT\r\n";
    }
    return out;
}

QByteArray fileText(int kind, int events, bool withRules)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
    switch (FileKind(kind)) {
    case week53:
        out += rareRules(events, withRules, "19081231T090000Z", "FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=60");
        break;
    case leapMonday:
        out +=
            rareRules(events, withRules, "16000229T090000Z", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO;COUNT=20");
        break;
    case friday31:
        out += rareRules(events, withRules, "16000131T090000Z", "FREQ=MONTHLY;BYMONTHDAY=31;BYDAY=FR;COUNT=300");
        break;
    case yearDay:
        out += rareRules(events, withRules, "16000301T090000Z", "FREQ=YEARLY;BYYEARDAY=60;BYDAY=MO;COUNT=100");
        break;
    case zones:
        out += zonesText(events, withRules);
        break;
    case workExport:
        out += exportText(events, withRules);
        break;
    case fortnightly:
        out += fortnightlyText(events, withRules);
        break;
    }
    return out + "END:VCALENDAR\r\n";
}

// A folder holding the one file.
class Folder {
public:
    Folder(int kind, int events, bool withRules) : text_(fileText(kind, events, withRules)) { write(root()); }

    QString root() const { return dir_.path() + QStringLiteral("/calendars"); }
    // The same file in a folder of its own, so nothing parsed before is shared.
    void write(const QString& root) const
    {
        QDir().mkpath(root + QStringLiteral("/Bench"));
        QFile f(root + QStringLiteral("/Bench/bench.ics"));
        if (f.open(QIODevice::WriteOnly)) f.write(text_);
    }

private:
    QTemporaryDir dir_;
    QByteArray text_;
};

Folder& folder(const benchmark::State& state)
{
    static std::map<std::tuple<int, int, int>, std::unique_ptr<Folder>> folders;
    auto& f = folders[{int(state.range(0)), int(state.range(1)), int(state.range(2))}];
    if (!f) f = std::make_unique<Folder>(int(state.range(0)), int(state.range(2)), state.range(1) != 0);
    return *f;
}

Date dayRead(const benchmark::State& state)
{
    if (state.range(0) == fortnightly) return kMidnight.addingSeconds(5 * 86400.0); // Tuesday 2026-12-15
    return state.range(0) == zones ? kFarMidnight : kMidnight;
}

// The first read: the file parsed and the events of a day worked out.
void BM_FirstRead(benchmark::State& state)
{
    const Folder& f = folder(state);
    const Date day = dayRead(state);
    state.SetLabel(kFiles[state.range(0)]);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir other;
        const QString root = other.path() + QStringLiteral("/calendars");
        f.write(root);
        state.ResumeTiming();
        CalendarStore store(root);
        benchmark::DoNotOptimize(store.events(day, day.addingSeconds(86400)));
    }
}

// A read of the next day from the kept parse (each iteration the day after the last, over a
// year, so more days than the store keeps answers for): the expansion alone, as the agenda
// reads at midnight.
void BM_ReadOfTheNextDay(benchmark::State& state)
{
    const Folder& f = folder(state);
    const Date first = dayRead(state);
    state.SetLabel(kFiles[state.range(0)]);
    CalendarStore(f.root()).events(first, first.addingSeconds(86400));
    static int day = 0;
    for (auto _ : state) {
        CalendarStore store(f.root());
        const Date from = first.addingSeconds(86400.0 * (++day % 365));
        benchmark::DoNotOptimize(store.events(from, from.addingSeconds(86400)));
    }
}

void arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"file", "rules", "events"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    const std::pair<FileKind, int> files[] = {{week53, 2000},     {week53, 60000},    {leapMonday, 2000},
                                              {friday31, 2000},   {yearDay, 2000},    {zones, 10000},
                                              {workExport, 5000}, {fortnightly, 1000}};
    for (const auto& [kind, events] : files)
        for (int rules : {1, 0})
            b->Args({kind, rules, events});
}
BENCHMARK(BM_FirstRead)->Apply(arguments)->Iterations(5);
BENCHMARK(BM_ReadOfTheNextDay)->Apply(arguments);

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateHome home;
    ::setenv("TZ", "UTC", 1);
    QCoreApplication app(argc, argv);
    Clock::pin(kNow);
    CalendarAccess::setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::fullAccess);
    return bench::runBenchmarks(argc, argv);
}
