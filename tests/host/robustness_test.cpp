// The host on an ordinary desktop: providers that answer nothing, too late or not at all, a
// clock set back, other writers of the placement file, a folder it cannot write.
#include "host/DesktopHost.h"
#include "host/FreePlace.h"
#include "host/HostService.h"
#include "host/PlacementCommands.h"
#include "host/WakeSchedule.h"
#include "host/WidgetHost.h"
#include "host/WidgetTimeline.h"
#include "host/WidgetWindow.h"
#include "host/Worker.h"

#include "platform/core/Clock.h"
#include "platform/core/HttpLoader.h"
#include "platform/timeline/WidgetCenter.h"
#include "support/FixtureServer.h"
#include "support/WaitLimit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <variant>

using namespace velk;
using namespace velk::host;
using namespace velk::timeline;

namespace {

enum class Plain { plain };
VELK_APP_ENUM(Plain, "Surface", {Plain::plain, "plain", "Plain"})

struct Tick {
    qint64 n = 0;
    VELK_FIELDS(Tick, n)
};

// `mode` picks how the provider behaves: "ok" (one entry now, reload at end), "empty" (no
// entries, reload at end), "past" (one entry, a reload date two days ago), "soon" and "minute"
// (one entry now and the next 0.4 s or a minute later, reload at end), "hour" (an entry a minute
// for an hour, reload at end), "count" (one entry numbered by the calls so far), "block" (waits
// for g_unblock first), "web" (asks g_webUrl first).
struct ModeConfig {
    static constexpr const char* typeName = "ModeConfig";
    static constexpr const char* title = "Mode";
    Plain surface = Plain::plain;
    QString mode = "ok";
    static auto parameters()
    {
        return std::make_tuple(intents::parameter("surface", "Surface", &ModeConfig::surface),
                               intents::parameter("mode", "Mode", &ModeConfig::mode));
    }
};

using TickEntry = Entry<Tick, Plain>;
QSemaphore g_unblock;
QUrl g_webUrl;
std::atomic<int> g_calls = 0;
std::atomic<int> g_onTheWeb = 0; // providers waiting for g_webUrl

struct ModeProvider {
    TickEntry placeholder(const TimelineContext&) const { return {Clock::now(), {0}, Plain::plain}; }
    TickEntry snapshot(const ModeConfig&, const TimelineContext&) const { return {Clock::now(), {0}, Plain::plain}; }
    Timeline<TickEntry> timeline(const ModeConfig& c, const TimelineContext&) const
    {
        const Date now = Clock::now();
        if (c.mode == "empty") return {{}, ReloadPolicy::atEnd()};
        if (c.mode == "past") return {{{now, {1}, Plain::plain}}, ReloadPolicy::after(now.addingSeconds(-2 * 86400))};
        if (c.mode == "soon" || c.mode == "minute")
            return {{{now, {1}, Plain::plain}, {now.addingSeconds(c.mode == "soon" ? 0.4 : 60), {2}, Plain::plain}},
                    ReloadPolicy::atEnd()};
        if (c.mode == "hour") {
            Timeline<TickEntry> t{{}, ReloadPolicy::atEnd()};
            for (int i = 0; i < 60; ++i)
                t.entries.push_back({now.addingSeconds(60.0 * i), {i + 1}, Plain::plain});
            return t;
        }
        if (c.mode == "count") return {{{now, {++g_calls}, Plain::plain}}, ReloadPolicy::atEnd()};
        if (c.mode == "block") g_unblock.tryAcquire(1, test::kWaitLimitMs);
        if (c.mode == "web") {
            ++g_onTheWeb;
            HttpLoader::get(g_webUrl);
            --g_onTheWeb;
        }
        return {{{now, {1}, Plain::plain}}, ReloadPolicy::atEnd()};
    }
};

WidgetDefinition modeWidget()
{
    return AppIntentConfiguration<ModeConfig>("velk.test.mode", ModeProvider{},
                                              [](const TickEntry& e) { return view::Text(QString::number(e.data.n)); })
        .configurationDisplayName("Mode");
}

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// The tiles on the desktop: this program's widget windows that are shown.
long tilesShown()
{
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::count_if(windows.begin(), windows.end(),
                         [](QWindow* w) { return qobject_cast<WidgetWindow*>(w) && w->isVisible(); });
}

} // namespace

TEST(HostTimersTest, NoEndlessAskingAndAClockSetBackAsksAtOnce)
{
    const Date t0(800000000);
    ClockPin pin(t0);
    WorkerPool pool;

    // An empty timeline has no end to reload at: it is asked again later, not never and not
    // at once.
    WidgetTimeline empty(modeWidget(), {{"mode", "empty"}}, designSize(WidgetFamily::small), &pool);
    empty.reevaluate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return empty.hasTimeline() && !empty.isRunning(); }, test::kWaitLimitMs));
    EXPECT_EQ(empty.requestCount(), 1);
    ASSERT_TRUE(empty.nextWake());
    EXPECT_GT(*empty.nextWake(), t0.addingSeconds(60));

    // A reload date in the past is honoured once, then slowed down.
    WidgetTimeline past(modeWidget(), {{"mode", "past"}}, designSize(WidgetFamily::small), &pool);
    past.reevaluate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return past.hasTimeline() && !past.isRunning(); }, test::kWaitLimitMs));
    EXPECT_EQ(past.requestCount(), 1);
    ASSERT_TRUE(past.nextWake());
    EXPECT_GT(*past.nextWake(), t0);
    EXPECT_LE(*past.nextWake(), t0.addingSeconds(5));

    // The clock is set back a day: the due reload is made now, not a day later.
    Clock::pin(t0.addingSeconds(-86400));
    past.reevaluate();
    EXPECT_EQ(past.requestCount(), 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !past.isRunning(); }, test::kWaitLimitMs));
}

// After the wall clock is set back, every entry lies ahead and so does the reload date; set
// forward past the end, the reload is due. Either way the timeline is asked again at once and
// the entry for the new time is shown.
TEST(HostTimersTest, AClockSetBackOrPastTheTimelineAsksAgainForNow)
{
    struct Case {
        const char* name;
        double jumpSeconds;
        bool asksAgain;
    };
    for (const Case& c :
         {Case{"set back three hours", -3 * 3600, true}, Case{"set back a day", -86400, true},
          Case{"set forward past the timeline", 2 * 3600, true}, Case{"ten minutes on, within it", 600, false}}) {
        SCOPED_TRACE(c.name);
        const Date t0(800000040);
        ClockPin pin(t0);
        WorkerPool pool;
        WidgetTimeline hour(modeWidget(), {{"mode", "hour"}}, designSize(WidgetFamily::small), &pool);
        hour.reevaluate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hour.hasTimeline() && !hour.isRunning(); }, test::kWaitLimitMs));
        ASSERT_EQ(hour.requestCount(), 1);

        const Date now = t0.addingSeconds(c.jumpSeconds);
        Clock::pin(now);
        hour.reevaluate();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !hour.isRunning(); }, test::kWaitLimitMs));
        EXPECT_EQ(hour.requestCount(), c.asksAgain ? 2 : 1);
        // The entry for now, and a wake within the minute.
        EXPECT_LE(hour.entry().date(), now);
        EXPECT_GT(hour.entry().date(), now.addingSeconds(-60));
        ASSERT_TRUE(hour.nextWake());
        EXPECT_GT(*hour.nextWake(), now);
        EXPECT_LE(*hour.nextWake(), now.addingSeconds(60));
    }
}

// The widgets share one timer, timed to the millisecond: an entry 0.4 s away is woken for at its
// moment; entries on the minute at the minute; a reload date is put off to the next whole
// minute, where the host wakes anyway, but a provider slowed down is not.
TEST(HostTimersTest, WidgetsShareOneTimerAndReloadsWaitForTheMinute)
{
    const Date minute0(800000040); // a whole minute of the epoch
    const Date t0 = minute0.addingSeconds(10);
    ClockPin pin(t0);
    WorkerPool pool;
    auto ready = [](WidgetTimeline& t) {
        t.reevaluate();
        return QTest::qWaitFor([&] { return t.hasTimeline() && !t.isRunning(); }, test::kWaitLimitMs);
    };
    {
        WidgetTimeline soon(modeWidget(), {{"mode", "soon"}}, designSize(WidgetFamily::small), &pool);
        ASSERT_TRUE(ready(soon));
        EXPECT_EQ(soon.nextWake(), t0.addingSeconds(0.4));
        EXPECT_EQ(WakeSchedule::shared()->armedFor(), t0.addingSeconds(0.4));
    }
    EXPECT_FALSE(WakeSchedule::shared()->armedFor());

    Clock::pin(minute0.addingSeconds(60));
    const Date minute2 = minute0.addingSeconds(120);
    WidgetTimeline clock(modeWidget(), {{"mode", "minute"}}, designSize(WidgetFamily::small), &pool);
    ASSERT_TRUE(ready(clock));
    EXPECT_EQ(clock.nextWake(), minute2);

    Clock::pin(minute0.addingSeconds(110));
    WidgetTimeline empty(modeWidget(), {{"mode", "empty"}}, designSize(WidgetFamily::small), &pool);
    ASSERT_TRUE(ready(empty)); // asked again 15 minutes on, at the minute after
    EXPECT_EQ(empty.nextWake(), WakeSchedule::nextWholeMinute(minute0.addingSeconds(110 + 900)));
    EXPECT_EQ(empty.nextWake(), minute0.addingSeconds(1020));
    WidgetTimeline past(modeWidget(), {{"mode", "past"}}, designSize(WidgetFamily::small), &pool);
    ASSERT_TRUE(ready(past));
    EXPECT_EQ(past.nextWake(), minute0.addingSeconds(115));
    EXPECT_EQ(WakeSchedule::shared()->armedFor(), minute0.addingSeconds(115));
    EXPECT_EQ(WakeSchedule::shared()->pending(), 3);
    EXPECT_EQ(WakeSchedule::nextWholeMinute(minute2), minute2);
}

// The schedule wakes everything due at the moment it was set for in one pass, even when the
// wall clock lags the timer by a few milliseconds, and wakes nothing else.
TEST(HostTimersTest, OneWakeServesEveryoneDueAtItsMoment)
{
    const Date t0(800000000);
    ClockPin pin(t0);
    WakeSchedule schedule;
    QObject a, b, c;
    std::vector<std::pair<char, Date>> woken;
    schedule.set(&a, t0.addingSeconds(0.05), [&](Date at) { woken.emplace_back('a', at); });
    schedule.set(&b, t0.addingSeconds(0.05), [&](Date at) { woken.emplace_back('b', at); });
    schedule.set(&c, t0.addingSeconds(3600), [&](Date at) { woken.emplace_back('c', at); });
    schedule.set(&c, t0.addingSeconds(7200), [&](Date at) { woken.emplace_back('c', at); }); // replaces
    EXPECT_EQ(schedule.pending(), 3);
    EXPECT_EQ(schedule.armedFor(), t0.addingSeconds(0.05));
    // The pinned clock stands still: the timer ends 50 ms later by its own clock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return woken.size() == 2; }, test::kWaitLimitMs));
    std::sort(woken.begin(), woken.end());
    EXPECT_EQ(woken[0], std::make_pair('a', t0.addingSeconds(0.05)));
    EXPECT_EQ(woken[1], std::make_pair('b', t0.addingSeconds(0.05)));
    EXPECT_EQ(schedule.armedFor(), t0.addingSeconds(7200));
    schedule.clear(&c);
    EXPECT_FALSE(schedule.armedFor());
    // Set again for sooner: the new wake is called at the new moment, the old one never.
    schedule.set(&a, t0.addingSeconds(3600), [&](Date at) { woken.emplace_back('x', at); });
    schedule.set(&a, t0.addingSeconds(0.05), [&](Date at) { woken.emplace_back('a', at); });
    EXPECT_EQ(schedule.armedFor(), t0.addingSeconds(0.05));
    ASSERT_TRUE(QTest::qWaitFor([&] { return woken.size() == 3; }, test::kWaitLimitMs));
    EXPECT_EQ(woken[2], std::make_pair('a', t0.addingSeconds(0.05)));
    EXPECT_EQ(schedule.pending(), 0);
    EXPECT_FALSE(schedule.armedFor());
}

// A timer that counts for a minute from its entry; the placeholder shows none.
WidgetDefinition timerWidget()
{
    return AppIntentConfiguration<ModeConfig>("velk.test.timer", ModeProvider{},
                                              [](const TickEntry& e) {
                                                  return e.data.n > 0
                                                             ? view::TimerText(e.date, e.date.addingSeconds(60))
                                                             : view::Text("idle");
                                              })
        .configurationDisplayName("Timer");
}

TEST(HostTimersTest, OnlyAWidgetWithARunningTimerRepaintsEverySecond)
{
    const Date t0(800000000);
    ClockPin pin(t0);
    WorkerPool pool;
    WidgetTimeline timeline(timerWidget(), {}, designSize(WidgetFamily::small), &pool);
    WidgetWindow window(Placement{"T", "velk.test.timer", QPoint(0, 0), 1, {}}, &timeline);
    EXPECT_FALSE(window.updatesEverySecond());
    window.show();
    timeline.reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return timeline.hasTimeline() && window.paintCount() > 0; }, test::kWaitLimitMs));
    // What is still to draw, drawn now: a window lays its entry out at its first paint.
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&window, &request);
    EXPECT_TRUE(window.updatesEverySecond());
    // The tick after its end draws the final value and stops ticking.
    Clock::pin(t0.addingSeconds(61));
    window.rerender();
    EXPECT_FALSE(window.updatesEverySecond());
}

TEST(HostTimersTest, AProviderThatBlocksDoesNotHoldUpTheOthers)
{
    WorkerPool pool;
    pool.setMaxThreadCount(1);
    WidgetTimeline stuck(modeWidget(), {{"mode", "block"}}, designSize(WidgetFamily::small), &pool);
    WidgetTimeline other(modeWidget(), {{"mode", "ok"}}, designSize(WidgetFamily::small), &pool);
    stuck.setSlowAfterMs(50);
    stuck.reload();
    other.reload();
    EXPECT_TRUE(QTest::qWaitFor([&] { return other.hasTimeline(); }, test::kWaitLimitMs));
    EXPECT_TRUE(stuck.isRunning());
    g_unblock.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return stuck.hasTimeline(); }, test::kWaitLimitMs));
    // The pool is whole again once the slow one is done.
    EXPECT_TRUE(pool.waitForDone(test::kWaitLimitMs));
    EXPECT_EQ(pool.maxThreadCount(), 1);
}

// Nine web widgets wait on a server that takes the connection and never answers (for the
// loader's whole time-out, a minute): a local widget reloaded meanwhile is drawn anew at once.
TEST(HostTimersTest, WebWidgetsWaitingOnASilentServerDoNotHoldUpTheOthers)
{
    WidgetBundle bundle;
    ASSERT_TRUE(bundle.add(modeWidget()));
    intents::IntentRegistry registry;
    QTemporaryDir dir;
    WidgetHost host(bundle, registry, PlacementStore(dir.filePath("widgets.json")));
    // Gone before the host, so the waits it holds end (the connections close) and the host's
    // quit need not wait a minute for them.
    test::FixtureServer silent;
    test::FixtureResponse never = test::FixtureResponse::json("{}");
    never.delayMs = 600000;
    silent.route("/silent", never);
    g_webUrl = QUrl(silent.baseUrl() + "/silent");
    EXPECT_TRUE(host.start().isEmpty());
    const QString note = host.addWidget("velk.test.mode", QPoint(0, 0));
    ASSERT_FALSE(note.isEmpty()) << host.saveError().toStdString();
    host.setConfiguration(note, {{"mode", "count"}});
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return host.timeline(note)->hasTimeline() && !host.timeline(note)->isRunning() &&
                   host.tile(note)->paintCount() > 0;
        },
        test::kWaitLimitMs));
    for (int i = 0; i < 9; ++i) {
        const QString web = host.addWidget("velk.test.mode", QPoint(200 + 10 * i, 0));
        host.setConfiguration(web, {{"mode", "web"}});
    }
    // All nine wait; the loader's connections to one server (six) have reached it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return g_onTheWeb == 9 && silent.requestCount() >= 6; }, test::kWaitLimitMs));

    const int asked = host.timeline(note)->requestCount();
    const int painted = host.tile(note)->paintCount();
    host.reloadTimelines("velk.test.mode"); // every widget of the kind, the nine waiting too
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return host.timeline(note)->requestCount() > asked && !host.timeline(note)->isRunning() &&
                   host.tile(note)->paintCount() > painted;
        },
        test::kWaitLimitMs));
}

// The pool's threads are made once and kept: work handed over long after the last does not
// make a thread anew, and a result comes back only while the object it was asked for lives.
TEST(HostWorkerTest, ThreadsAreKeptAndAResultForAGoneObjectIsDropped)
{
    WorkerPool pool;
    std::set<QThread*> threads;
    QMutex mutex;
    int delivered = 0;
    auto context = std::make_unique<QObject>();
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 8; ++i)
            pool.run(
                context.get(),
                [&threads, &mutex, i] {
                    QMutexLocker lock(&mutex);
                    threads.insert(QThread::currentThread());
                    return i;
                },
                [&](const WorkResult<int>& r) {
                    EXPECT_TRUE(r.value);
                    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
                    ++delivered;
                });
        ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 8 * (round + 1); }, test::kWaitLimitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return pool.activeThreadCount() == 0; },
                                    test::kWaitLimitMs)); // waitForDone would end the threads
    }
    EXPECT_LE(threads.size(), size_t(WorkerPool::kThreads));
    EXPECT_EQ(pool.expiryTimeout(), -1);

    // Thrown, and asked for by an object destroyed before the answer is taken in.
    QSemaphore started, release;
    bool thrownSeen = false;
    pool.run(
        context.get(), []() -> int { throw std::runtime_error("no data"); },
        [&](const WorkResult<int>& r) { thrownSeen = !r.value && r.error == "no data"; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return thrownSeen; }, test::kWaitLimitMs));
    pool.run(
        context.get(),
        [&] {
            started.release();
            release.acquire();
            return 1;
        },
        [&](const WorkResult<int>&) { ++delivered; });
    started.acquire();
    context.reset();
    release.release();
    ASSERT_TRUE(pool.waitForDone(test::kWaitLimitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 24);
}

// Threads made while others wait on the network end once the waits are over: at every start
// the web widgets' requests wait a moment each, and the threads made meanwhile used to stay for
// the host's life. One thread is left, and it stays.
TEST(HostWorkerTest, ThreadsMadeDuringNetworkWaitsEndWithThem)
{
    test::FixtureServer slow;
    test::FixtureResponse late = test::FixtureResponse::json("{}");
    late.delayMs = 300;
    slow.route("/late", late);
    const QUrl url(slow.baseUrl() + "/late");
    WorkerPool pool;
    QMutex mutex;
    std::set<QThread*> seenThreads; // every pool thread that ran work
    std::set<QThread*> living;      // those not ended since
    QObject context;
    // Called on a pool thread while it runs (an ended thread may be started again).
    auto seen = [&] {
        QThread* thread = QThread::currentThread();
        QMutexLocker lock(&mutex);
        living.insert(thread);
        if (seenThreads.insert(thread).second)
            QObject::connect(
                thread, &QThread::finished, &context,
                [&, thread] {
                    QMutexLocker lock(&mutex);
                    living.erase(thread);
                },
                Qt::DirectConnection);
    };
    auto count = [&](const std::set<QThread*>& threads) {
        QMutexLocker lock(&mutex);
        return threads.size();
    };
    int delivered = 0;
    for (int i = 0; i < 12; ++i)
        pool.run(
            &context,
            [&, i] {
                seen();
                if (i % 3 == 0) return HttpLoader::get(url).failure == HttpResult::Failure::none;
                QThread::msleep(20); // a local read
                return true;
            },
            [&](const WorkResult<bool>& r) {
                EXPECT_TRUE(r.value && *r.value);
                ++delivered;
            });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 12; }, test::kWaitLimitMs));
    ASSERT_GT(count(seenThreads), 1u) << "no thread was made for the waits";
    EXPECT_TRUE(QTest::qWaitFor([&] { return count(living) <= 1; }, test::kWaitLimitMs)) << count(living);

    // Local work afterwards: one thread, which is kept.
    for (int i = 0; i < 8; ++i)
        pool.run(
            &context, [&] { seen(); }, [&](const WorkResult<std::monostate>&) { ++delivered; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered == 20; }, test::kWaitLimitMs));
    EXPECT_EQ(pool.expiryTimeout(), -1);
    EXPECT_EQ(count(living), 1u);
}

class HostFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(bundle.add(modeWidget())); }

public:
    QTemporaryDir dir;
    WidgetBundle bundle;
    intents::IntentRegistry registry;
};

TEST_F(HostFileTest, ChangesOtherWritersMakeWhileTheHostRunsAreKept)
{
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    WidgetHost host(bundle, registry, store);
    EXPECT_TRUE(host.start().isEmpty());
    const QString mine = host.addWidget("velk.test.mode", QPoint(10, 10));

    // `velk-widgets add` with no bus to reach the host: it edits the file.
    auto addOffline = [&] {
        QString o, e;
        QTextStream out(&o), err(&e);
        HostCommand add;
        add.verb = Verb::add;
        add.target = "velk.test.mode";
        EXPECT_EQ(runPlacementCommand(add, bundle, store, out, err, false), 0) << e.toStdString();
        return o.trimmed();
    };
    const QString second = addOffline();
    host.syncFromDisk();
    EXPECT_NE(host.tile(second), nullptr);

    // Another one lands just before the host writes a move of its own: both stay.
    const QString third = addOffline();
    host.moveWidget(mine, QPoint(300, 200));
    const auto onDisk = store.load().placements;
    ASSERT_EQ(onDisk.size(), 3u);
    EXPECT_EQ(onDisk[0].position, QPoint(300, 200));
    EXPECT_EQ(onDisk[2].id, third);
    EXPECT_NE(host.tile(third), nullptr);
    EXPECT_EQ(host.placements(), onDisk);

    // Removed elsewhere: its window goes.
    QString o, e;
    QTextStream out(&o), err(&e);
    HostCommand remove;
    remove.verb = Verb::remove;
    remove.target = second;
    ASSERT_EQ(runPlacementCommand(remove, bundle, store, out, err, false), 0);
    host.syncFromDisk();
    EXPECT_EQ(host.tile(second), nullptr);
    EXPECT_EQ(host.placements().size(), 2u);
}

// An editor that writes the file in place (no rename the folder would see).
TEST_F(HostFileTest, AnInPlaceEditOfThePlacementFileIsSeen)
{
    // Written before the host starts, with the screen it will see, so the folder sees no
    // change once it runs.
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    const QString mine = "MINE";
    std::vector<Placement> edited = {{mine, "velk.test.mode", QPoint(10, 10), 1, {}}};
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(store.save(edited, nullptr, screen ? std::optional(screen->availableGeometry()) : std::nullopt));
    WidgetHost host(bundle, registry, store);
    EXPECT_TRUE(host.start().isEmpty());
    ASSERT_NE(host.tile(mine), nullptr);
    edited = store.load().placements;
    edited.push_back({"EDITED", "velk.test.mode", QPoint(400, 10), 1, {}});
    QFile f(store.path());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    f.write(serializePlacements(edited));
    f.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.tile("EDITED") != nullptr; }, test::kWaitLimitMs));
    EXPECT_NE(host.tile(mine), nullptr);
}

TEST_F(HostFileTest, MembersANewerVersionWroteSurviveTheHostsWrites)
{
    const QString path = dir.filePath("widgets.json");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"version": 3, "grid": {"snap": 8},
                "widgets": [{"id": "A", "kind": "velk.test.mode", "x": 1, "y": 2, "locked": true, "stack": ["B"]}]})");
    f.close();
    WidgetHost host(bundle, registry, PlacementStore(path));
    EXPECT_TRUE(host.start().isEmpty());
    host.moveWidget("A", QPoint(40, 50));
    const QJsonObject file = readJson(path);
    EXPECT_EQ(file["version"].toInt(), 3);
    EXPECT_EQ(file["grid"].toObject()["snap"].toInt(), 8);
    const QJsonObject widget = file["widgets"].toArray().at(0).toObject();
    EXPECT_EQ(widget["x"].toInt(), 40);
    EXPECT_TRUE(widget["locked"].toBool());
    EXPECT_EQ(widget["stack"].toArray().at(0).toString(), "B");
}

// What the placement file does not hold, the desktop does not show: the next start would not.
TEST_F(HostFileTest, AChangeThatCannotBeSavedIsUndoneAndSaysWhy)
{
    enum class Fault { lockHeld, diskFull };
    struct Case {
        const char* name;
        Fault fault;
        const char* why;
    };
    for (const Case& c : {Case{"another writer holds the lock", Fault::lockHeld, "another writer holds"},
                          Case{"the disk is full", Fault::diskFull, "widgets.json: File too large"}}) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const PlacementStore store(home.filePath("velk/widgets.json"));
        WidgetHost host(bundle, registry, store);
        EXPECT_TRUE(host.start().isEmpty());
        const QString kept = host.addWidget("velk.test.mode", QPoint(10, 10));
        ASSERT_FALSE(kept.isEmpty());
        // Two, so that even the file without one of them is larger than a full disk takes.
        ASSERT_FALSE(host.addWidget("velk.test.mode", QPoint(10, 300)).isEmpty());
        QFile file(store.path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QStringList refused;
        QObject::connect(&host, &WidgetHost::changeRefused, &host, [&](const QString& why) { refused << why; });

        std::unique_ptr<QLockFile> held;
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        if (c.fault == Fault::lockHeld) {
            held = store.lock(0);
            ASSERT_TRUE(held);
        } else {
            // No file may grow past a few bytes (a lock file's), and writing past that fails
            // as on a full disk instead of killing the test.
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit small{200, limit.rlim_max};
            ::setrlimit(RLIMIT_FSIZE, &small);
        }

        QString error;
        EXPECT_TRUE(host.addWidget("velk.test.mode", QPoint(300, 10), &error).isEmpty());
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        EXPECT_EQ(tilesShown(), 2);
        EXPECT_FALSE(host.removeWidget(kept, &error));
        EXPECT_TRUE(error.contains(c.why)) << error.toStdString();
        EXPECT_NE(host.tile(kept), nullptr);
        host.moveWidget(kept, QPoint(500, 400));
        EXPECT_EQ(host.placement(kept)->position, QPoint(10, 10));
        EXPECT_EQ(qobject_cast<QWindow*>(host.tile(kept)->tileObject())->position(), QPoint(10, 10));
        EXPECT_EQ(refused.size(), 3);

        held.reset();
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, SIG_DFL);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        EXPECT_EQ(store.load().placements, host.placements());
    }
}

// A host that could not take the placements' hold (its file cannot be made on a full disk)
// shows what the file holds and never writes it, not even the screen a host remembers there:
// every change is refused with the reason, and undone.
TEST_F(HostFileTest, AHostWithoutTheHoldShowsTheWidgetsAndNeverWritesTheFile)
{
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    ASSERT_TRUE(store.save({{"A", "velk.test.mode", QPoint(10, 10), 1, {{"mode", "count"}}},
                            {"B", "velk.test.mode", QPoint(200, 10), 1, {{"mode", "count"}}}}));
    QFile file(store.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    const QString why = "cannot make " + store.path() + ".host: No space left on device";
    WidgetHost host(bundle, registry, store);
    host.keepFileAsIs(why);
    EXPECT_TRUE(host.start().isEmpty());
    EXPECT_EQ(tilesShown(), 2);

    QString error;
    EXPECT_TRUE(host.addWidget("velk.test.mode", QPoint(300, 300), &error).isEmpty());
    EXPECT_EQ(error, why + "; nothing was written");
    EXPECT_FALSE(host.removeWidget("A", &error));
    EXPECT_EQ(error, why + "; nothing was written");
    host.moveWidget("B", QPoint(500, 400));
    EXPECT_EQ(host.placement("B")->position, QPoint(200, 10));
    EXPECT_EQ(tilesShown(), 2);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    EXPECT_EQ(QDir(dir.filePath("velk")).entryList(QDir::Files | QDir::Hidden), QStringList{"widgets.json"});
}

// Over the bus: the caller gets an error and `velk-widgets add` fails with the reason.
TEST_F(HostFileTest, APlacementThatCannotBeSavedIsAnErrorOverTheBus)
{
    // procfs refuses new files even to root.
    const PlacementStore store("/proc/velk-test/widgets.json");
    WidgetHost host(bundle, registry, store);
    EXPECT_TRUE(host.start().isEmpty());
    auto* service = new HostService(&host);
    QString error;
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "host-side");
    ASSERT_TRUE(service->registerOn(bus, &error)) << error.toStdString();

    // The command blocks on its call while this thread serves it.
    QString o, e;
    std::atomic<int> status = -1;
    std::thread command([&] {
        QTextStream out(&o), err(&e);
        HostCommand add;
        add.verb = Verb::add;
        add.target = "velk.test.mode";
        status = runPlacementCommand(add, bundle, store, out, err, true);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return status != -1; }, test::kWaitLimitMs));
    command.join();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(o.isEmpty()) << o.toStdString();
    EXPECT_TRUE(e.startsWith("velk-widgets: cannot write /proc/velk-test/widgets.json")) << e.toStdString();
    EXPECT_TRUE(e.trimmed().endsWith("nothing was changed")) << e.toStdString();
    EXPECT_EQ(tilesShown(), 0);

    // And the offline command says so too.
    QTextStream out(&o), err(&e);
    e.clear();
    HostCommand add;
    add.verb = Verb::add;
    add.target = "velk.test.mode";
    EXPECT_EQ(runPlacementCommand(add, bundle, store, out, err, false), 1);
    EXPECT_EQ(e.count('\n'), 1) << e.toStdString();
    bus.unregisterService(timeline::WidgetCenter::kService);
    QDBusConnection::disconnectFromBus("host-side");
}

// Added while no host had seen a screen: not placed on an assumed one, where they might lie off
// this screen, but by the host that starts next, on its own.
TEST_F(HostFileTest, WidgetsAddedBeforeAnyScreenWasSeenArePlacedOnTheHostsScreen)
{
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    for (int i = 0; i < 6; ++i) {
        QString o, e;
        QTextStream out(&o), err(&e);
        HostCommand add;
        add.verb = Verb::add;
        add.target = "velk.test.mode";
        ASSERT_EQ(runPlacementCommand(add, bundle, store, out, err, false), 0) << e.toStdString();
    }
    const QJsonArray written = readJson(store.path())["widgets"].toArray();
    ASSERT_EQ(written.size(), 6);
    EXPECT_FALSE(written[0].toObject().contains("x"));

    WidgetHost host(bundle, registry, store);
    EXPECT_TRUE(host.start().isEmpty());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const std::vector<QRect> rects = placedRects(host.placements(), bundle);
    ASSERT_EQ(rects.size(), 6u);
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(screen.contains(rects[i])) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(rects[i].intersects(rects[j])) << i << " and " << j;
    }
    // Written with their places and the screen, for the next add.
    EXPECT_EQ(store.load().placements, host.placements());
    EXPECT_EQ(store.load().screenArea, screen);
}

// The heap is trimmed after the start's wave of new content, not after the refreshes that
// follow it; a widget added is new content again.
TEST_F(HostFileTest, TheHeapIsTrimmedAfterNewContentNotAfterEveryRefresh)
{
    const PlacementStore store(dir.filePath("widgets.json"));
    ASSERT_TRUE(store.save({{"A", "velk.test.mode", QPoint(10, 10), 1, {{"mode", "count"}}},
                            {"B", "velk.test.mode", QPoint(200, 10), 1, {{"mode", "count"}}}},
                           nullptr, QGuiApplication::primaryScreen()->availableGeometry()));
    WidgetHost host(bundle, registry, store);
    EXPECT_TRUE(host.start().isEmpty());
    EXPECT_TRUE(host.trimArmed());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.trimArmed() && !host.trimPending(); }, test::kWaitLimitMs));
    ASSERT_TRUE(host.timeline("A")->hasTimeline() && host.timeline("B")->hasTimeline());

    const int asked = host.timeline("A")->requestCount();
    const int shown = g_calls;
    host.reloadTimelines("velk.test.mode");
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.timeline("A")->requestCount() > asked && g_calls >= shown + 2; },
                                test::kWaitLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host.timeline("A")->isRunning() && !host.timeline("B")->isRunning(); },
                                test::kWaitLimitMs));
    QCoreApplication::processEvents();
    EXPECT_FALSE(host.trimPending());
    EXPECT_FALSE(host.trimArmed());

    EXPECT_FALSE(host.addWidget("velk.test.mode", QPoint(400, 10)).isEmpty());
    EXPECT_TRUE(host.trimArmed());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.trimArmed(); }, test::kWaitLimitMs));
}

// One host draws the placements: a second one (started on a new session bus while the old one
// still runs) finds them held and says by whom; the hold goes with its holder.
TEST_F(HostFileTest, OneHostHoldsThePlacements)
{
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    auto first = store.holdAsHost(0);
    ASSERT_TRUE(first);
    QString error;
    EXPECT_FALSE(store.holdAsHost(100, &error));
    EXPECT_EQ(error, QStringLiteral("a widget host is already running (process %1 holds %2.host)")
                         .arg(QCoreApplication::applicationPid())
                         .arg(store.path()));
    // The writers' lock is another: a host holding the placements still writes them.
    EXPECT_TRUE(store.lock(0));
    first.reset();
    EXPECT_TRUE(store.holdAsHost(0));
}

// An app that saves often sends a reload per save: those that come while one waits are the same
// reload, made once, and each widget's provider is asked once for the whole burst.
TEST_F(HostFileTest, ABurstOfReloadsAsksEachProviderOnce)
{
    WidgetHost host(bundle, registry, PlacementStore(dir.filePath("widgets.json")));
    EXPECT_TRUE(host.start().isEmpty());
    const QString a = host.addWidget("velk.test.mode", QPoint(10, 10));
    const QString b = host.addWidget("velk.test.mode", QPoint(200, 10));
    auto idle = [&] {
        return QTest::qWaitFor(
            [&] {
                return host.timeline(a)->hasTimeline() && !host.timeline(a)->isRunning() &&
                       host.timeline(b)->hasTimeline() && !host.timeline(b)->isRunning();
            },
            test::kWaitLimitMs);
    };
    ASSERT_TRUE(idle());
    const int askedA = host.timeline(a)->requestCount();
    const int askedB = host.timeline(b)->requestCount();
    for (int i = 0; i < 200; ++i) {
        host.reloadTimelines("velk.test.mode");
        if (i % 20 == 0) host.reloadAllTimelines();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return host.timeline(a)->requestCount() > askedA; }, test::kWaitLimitMs));
    ASSERT_TRUE(idle());
    EXPECT_EQ(host.timeline(a)->requestCount(), askedA + 1);
    EXPECT_EQ(host.timeline(b)->requestCount(), askedB + 1);
}

TEST(DesktopHostTest, NoDisplayIsNamedBeforeQtWouldAbort)
{
    struct Case {
        QStringList vars;
        bool ok;
    };
    for (const Case& c : {Case{{}, false}, Case{{"DISPLAY=:0"}, true}, Case{{"WAYLAND_DISPLAY=wayland-0"}, true},
                          Case{{"QT_QPA_PLATFORM=offscreen"}, true}, Case{{"DISPLAY="}, false}}) {
        QProcessEnvironment env;
        for (const QString& v : c.vars)
            env.insert(v.section('=', 0, 0), v.section('=', 1));
        EXPECT_EQ(missingDisplay(env).isEmpty(), c.ok) << c.vars.join(' ').toStdString();
    }
}
