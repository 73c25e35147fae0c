/*
 * Tests that WidgetCenter's reload calls reach a widget host on the session bus. A fake host
 * exports its slots under WidgetCenter's service name and path, and it logs each reload in the
 * order it arrives. Without a host, repeated calls have to return quickly. While a
 * WidgetCenterRecorder is alive it takes the calls in place of the bus. After the recorder is
 * destroyed, calls reach the bus again.
 */
#include "platform/timeline/WidgetCenter.h"
#include "support/WaitLimit.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

using namespace velk::timeline;
using velk::test::kWaitLimitMs;

namespace {

// Stands in for the widget host on the session bus, on a connection of its own so the calls
// travel through the bus daemon as they would from another process.
class FakeHost : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.harrowcrest.velk.WidgetHost")
public:
    // Filled in arrival order, with "*" standing for a reload of all, so one list can check the
    // order across both slots.
    QStringList calls;
public Q_SLOTS:
    void ReloadTimelines(const QString& kind) { calls << kind; }
    void ReloadAllTimelines() { calls << QStringLiteral("*"); }
};

} // namespace

TEST(WidgetCenterTest, SendsReloadsToTheHostInOrder)
{
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    // The name given here is what disconnectFromBus uses to drop this connection when the test
    // ends.
    QDBusConnection hostBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-host");
    FakeHost host;
    ASSERT_TRUE(hostBus.registerObject(WidgetCenter::kPath, &host, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(hostBus.registerService(WidgetCenter::kService));

    WidgetCenter::shared().reloadTimelines("velk.water");
    WidgetCenter::shared().reloadAllTimelines();
    WidgetCenter::shared().reloadTimelines("velk.steps");
    // qWaitFor runs the event loop, which lets the host's connection deliver the calls before the
    // count is checked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host.calls.size() == 3; }, kWaitLimitMs));
    EXPECT_EQ(host.calls, QStringList({"velk.water", "*", "velk.steps"}));

    hostBus.unregisterService(WidgetCenter::kService);
    hostBus.unregisterObject(WidgetCenter::kPath);
    QDBusConnection::disconnectFromBus("fake-host");
}

TEST(WidgetCenterTest, WithoutAHostNothingHappensAndNothingWaits)
{
    if (QDBusConnection::sessionBus().isConnected()) {
        // No host may own the name here, or the reloads would reach it; without a bus the calls
        // still have to return.
        ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered(WidgetCenter::kService).value());
    }
    QElapsedTimer t;
    t.start();
    // If each of the 50 calls waited for a reply, the elapsed time would be far past the limit.
    for (int i = 0; i < 50; ++i)
        WidgetCenter::shared().reloadTimelines("velk.water");
    WidgetCenter::shared().reloadAllTimelines();
    EXPECT_LT(t.elapsed(), 2000); // a blocking call would wait out the bus's timeout
}

TEST(WidgetCenterTest, RecorderTakesTheCallsWhileItLives)
{
    {
        WidgetCenterRecorder recorder;
        WidgetCenter::shared().reloadTimelines("a");
        WidgetCenter::shared().reloadAllTimelines();
        WidgetCenter::shared().reloadTimelines("b");
        // Each Reload pairs a reload-all flag with a kind; a reload of all is recorded as true
        // with an empty kind, and kinds() leaves it out.
        EXPECT_EQ(recorder.reloads(),
                  (std::vector<WidgetCenterRecorder::Reload>{{false, "a"}, {true, {}}, {false, "b"}}));
        EXPECT_EQ(recorder.kinds(), QStringList({"a", "b"}));
        recorder.clear();
        EXPECT_TRUE(recorder.reloads().empty());
    }
}

TEST(WidgetCenterTest, OnceTheRecorderIsGoneCallsReachTheBusAgain)
{
    {
        // Made and destroyed before the bus check, so its destruction runs even when the test is
        // skipped.
        WidgetCenterRecorder recorder;
    }
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    QDBusConnection hostBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-host-2");
    FakeHost host;
    hostBus.registerObject(WidgetCenter::kPath, &host, QDBusConnection::ExportAllSlots);
    ASSERT_TRUE(hostBus.registerService(WidgetCenter::kService));
    WidgetCenter::shared().reloadTimelines("c");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !host.calls.isEmpty(); }, kWaitLimitMs));
    EXPECT_EQ(host.calls, QStringList({"c"}));
    hostBus.unregisterService(WidgetCenter::kService);
    QDBusConnection::disconnectFromBus("fake-host-2");
}

#include "widgetcenter_test.moc"
