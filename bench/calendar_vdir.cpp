// The calendar and reminders widgets over a large vdir: 10 000 events, one file each, in four
// collections, spread over ten years; 3 000 of them repeat (daily, weekly on three weekdays,
// monthly on two days of the month, yearly). The same events without their rules are the
// yardstick. Each iteration first replaces one event file, as a sync tool does, so the folder
// is listed and that file parsed again, and the events of the day are worked out afresh.
#include "BenchSupport.h"
#include "platform/calendar/CalendarAccess.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/core/Clock.h"
#include "widgets/time/CalendarWidgets.h"
#include "widgets/time/RemindersWidgets.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace velk;

namespace {

constexpr int kEvents = 10000;
constexpr int kCollections = 4;
// Thursday 2026-12-10, 09:30 UTC.
const Date kNow = Date::fromUnix(1796895000);

QByteArray eventText(int i, bool withRules)
{
    const QDate day = QDate(2017, 1, 1).addDays((qint64(i) * 367) % 3650);
    const QByteArray date = day.toString(QStringLiteral("yyyyMMdd")).toLatin1();
    const QByteArray hour = QByteArray::number(7 + i % 12).rightJustified(2, '0');
    const bool berlin = i % 2 == 0;
    const QByteArray anchor = berlin ? ";TZID=Europe/Berlin:" : ":";
    const QByteArray utc = berlin ? "" : "Z";
    QByteArray rule;
    if (withRules && i % 10 < 3) {
        switch (i % 4) {
        case 0:
            rule = "RRULE:FREQ=DAILY\r\n";
            break;
        case 1:
            rule = "RRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR\r\n";
            break;
        case 2:
            rule = "RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15\r\n";
            break;
        default:
            rule = "RRULE:FREQ=YEARLY\r\n";
            break;
        }
    }
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Bench//EN\r\nBEGIN:VEVENT\r\nUID:event-" +
           QByteArray::number(i) + "\r\nDTSTAMP:20161201T120000Z\r\nSUMMARY:Event " + QByteArray::number(i) +
           "\r\nLOCATION:Room " + QByteArray::number(i % 40) + "\r\nDTSTART" + anchor + date + "T" + hour + "0000" +
           utc + "\r\nDTEND" + anchor + date + "T" + hour + "4500" + utc + "\r\n" + rule +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A home of its own for each set of events: the providers read the calendar folder of the
// current $XDG_DATA_HOME.
class Vdir {
public:
    explicit Vdir(bool withRules) : withRules_(withRules)
    {
        use();
        const QString root = CalendarStore::defaultRoot();
        for (int i = 0; i < kEvents; ++i) {
            const QString folder = root + QStringLiteral("/collection-%1").arg(i % kCollections);
            if (i < kCollections) QDir().mkpath(folder);
            QFile f(folder + QStringLiteral("/event-%1.ics").arg(i));
            if (f.open(QIODevice::WriteOnly)) f.write(eventText(i, withRules));
        }
        CalendarAccess::setStatus(CalendarEntityType::reminder, CalendarAuthorizationStatus::fullAccess);
        CalendarAccess::setStatus(CalendarEntityType::event, CalendarAuthorizationStatus::fullAccess);
    }

    void use() const
    {
        ::setenv("XDG_DATA_HOME", home_.path().toUtf8().constData(), 1);
        ::setenv("XDG_CONFIG_HOME", home_.path().toUtf8().constData(), 1);
    }

    // Replaces one event file with a changed copy, as a sync tool does.
    void changeOneFile()
    {
        const QString path = CalendarStore::defaultRoot() + QStringLiteral("/collection-1/event-1.ics");
        QSaveFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(eventText(1 + kCollections * (++changes_ % 2), withRules_));
        f.commit();
    }

private:
    QTemporaryDir home_;
    bool withRules_;
    int changes_ = 0;
};

Vdir& vdir(bool withRules)
{
    static Vdir rules(true);
    static Vdir plain(false);
    Vdir& v = withRules ? rules : plain;
    v.use();
    return v;
}

template <class Widget>
void reload()
{
    static const timeline::WidgetDefinition widget = Widget{}.body();
    benchmark::DoNotOptimize(widget.provider().timeline({}, {}));
}

// The agenda's timeline after a change; arg 1: the events with their rules, 0: without.
void BM_AgendaTimelineAfterAChange(benchmark::State& state)
{
    Vdir& v = vdir(state.range(0) != 0);
    reload<CalendarAgendaWidget>();
    for (auto _ : state) {
        state.PauseTiming();
        v.changeOneFile();
        state.ResumeTiming();
        reload<CalendarAgendaWidget>();
    }
}
BENCHMARK(BM_AgendaTimelineAfterAChange)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The timelines of all eight reminders and calendar widgets after a change, as one reload
// wave asks for them.
void BM_ReloadWaveAfterAChange(benchmark::State& state)
{
    Vdir& v = vdir(state.range(0) != 0);
    auto wave = [] {
        reload<RemindersChecklistWidget>();
        reload<RemindersNextUpWidget>();
        reload<RemindersSingleWidget>();
        reload<RemindersTodayWidget>();
        reload<CalendarBigDateWidget>();
        reload<CalendarMonthGridWidget>();
        reload<CalendarDayEventsWidget>();
        reload<CalendarAgendaWidget>();
    };
    wave();
    for (auto _ : state) {
        state.PauseTiming();
        v.changeOneFile();
        state.ResumeTiming();
        wave();
    }
}
BENCHMARK(BM_ReloadWaveAfterAChange)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// The events of one day, worked out afresh from the parsed files (each iteration asks for
// another of eight days, more than the store keeps answers for): the expansion alone.
void BM_EventsOfADay(benchmark::State& state)
{
    vdir(state.range(0) != 0);
    const Date midnight = kNow.addingSeconds(-34200);
    int day = 0;
    for (auto _ : state) {
        CalendarStore store;
        const Date from = midnight.addingSeconds(86400.0 * (++day % 8));
        benchmark::DoNotOptimize(store.events(from, from.addingSeconds(86400)));
    }
}
BENCHMARK(BM_EventsOfADay)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The first read of the folder: every file listed and parsed, and the day's events worked out.
void BM_FirstRead(benchmark::State& state)
{
    Vdir& v = vdir(state.range(0) != 0);
    for (auto _ : state) {
        state.PauseTiming();
        // A root of its own per read, so nothing parsed before is shared.
        QTemporaryDir other;
        const QString root = other.path() + QStringLiteral("/calendars");
        QDir().rename(CalendarStore::defaultRoot(), root);
        state.ResumeTiming();
        CalendarStore store(root);
        benchmark::DoNotOptimize(store.events(kNow.addingSeconds(-34200), kNow.addingSeconds(52200)));
        state.PauseTiming();
        QDir().rename(root, CalendarStore::defaultRoot());
        state.ResumeTiming();
    }
    (void)v;
}
BENCHMARK(BM_FirstRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    bench::PrivateHome home;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("TZ", "UTC", 1);
    QGuiApplication app(argc, argv);
    Clock::pin(kNow);
    return bench::runBenchmarks(argc, argv);
}
