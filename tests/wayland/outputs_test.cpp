// The outputs a connection follows: their logical geometry, with or without xdg-output, and
// outputs coming and going; the rule that gives a rectangle its output.
#include "FakeCompositor.h"
#include "support/WaitLimit.h"
#include "wayland/WaylandOutputs.h"

#include <QSignalSpy>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using velk::test::FakeCompositor;
using velk::test::WireArgs;
using namespace velk::wayland;

namespace {

struct Screen {
    QPoint at;     // wl_output.geometry's place
    QSize mode;    // pixels
    int scale;     //
    QRect logical; // xdg-output's, when offered
};

// Tells each output bound (and each xdg output asked for) the screen of its global's name.
void describe(FakeCompositor& fake, const std::map<uint32_t, Screen>& screens)
{
    auto outputs = std::make_shared<std::map<uint32_t, uint32_t>>(); // object id -> global name
    fake.onBind([&fake, screens, outputs](const FakeCompositor::Bind& b) {
        if (b.interface != "wl_output") return;
        (*outputs)[b.id] = b.name;
        const Screen& s = screens.at(b.name);
        fake.send(b.id, 0, WireArgs().i(s.at.x()).i(s.at.y()).i(300).i(200).i(0).s("velk").s("test").i(0));
        fake.send(b.id, 1, WireArgs().u(1).i(s.mode.width()).i(s.mode.height()).i(60000));
        fake.send(b.id, 3, WireArgs().i(s.scale));
        fake.send(b.id, 2);
    });
    fake.onRequest([&fake, screens, outputs](uint32_t object, uint16_t opcode, const QByteArray& args) {
        // zxdg_output_manager_v1.get_xdg_output(new id, output)
        if (object != fake.boundId("zxdg_output_manager_v1") || opcode != 1) return;
        uint32_t id = 0;
        uint32_t output = 0;
        std::memcpy(&id, args.constData(), 4);
        std::memcpy(&output, args.constData() + 4, 4);
        const Screen& s = screens.at(outputs->at(output));
        fake.send(id, 0, WireArgs().i(s.logical.x()).i(s.logical.y()));
        fake.send(id, 1, WireArgs().i(s.logical.width()).i(s.logical.height()));
        fake.send(output, 2); // version 3: wl_output.done closes the change
    });
}

std::unique_ptr<WaylandConnection> connectTo(FakeCompositor& fake)
{
    QString why;
    return WaylandConnection::adoptSocket(fake.takeClientSocket(), &why);
}

} // namespace

TEST(WaylandOutputs, TheLogicalAreaFromXdgOutputElseTheModeOverTheScale)
{
    const Screen left{{0, 0}, {2560, 1600}, 2, {0, 0, 1280, 800}};
    // Scaled by 1.5 in the compositor: only xdg-output knows its logical size.
    const Screen right{{2560, 0}, {1920, 1200}, 2, {1280, 0, 1280, 800}};
    struct Case {
        bool xdg;
        QRect left, right;
    };
    for (const Case& k :
         {Case{true, {0, 0, 1280, 800}, {1280, 0, 1280, 800}}, Case{false, {0, 0, 1280, 800}, {2560, 0, 960, 600}}}) {
        std::vector<FakeCompositor::Offer> globals = {
            {1, "wl_compositor", 4}, {5, "wl_output", 4}, {6, "wl_output", 4}};
        if (k.xdg) globals.push_back({7, "zxdg_output_manager_v1", 3});
        FakeCompositor fake(globals);
        describe(fake, {{5, left}, {6, right}});
        const auto c = connectTo(fake);
        ASSERT_TRUE(c);
        ASSERT_TRUE(c->roundtrip());
        WaylandOutputs outputs(*c);
        QSignalSpy changed(&outputs, &WaylandOutputs::outputChanged);
        ASSERT_TRUE(c->roundtrip());
        ASSERT_TRUE(c->roundtrip()); // the xdg outputs' answers
        const auto all = outputs.outputs();
        ASSERT_EQ(all.size(), 2u) << "xdg " << k.xdg;
        EXPECT_EQ(all[0]->area(), k.left) << "xdg " << k.xdg;
        EXPECT_EQ(all[1]->area(), k.right) << "xdg " << k.xdg;
        EXPECT_EQ(all[1]->scale, 2);
        EXPECT_EQ(outputs.primaryArea(), k.left);
        EXPECT_EQ(outputs.find(all[1]->output.get()), all[1]);
        EXPECT_GE(changed.count(), 2);
    }
}

TEST(WaylandOutputs, OutputsComingAndGoingAreTold)
{
    FakeCompositor fake({{1, "wl_compositor", 4}, {5, "wl_output", 2}});
    describe(fake, {{5, {{0, 0}, {1280, 800}, 1, {}}}, {8, {{1280, 0}, {1024, 768}, 1, {}}}});
    const auto c = connectTo(fake);
    ASSERT_TRUE(c);
    WaylandOutputs outputs(*c); // made before the globals are listed: it takes them as they come
    ASSERT_TRUE(c->roundtrip());
    ASSERT_TRUE(c->roundtrip());
    ASSERT_EQ(outputs.outputs().size(), 1u);
    c->watchInEventLoop();

    QSignalSpy changed(&outputs, &WaylandOutputs::outputChanged);
    QRect removedArea;
    QObject::connect(&outputs, &WaylandOutputs::outputRemoved, &outputs,
                     [&](const WaylandOutput* o) { removedArea = o->area(); });
    fake.announce({8, "wl_output", 2});
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputs.outputs().size() == 2; }, velk::test::kWaitLimitMs));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(outputs.outputFor(QRect(1500, 100, 160, 160))->area(), QRect(1280, 0, 1024, 768));

    fake.withdraw(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outputs.outputs().size() == 1; }, velk::test::kWaitLimitMs));
    EXPECT_EQ(removedArea, QRect(0, 0, 1280, 800));
    // What stood on the output that went now belongs on the one left.
    EXPECT_EQ(outputs.outputFor(QRect(100, 100, 160, 160))->area(), QRect(1280, 0, 1024, 768));
    EXPECT_EQ(outputs.primaryArea(), QRect(1280, 0, 1024, 768));
}

TEST(WaylandOutputs, ARectangleBelongsOnTheOutputHoldingItsCornerElseTheNearest)
{
    const std::vector<QRect> twoSideBySide = {{0, 0, 1280, 800}, {1280, 0, 1280, 800}};
    struct Case {
        std::vector<QRect> areas;
        QPoint corner;
        int index;
    };
    const Case cases[] = {
        {twoSideBySide, {100, 100}, 0},
        {twoSideBySide, {1279, 799}, 0},                    // the last pixel of the first
        {twoSideBySide, {1280, 0}, 1},                      // the first of the second
        {twoSideBySide, {3000, 100}, 1},                    // right of both
        {twoSideBySide, {-50, 900}, 0},                     // below and left of both
        {{{0, 0, 0, 0}, {1280, 0, 800, 600}}, {10, 10}, 1}, // an output with no area yet is skipped
        {{}, {0, 0}, -1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(WaylandOutputs::areaFor(k.areas, QRect(k.corner, QSize(160, 160))), k.index)
            << k.corner.x() << "," << k.corner.y();
}
