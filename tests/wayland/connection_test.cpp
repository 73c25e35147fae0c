// A connection of VELK's own to a compositor: round trips that end at their deadline, the
// globals and their binding, the event loop's reading, and the end when the compositor hangs up.
#include "FakeCompositor.h"
#include "support/WaitLimit.h"
#include "wayland/WaylandConnection.h"
#include "wayland/WaylandOutputs.h"

#include <QEventLoop>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <wayland-client.h>

using velk::test::FakeCompositor;
using velk::test::WireArgs;
using namespace velk::wayland;

namespace {

std::unique_ptr<WaylandConnection> connectTo(FakeCompositor& fake)
{
    QString why;
    auto c = WaylandConnection::adoptSocket(fake.takeClientSocket(), &why);
    EXPECT_TRUE(c) << why.toStdString();
    return c;
}

const std::vector<FakeCompositor::Offer> kDesktop = {
    {1, "wl_compositor", 5}, {2, "wl_shm", 1}, {3, "wl_seat", 8}, {4, "wl_compositor", 6}};

// Runs a real event loop, one that sleeps between events (QTest::qWaitFor never lets it sleep),
// until `done` holds.
bool runLoopUntil(const std::function<bool()>& done)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    check.start(10);
    QTimer::singleShot(velk::test::kWaitLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

} // namespace

TEST(WaylandConnection, ARoundTripEndsAtItsDeadlineWhenTheCompositorNeverAnswers)
{
    FakeCompositor silent({{1, "wl_compositor", 5}}, /*answers=*/false);
    const auto c = connectTo(silent);
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->roundtrip(QDeadlineTimer(200)));
    // Unanswered is not broken: the caller decides, and the connection still works.
    EXPECT_FALSE(c->broken());
    EXPECT_TRUE(c->globals().empty());
}

TEST(WaylandConnection, NothingListeningIsSaidWithTheName)
{
    QString why;
    EXPECT_FALSE(WaylandConnection::connectTo("velk-no-such-display", &why));
    EXPECT_TRUE(why.contains(QLatin1String("velk-no-such-display"))) << why.toStdString();
}

TEST(WaylandConnection, ListsTheGlobalsAndBindsAtTheLowerVersion)
{
    FakeCompositor fake(kDesktop);
    const auto c = connectTo(fake);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->roundtrip());
    ASSERT_EQ(c->globals().size(), kDesktop.size());
    EXPECT_EQ(c->globals()[2].interface, "wl_seat");
    EXPECT_TRUE(c->offers(wl_shm_interface));
    EXPECT_FALSE(c->offers(wl_output_interface));
    // The first of two offers of one interface.
    ASSERT_TRUE(c->global(wl_compositor_interface));
    EXPECT_EQ(c->global(wl_compositor_interface)->name, 1u);

    Proxy<wl_seat> seat = c->bindFirst<wl_seat>(wl_seat_interface, 5, wl_seat_destroy);
    Proxy<wl_shm> shm = c->bindFirst<wl_shm>(wl_shm_interface, 1, wl_shm_destroy);
    Proxy<wl_output> none = c->bindFirst<wl_output>(wl_output_interface, 2, wl_output_destroy);
    EXPECT_FALSE(none);
    ASSERT_TRUE(seat);
    EXPECT_EQ(wl_proxy_get_version(reinterpret_cast<wl_proxy*>(seat.get())), 5u);
    ASSERT_TRUE(c->roundtrip());
    const auto binds = fake.binds();
    ASSERT_EQ(binds.size(), 2u);
    EXPECT_EQ(binds[0].interface, "wl_seat");
    EXPECT_EQ(binds[0].name, 3u);
    EXPECT_EQ(binds[0].version, 5u); // the seat offered 8, asked for at most 5
    EXPECT_EQ(binds[1].version, 1u);
    EXPECT_NE(binds[0].id, binds[1].id);
}

TEST(WaylandConnection, AHangUpOrAProtocolErrorBreaksItOnceWithTheReason)
{
    struct Case {
        const char* what;
        bool protocolError;
        const char* said;
    };
    for (const Case& k : {Case{"hang-up", false, "closed the connection"}, Case{"error", true, "protocol error"}}) {
        FakeCompositor fake(kDesktop);
        const auto c = connectTo(fake);
        ASSERT_TRUE(c);
        QSignalSpy broke(c.get(), &WaylandConnection::broke);
        ASSERT_TRUE(c->roundtrip()) << k.what;
        if (k.protocolError) {
            // wl_display.error on the registry: code 7, then the compositor hangs up.
            fake.send(1, 0, WireArgs().u(2).u(7).s("no such thing"));
        }
        fake.hangUp();
        EXPECT_FALSE(c->roundtrip()) << k.what;
        EXPECT_TRUE(c->broken()) << k.what;
        EXPECT_TRUE(c->brokenWhy().contains(QLatin1String(k.said))) << c->brokenWhy().toStdString();
        EXPECT_NE(c->error(), 0) << k.what;
        // Once broken, everything is a no-op that says nothing more.
        EXPECT_FALSE(c->roundtrip());
        c->dispatchNow();
        c->flush();
        EXPECT_EQ(broke.count(), 1) << k.what;
    }
}

TEST(WaylandConnection, WatchedItTakesWhatComesLaterAndNoticesTheHangUp)
{
    FakeCompositor fake(kDesktop);
    const auto c = connectTo(fake);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->roundtrip());
    c->watchInEventLoop();
    QSignalSpy added(c.get(), &WaylandConnection::globalAdded);
    QSignalSpy removed(c.get(), &WaylandConnection::globalRemoved);
    QSignalSpy broke(c.get(), &WaylandConnection::broke);

    fake.announce({9, "wl_output", 3});
    ASSERT_TRUE(QTest::qWaitFor([&] { return added.count() == 1; }, velk::test::kWaitLimitMs));
    EXPECT_EQ(added.at(0).at(0).value<Global>().interface, "wl_output");
    EXPECT_TRUE(c->offers(wl_output_interface));

    fake.withdraw(2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return removed.count() == 1; }, velk::test::kWaitLimitMs));
    EXPECT_EQ(removed.at(0).at(0).value<Global>().interface, "wl_shm");
    EXPECT_FALSE(c->offers(wl_shm_interface));

    // A request made in the loop goes out before the loop sleeps: no flush, no round trip.
    Proxy<wl_seat> seat = c->bindFirst<wl_seat>(wl_seat_interface, 1, wl_seat_destroy);
    ASSERT_TRUE(runLoopUntil([&] { return fake.binds().size() == 1; }));

    fake.hangUp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return c->broken(); }, velk::test::kWaitLimitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(broke.count(), 1);
}

// A sender that reads the socket itself, to keep it from filling while it sends, drains what
// the notifier would have announced: what it read is dispatched once the loop comes back.
TEST(WaylandConnection, EventsReadOutsideTheLoopAreDispatchedWhenItComesBack)
{
    FakeCompositor fake(kDesktop);
    const auto c = connectTo(fake);
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->roundtrip());
    c->watchInEventLoop();
    QSignalSpy added(c.get(), &WaylandConnection::globalAdded);

    fake.announce({9, "wl_output", 3});
    wl_display* display = c->display();
    wl_event_queue* spare = wl_display_create_queue(display);
    pollfd p{wl_display_get_fd(display), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, velk::test::kWaitLimitMs), 1);
    ASSERT_EQ(wl_display_prepare_read_queue(display, spare), 0);
    ASSERT_GE(wl_display_read_events(display), 0);
    c->dispatchSoon();
    EXPECT_EQ(added.count(), 0);
    EXPECT_TRUE(runLoopUntil([&] { return added.count() == 1; }));
    wl_event_queue_destroy(spare);
}

TEST(WaylandProxy, EndsItsObjectOnceWhereverItIsMoved)
{
    static int ended = 0;
    ended = 0;
    int object = 0;
    const auto end = [](int*) { ++ended; };
    {
        Proxy<int> a(&object, end);
        Proxy<int> b(std::move(a));
        EXPECT_FALSE(a); // NOLINT(bugprone-use-after-move): moved from is empty
        Proxy<int> c;
        c = std::move(b);
        EXPECT_EQ(ended, 0);
        c = Proxy<int>(&object, end); // the old one ends as the new one comes
        EXPECT_EQ(ended, 1);
        Proxy<int> d(&object, end);
        EXPECT_EQ(d.release(), &object); // let go without ending
    }
    EXPECT_EQ(ended, 2);
}
