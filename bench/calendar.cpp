// Reading today's reminders and events from a store of 500 items in 5 collections, as the
// widgets' providers do: each read opens a fresh store. Unchanged files are answered from the
// parse the stores share; after a change the files are read and parsed again.
#include "calendar.h"
#include "platform/calendar/RecurrenceCheck.h"
#include "platform/core/Clock.h"
#include "shared/data/calendar/EventSync.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace velk;

namespace {

class Store {
public:
    Store()
    {
        ::setenv("XDG_DATA_HOME", home_.path().toUtf8().constData(), 1);
        bench::writeBenchCalendar(500);
        Clock::pin(bench::kCalendarNow);
    }

private:
    QTemporaryDir home_;
};

Store& store()
{
    static Store s;
    return s;
}

void BM_ReadReminders(benchmark::State& state)
{
    store();
    for (auto _ : state)
        benchmark::DoNotOptimize(EventSync::readReminders());
}
BENCHMARK(BM_ReadReminders)->Unit(benchmark::kMillisecond);

void BM_ReadCalendar(benchmark::State& state)
{
    store();
    for (auto _ : state)
        benchmark::DoNotOptimize(EventSync::readCalendar());
}
BENCHMARK(BM_ReadCalendar)->Unit(benchmark::kMillisecond);

// Every read finds one file replaced since the last, so the folder is parsed again each time.
void BM_ReadRemindersAfterAChange(benchmark::State& state)
{
    store();
    const QString path = CalendarStore::defaultRoot() + QStringLiteral("/collection-0/item-1.ics");
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(bench::benchTodo(0, 1 + 10 * (++n % 2)));
        f.commit();
        state.ResumeTiming();
        benchmark::DoNotOptimize(EventSync::readReminders());
    }
}
BENCHMARK(BM_ReadRemindersAfterAChange)->Unit(benchmark::kMillisecond);

// The repeat check of one rule, by the month or the weekday cycle (arg 1) or day by day (arg 0),
// over the four shapes of the vdir benchmark's rules and starts a day apart.
void BM_CheckRule(benchmark::State& state)
{
    const RecurrenceRule rules[] = {RecurrenceRule("FREQ=DAILY"), RecurrenceRule("FREQ=WEEKLY;BYDAY=MO,WE,FR"),
                                    RecurrenceRule("FREQ=MONTHLY;BYMONTHDAY=1,15"), RecurrenceRule("FREQ=YEARLY")};
    const bool closedForms = state.range(0) != 0;
    int i = 0;
    for (auto _ : state) {
        const QDate start = QDate(2017, 1, 1).addDays(++i % 3650);
        const icalrecurrencetype& rule = rules[i % 4].rule();
        benchmark::DoNotOptimize(closedForms ? checkRule(rule, start) : checkRuleDayByDay(rule, start));
    }
}
BENCHMARK(BM_CheckRule)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("TZ", "UTC", 1);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
