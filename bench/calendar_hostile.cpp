// One calendar file of events repeating on the Thursday of week 53, 60 times from 1908
// (`FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=60`), beside the same file with a SUMMARY in place of
// each RRULE: what the rules add to a read. Such a rule has an instance every five or six years
// and is walked from its start (its COUNT is counted from there), so each read of a day in
// 2026 looks at more than a hundred years of each event. Arguments: with the rules (1) or
// without (0), and the number of events (2 000, a 430 KB file; 60 000, past the file's budget).
#include "BenchSupport.h"
#include "platform/calendar/CalendarAccess.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"

#include <QCoreApplication>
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

QByteArray fileText(int events, bool withRules)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\n";
    for (int i = 0; i < events; ++i) {
        out += "BEGIN:VEVENT\r\nUID:weekno-" + QByteArray::number(i) +
               "\r\nDTSTAMP:20250101T000000Z\r\nSUMMARY:Week 53 " + QByteArray::number(i) +
               "\r\nDTSTART:19081231T090000Z\r\nDTEND:19081231T100000Z\r\n" +
               (withRules ? "RRULE:FREQ=YEARLY;BYWEEKNO=53;BYDAY=TH;COUNT=60\r\n"
                          : "SUMMARY:Week 53 Thursday, 60 times from 1908\r\n") +
               "END:VEVENT\r\n";
    }
    return out + "END:VCALENDAR\r\n";
}

// A folder holding the one file.
class Folder {
public:
    Folder(int events, bool withRules) : text_(fileText(events, withRules)) { write(root()); }

    QString root() const { return dir_.path() + QStringLiteral("/calendars"); }
    // The same file in a folder of its own, so nothing parsed before is shared.
    void write(const QString& root) const
    {
        QDir().mkpath(root + QStringLiteral("/Bench"));
        QFile f(root + QStringLiteral("/Bench/weekno.ics"));
        if (f.open(QIODevice::WriteOnly)) f.write(text_);
    }

private:
    QTemporaryDir dir_;
    QByteArray text_;
};

Folder& folder(const benchmark::State& state)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Folder>> folders;
    auto& f = folders[{int(state.range(0)), int(state.range(1))}];
    if (!f) f = std::make_unique<Folder>(int(state.range(1)), state.range(0) != 0);
    return *f;
}

const Date kMidnight = kNow.addingSeconds(-34200);

// The first read: the file parsed and the events of a day worked out.
void BM_FirstRead(benchmark::State& state)
{
    const Folder& f = folder(state);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir other;
        const QString root = other.path() + QStringLiteral("/calendars");
        f.write(root);
        state.ResumeTiming();
        CalendarStore store(root);
        benchmark::DoNotOptimize(store.events(kMidnight, kMidnight.addingSeconds(86400)));
    }
}

// A read of another day from the kept parse (each iteration another of eight days, more than
// the store keeps answers for): the expansion alone.
void BM_ReadOfADay(benchmark::State& state)
{
    const Folder& f = folder(state);
    // Parsed once before, and never the same day twice running, repetitions included.
    CalendarStore(f.root()).events(kMidnight, kMidnight.addingSeconds(86400));
    static int day = 0;
    for (auto _ : state) {
        CalendarStore store(f.root());
        const Date from = kMidnight.addingSeconds(86400.0 * (++day % 8));
        benchmark::DoNotOptimize(store.events(from, from.addingSeconds(86400)));
    }
}

void arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rules", "events"})->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
    for (int events : {2000, 60000})
        for (int rules : {1, 0})
            b->Args({rules, events});
}
BENCHMARK(BM_FirstRead)->Apply(arguments)->Iterations(5);
BENCHMARK(BM_ReadOfADay)->Apply(arguments);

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
