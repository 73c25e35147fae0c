#include "host/FreePlace.h"
#include "host/PlacementCommands.h"
#include "host/PlacementStore.h"
#include "host/ScreenAreas.h"
#include "host/WidgetTimeline.h"

#include "platform/core/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace velk;
using namespace velk::host;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

struct Mark {
    qint64 n = 0;
    VELK_FIELDS(Mark, n)
};
enum class Plain { plain };
VELK_APP_ENUM(Plain, "Surface", {Plain::plain, "plain", "Plain"})
using MarkEntry = timeline::Entry<Mark, Plain>;

struct PlainConfig {
    static constexpr const char* typeName = "PlacementPlainConfig";
    static constexpr const char* title = "Plain";
    Plain surface = Plain::plain;
    static auto parameters()
    {
        return std::make_tuple(intents::parameter("surface", "Surface", &PlainConfig::surface));
    }
};

struct MarkProvider {
    MarkEntry placeholder(const timeline::TimelineContext&) const { return {Clock::now(), {0}, Plain::plain}; }
    MarkEntry snapshot(const PlainConfig&, const timeline::TimelineContext&) const
    {
        return {Clock::now(), {0}, Plain::plain};
    }
    timeline::Timeline<MarkEntry> timeline(const PlainConfig&, const timeline::TimelineContext&) const
    {
        return {{}, timeline::ReloadPolicy::never()};
    }
};

// One small (160 x 160) and one medium (344 x 160) widget.
timeline::WidgetBundle sizedBundle()
{
    timeline::WidgetBundle b;
    auto view = [](const MarkEntry&) { return view::Text("m"); };
    b.add(timeline::AppIntentConfiguration<PlainConfig>("velk.test.small", MarkProvider{}, view)
              .supportedFamilies(timeline::WidgetFamily::small));
    b.add(timeline::AppIntentConfiguration<PlainConfig>("velk.test.medium", MarkProvider{}, view)
              .supportedFamilies(timeline::WidgetFamily::medium));
    return b;
}

} // namespace

TEST(PlacementStoreTest, SavesAndLoadsEveryFieldAndAMissingFileIsEmpty)
{
    QTemporaryDir dir;
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    const auto none = store.load();
    EXPECT_TRUE(none.placements.empty());
    EXPECT_TRUE(none.warning.isEmpty());

    const std::vector<Placement> placed = {
        {newPlacementId(), "velk.clock.dual", QPoint(40, -12), 1.5,
         QJsonObject{{"surface", "glass"}, {"zone", "Europe/Oslo"}}},
        {newPlacementId(), "velk.no.longer.offered", QPoint(400, 300), 2, {}},
    };
    ASSERT_TRUE(store.save(placed));
    const auto loaded = store.load();
    EXPECT_EQ(loaded.placements, placed);
    EXPECT_TRUE(loaded.warning.isEmpty());
    // Written whole: no temporary file is left beside it.
    EXPECT_EQ(QDir(dir.filePath("velk")).entryList(QDir::Files), QStringList{"widgets.json"});
}

TEST(PlacementStoreTest, ADamagedFileIsMovedAsideWithAWarningAndNeverOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("widgets.json");
    for (const QByteArray& damaged :
         {QByteArray("{\"widgets\": [{\"id\": \"A\", \"kind\": \"velk.year\"}"),
          QByteArray("{\"widgets\": [{\"kind\": \"velk.year\"}]}"),
          QByteArray("{\"widgets\": [{\"id\": \"A\", \"kind\": \"k\"}, {\"id\": \"A\", \"kind\": \"k\"}]}"),
          QByteArray("[1, 2]")}) {
        write(path, damaged);
        const PlacementStore store(path);
        const auto loaded = store.load();
        EXPECT_TRUE(loaded.placements.empty()) << damaged.toStdString();
        EXPECT_TRUE(loaded.canSave);
        ASSERT_FALSE(loaded.movedTo.isEmpty()) << damaged.toStdString();
        EXPECT_TRUE(loaded.warning.contains(loaded.movedTo));
        EXPECT_EQ(readAll(loaded.movedTo), damaged);
        EXPECT_FALSE(QFile::exists(path));
        // A second damaged file in the same second gets its own name.
        QFile::remove(loaded.movedTo);
    }
}

TEST(PlacementStoreTest, OddValuesInASoundEntryKeepTheWidget)
{
    const auto parsed =
        parsePlacements(R"({"widgets": [{"id": "A", "kind": "velk.year", "x": 10.6, "scale": 3}]})", nullptr);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ(parsed->front().position, QPoint(11, 0));
    EXPECT_EQ(parsed->front().scale, 1);
}

TEST(PlacementCommandsTest, OfflineAddListAndRemoveEditTheFile)
{
    QTemporaryDir dir;
    const PlacementStore store(dir.filePath("widgets.json"));
    timeline::WidgetBundle empty;
    QString outText, errText;
    QTextStream out(&outText), err(&errText);

    HostCommand add;
    add.verb = Verb::add;
    add.target = "velk.unknown";
    EXPECT_EQ(runPlacementCommand(add, empty, store, out, err, false), 2);
    EXPECT_FALSE(QFile::exists(store.path()));

    // One added before any host saw a screen has no place yet, and says so.
    write(store.path(), serializePlacements({{"ID-1", "velk.year", QPoint(5, 6), 1, {}},
                                             {"ID-3", "velk.year", QPoint(), 2, {}, {}, true}}));
    HostCommand placed;
    placed.verb = Verb::placed;
    EXPECT_EQ(runPlacementCommand(placed, empty, store, out, err, false), 0);
    EXPECT_EQ(outText, "ID-1\tvelk.year\t5,6\t1\nID-3\tvelk.year\tnot placed yet\t2\n");

    HostCommand remove;
    remove.verb = Verb::remove;
    remove.target = "ID-2";
    EXPECT_EQ(runPlacementCommand(remove, empty, store, out, err, false), 2);
    remove.target = "ID-1";
    EXPECT_EQ(runPlacementCommand(remove, empty, store, out, err, false), 0);
    EXPECT_EQ(store.load().placements.size(), 1u);
}

TEST(WidgetTimelineTest, ShowsTheLatestEntryWhoseDateHasCome)
{
    const Date t0(1000);
    auto entries = [&](std::vector<double> offsets) {
        std::vector<timeline::AnyEntry> out;
        for (size_t i = 0; i < offsets.size(); ++i)
            out.emplace_back(MarkEntry{t0.addingSeconds(offsets[i]), {qint64(i)}, Plain::plain});
        return out;
    };
    struct Case {
        std::vector<double> offsets;
        double now;
        int shown;
    };
    for (const Case& c :
         {Case{{}, 0, -1}, Case{{0, 60, 120}, 0, 0}, Case{{0, 60, 120}, 59.9, 0}, Case{{0, 60, 120}, 60, 1},
          Case{{0, 60, 120}, 9999, 2}, Case{{60, 120}, 0, 0}, Case{{120, 0, 60}, 61, 2}})
        EXPECT_EQ(shownEntryIndex(entries(c.offsets), t0.addingSeconds(c.now)), c.shown) << c.now;
}

TEST(FreePlaceTest, NewWidgetsFillTheScreenInRowsAndOnlyAFullOneCascades)
{
    const QSize small(160, 160), medium(344, 160);
    const QRect screen(0, 0, 800, 600);
    struct Case {
        const char* what;
        QRect area;
        std::vector<QRect> taken;
        QSize size;
        QPoint place;
    };
    const std::vector<Case> cases = {
        {"empty screen", screen, {}, small, {16, 16}},
        {"an offset screen", QRect(100, 40, 800, 600), {}, small, {116, 56}},
        {"beside the first", screen, {{{16, 16}, small}}, small, {192, 16}},
        {"row full, next row",
         screen,
         {{{16, 16}, small}, {{192, 16}, small}, {{368, 16}, small}, {{544, 16}, small}},
         medium,
         {16, 192}},
        {"a gap wide enough", screen, {{{16, 16}, small}, {{400, 16}, small}}, small, {192, 16}},
        {"a gap too narrow", screen, {{{16, 16}, small}, {{300, 16}, small}}, small, {476, 16}},
        {"moved by hand to an odd spot", screen, {{{20, 20}, small}}, small, {196, 16}},
        {"wider than the screen: the corner", QRect(0, 0, 300, 600), {}, medium, {16, 16}},
        {"full screen cascades",
         QRect(0, 0, 400, 400),
         {{{16, 16}, small}, {{192, 16}, small}, {{16, 192}, small}, {{192, 192}, small}},
         small,
         {16 + 96, 16 + 96}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freePlace(c.size, c.area, c.taken), c.place) << c.what;
}

// Two screens side by side in one root of 3000x1080: a 1920x1080 one and a 1080x1080 one.
TEST(FreePlaceTest, BarsTakeOnlyTheEdgeTheyKeepOnTheScreenTheyAreOn)
{
    const QSize root(3000, 1080);
    const QRect left(0, 0, 1920, 1080), right(1920, 0, 1080, 1080);
    auto partial = [&](const std::vector<uint32_t>& v) { return *strutFrom(v, root); };
    const Strut topBarLeft = partial({0, 0, 22, 0, 0, 0, 0, 0, 0, 0, 0, 1919});
    const Strut bottomBarRight = partial({0, 0, 0, 30, 0, 0, 0, 0, 0, 0, 1920, 2999});
    const Strut dockRight = partial({0, 48, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0});
    struct Case {
        const char* what;
        QRect screen;
        std::vector<Strut> struts;
        QRect clear;
    };
    const std::vector<Case> cases = {
        {"no bar", left, {}, left},
        {"a top bar over its screen", left, {topBarLeft}, QRect(0, 22, 1920, 1058)},
        {"a top bar over the other screen", right, {topBarLeft}, right},
        {"a bottom bar counted from the root's bottom", right, {bottomBarRight}, QRect(1920, 0, 1080, 1050)},
        {"a dock on the root's right edge", right, {dockRight}, QRect(1920, 0, 1032, 1080)},
        {"bars on both edges",
         left,
         {topBarLeft, partial({0, 0, 0, 40, 0, 0, 0, 0, 0, 0, 0, 2999})},
         QRect(0, 22, 1920, 1018)},
        {"the older form spans the whole edge", right, {*strutFrom({0, 0, 25, 0}, root)}, QRect(1920, 25, 1080, 1055)},
        {"a bar that would leave nothing", left, {partial({0, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 0, 2999})}, left},
        // Every tile would be pushed to the screen's last column, and a new one stored off it.
        {"a dock that leaves one pixel", right, {partial({0, 1079, 0, 0, 0, 0, 0, 1079, 0, 0, 0, 0})}, right},
        {"a dock that leaves less than a small widget beside a bar that is believed",
         left,
         {topBarLeft, partial({1761, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         QRect(0, 22, 1920, 1058)},
        {"a dock that leaves room for exactly one small widget",
         left,
         {partial({1760, 0, 0, 0, 0, 1079, 0, 0, 0, 0, 0, 0})},
         QRect(1760, 0, 160, 1080)},
        {"bars that each leave room but together less than a small widget",
         left,
         {partial({0, 0, 500, 0, 0, 0, 0, 0, 0, 1919, 0, 0}), partial({0, 0, 0, 500, 0, 0, 0, 0, 0, 0, 0, 1919})},
         left},
    };
    for (const Case& c : cases)
        EXPECT_EQ(areaLeftByStruts(c.screen, root, c.struts, leastClearArea()), c.clear) << c.what;
    EXPECT_FALSE(strutFrom({1, 2}, root));
}

// Struts are in the server's pixels, a screen's size in logical ones: at a scale of 2 a bar of
// 45 pixels keeps 23 logical ones, and the least a bar must leave is a small widget at that scale.
TEST(FreePlaceTest, BarsOnAScaledScreenKeepTheirDepthInLogicalPixelsRoundedUp)
{
    const QSize root(1920, 1080);
    const QRect logical(0, 0, 960, 540);
    EXPECT_EQ(logicalAreaLeft(logical, 2, root, {*strutFrom({0, 0, 45, 0}, root)}), QRect(0, 23, 960, 517));
    EXPECT_EQ(logicalAreaLeft(logical, 2, root, {*strutFrom({0, 0, 0, 760}, root)}), QRect(0, 0, 960, 160));
    EXPECT_EQ(logicalAreaLeft(logical, 2, root, {*strutFrom({0, 0, 0, 761}, root)}), logical);
}

// A dock keeps the left 300 pixels of an 1280x800 screen: tiles stored under it are shown beside
// it, their stored places kept, and a bar never piles them up. Two screens side by side, the
// second with a 40 pixel panel at its bottom, for a pushed tile that finds room on its own screen.
TEST(FreePlaceTest, TilesPushedAsideByABarNeverLandOnEachOther)
{
    const QSize small(160, 160), medium(344, 160);
    const std::vector<QRect> docked = {QRect(300, 0, 980, 800)};
    const std::vector<QRect> twoScreens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 760)};
    struct Case {
        const char* what;
        std::vector<QRect> areas;
        std::vector<QRect> stored;
        std::vector<QPoint> shown;
    };
    const std::vector<Case> cases = {
        {"one under the dock", docked, {{{16, 16}, small}}, {{300, 16}}},
        {"two side by side under the dock: the second beside the first",
         docked,
         {{{16, 16}, small}, {{192, 16}, small}},
         {{300, 16}, {476, 16}}},
        {"the one read first keeps the spot, whatever the order given",
         docked,
         {{{192, 16}, small}, {{16, 16}, small}},
         {{476, 16}, {300, 16}}},
        {"one stored where the other is pushed keeps its place",
         docked,
         {{{300, 16}, small}, {{16, 16}, small}},
         {{300, 16}, {476, 16}}},
        {"pushed onto one only partly", docked, {{{400, 100}, small}, {{16, 16}, small}}, {{400, 100}, {576, 16}}},
        {"put on each other by the user: left so",
         docked,
         {{{16, 16}, small}, {{40, 30}, small}},
         {{300, 16}, {300, 30}}},
        {"pushed down clear of each other", docked, {{{16, 16}, small}, {{16, 400}, small}}, {{300, 16}, {300, 400}}},
        {"no screen: where stored", {}, {{{16, 16}, small}, {{16, 16}, small}}, {{16, 16}, {16, 16}}},
        // Cascading it would cover others.
        {"no free room beside the dock: left where pushed",
         {QRect(300, 0, 200, 200)},
         {{{300, 16}, small}, {{16, 16}, small}},
         {{300, 16}, {300, 16}}},
        {"under the panel of the second screen, onto a tile there: room on the same screen",
         twoScreens,
         {{{1296, 450}, medium}, {{1296, 700}, small}},
         {{1296, 450}, {1296, 16}}},
        {"as low on the first screen, beside the panel: not pushed",
         twoScreens,
         {{{16, 620}, small}, {{192, 620}, small}},
         {{16, 620}, {192, 620}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shownPlaces(c.stored, c.areas), c.shown) << c.what;
}

// A new widget looks at every screen, the main one first, and cascades on the main one only
// where every screen is full.
TEST(FreePlaceTest, NewWidgetsGoToTheNextScreenWithRoomWhenTheMainOneIsFull)
{
    const QSize small(160, 160), large(344, 344);
    const QRect main(0, 0, 800, 600), beside(800, 0, 1920, 1080);
    const std::vector<QRect> twoLarge = {{{16, 16}, large}, {{376, 16}, large}};
    struct Case {
        const char* what;
        std::vector<QRect> areas;
        std::vector<QRect> taken;
        QSize size;
        QPoint place;
    };
    const std::vector<Case> cases = {
        {"a full main screen beside an empty one: on the one beside", {main, beside}, twoLarge, large, {816, 16}},
        {"the next one beside the first there",
         {main, beside},
         {twoLarge[0], twoLarge[1], {{816, 16}, large}},
         large,
         {1176, 16}},
        {"room left on the main one for a smaller one: there", {main, beside}, twoLarge, small, {16, 376}},
        {"the main one to the right of the other: still first", {beside, main}, {}, small, {816, 16}},
        {"every screen full: cascades on the main one",
         {QRect(0, 0, 400, 400), QRect(400, 0, 150, 150)},
         {{{16, 16}, small}, {{192, 16}, small}, {{16, 192}, small}, {{192, 192}, small}},
         small,
         {16 + 96, 16 + 96}},
        {"no screen known: the assumed one", {}, {}, small, {16, 16}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(freePlace(c.size, c.areas, c.taken), c.place) << c.what;
}

// A 40 pixel bar along the bottom of a 1280x800 screen, a tile above its band at 600,584: a tile
// dropped into the band is stored where it is shown, clear of the bar, and not over that tile.
TEST(FreePlaceTest, ADropIntoABarsBandIsStoredClearOfItAndOfTheTilesBesideIt)
{
    const QSize small(160, 160);
    const std::vector<QRect> docked = {QRect(0, 0, 1280, 760)};
    const std::vector<QRect> twoScreens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1280, 760)};
    const QRect column({600, 584}, small);
    struct Case {
        const char* what;
        std::vector<QRect> areas;
        std::vector<QRect> others;
        QPoint at;
        QPoint stored;
        std::vector<QRect> othersStored = {}; // where they are shown, where not given
    };
    // A bar along the top keeping 30 (a layer shell's zone, kept clear of at the bottom too): a
    // tile stored under it at 400,0 is shown in free room at 192,46.
    const std::vector<QRect> topBar = {QRect(0, 30, 1280, 740)};
    const std::vector<Case> cases = {
        {"into the band below the other's column: the first free place", docked, {column}, {600, 770}, {16, 16}},
        {"into a top bar's band above a column: free room clear of where a pushed tile is stored too",
         topBar,
         {{{16, 46}, small}, {{192, 46}, small}, {{800, 170}, small}},
         {800, 0},
         {576, 46},
         {{{16, 46}, small}, {{400, 0}, small}, {{800, 170}, small}}},
        {"partly on the other: kept above the bar, on it, as the user put it there",
         docked,
         {column},
         {620, 700},
         {620, 600}},
        {"into the band beside it: kept above the bar", docked, {column}, {100, 770}, {100, 600}},
        {"inside the screen, on the other: where dropped", docked, {column}, {650, 500}, {650, 500}},
        {"no room anywhere: kept above the bar", {QRect(0, 0, 400, 200)}, {{{100, 16}, small}}, {120, 150}, {120, 40}},
        {"into the band of the second screen: free room there",
         twoScreens,
         {{{1400, 584}, small}},
         {1400, 770},
         {1296, 16}},
        {"no screen known: where dropped", {}, {column}, {600, 770}, {600, 770}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(droppedPlace(c.at, small, c.others, c.othersStored, c.areas), c.stored) << c.what;
}

TEST(FreePlaceTest, ALayerShellsZonesAreKeptClearOfOnBothEdgesOfTheirDimension)
{
    const QRect output(1280, 0, 1280, 800);
    EXPECT_EQ(areaClearOfZones(output, {1280, 800}), output);
    // A bar of 30 at the top or the bottom: which one is not told.
    EXPECT_EQ(areaClearOfZones(output, {1280, 770}), QRect(1280, 30, 1280, 740));
    EXPECT_EQ(areaClearOfZones(output, {1232, 770}), QRect(1328, 30, 1184, 740));
    EXPECT_EQ(areaClearOfZones(output, {1280, 300}), output);
    // A new tile lands below a top bar, and clear of one at the bottom.
    EXPECT_EQ(freePlace({160, 160}, areaClearOfZones(output, {1280, 770}), {}), QPoint(1296, 46));
}

TEST(PlacementCommandsTest, WidgetsAddedOfflineLandInFreeSpaceOfTheLastKnownScreen)
{
    const timeline::WidgetBundle bundle = sizedBundle();
    auto addSix = [&](const PlacementStore& store) {
        for (const char* kind : {"velk.test.small", "velk.test.medium", "velk.test.small", "velk.test.small",
                                 "velk.test.medium", "velk.test.small"}) {
            QString o, e;
            QTextStream out(&o), err(&e);
            HostCommand add;
            add.verb = Verb::add;
            add.target = kind;
            EXPECT_EQ(runPlacementCommand(add, bundle, store, out, err, false), 0) << e.toStdString();
        }
        return placedRects(store.load().placements, bundle);
    };
    auto expectApart = [](const std::vector<QRect>& rects, QRect area) {
        for (size_t i = 0; i < rects.size(); ++i) {
            EXPECT_TRUE(area.contains(rects[i])) << i;
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE(rects[i]
                                 .adjusted(-kPlacementGap, -kPlacementGap, kPlacementGap - 1, kPlacementGap - 1)
                                 .intersects(rects[j]))
                    << i << " and " << j;
        }
    };

    // No host has ever run: no screen is assumed; they are written without a place, which the
    // host that starts next gives them on its screen.
    QTemporaryDir dir;
    const PlacementStore fresh(dir.filePath("fresh.json"));
    addSix(fresh);
    const auto unplaced = fresh.load().placements;
    ASSERT_EQ(unplaced.size(), 6u);
    for (const Placement& p : unplaced)
        EXPECT_TRUE(p.unplaced);
    EXPECT_FALSE(fresh.load().screenArea);

    // The host saw a small screen: they wrap into rows on it.
    const PlacementStore small(dir.filePath("small.json"));
    ASSERT_TRUE(small.save({}, nullptr, QRect(0, 24, 720, 576)));
    EXPECT_EQ(small.load().screenArea, QRect(0, 24, 720, 576));
    const auto rows = addSix(small);
    expectApart(rows, QRect(0, 24, 720, 576));
    EXPECT_EQ(rows.front().topLeft(), QPoint(16, 40));
    EXPECT_GT(rows.back().top(), 40);
    // Still remembered after the commands rewrote the file.
    EXPECT_EQ(small.load().screenArea, QRect(0, 24, 720, 576));
}

TEST(PlacementStoreTest, PositionsFarOffScreenAreClampedNotWrapped)
{
    struct Case {
        const char* x;
        int expected;
    };
    for (const Case& c : {Case{"1e300", 1000000}, Case{"-1e300", -1000000}, Case{"2147483648", 1000000},
                          Case{"-2147483649", -1000000}, Case{"12.5", 13}, Case{"\"12\"", 0}}) {
        const QByteArray json = QByteArray(R"({"widgets": [{"id": "A", "kind": "k", "x": )") + c.x + R"(, "y": 4}]})";
        const auto parsed = parsePlacements(json, nullptr);
        ASSERT_TRUE(parsed) << c.x;
        EXPECT_EQ(parsed->front().position, QPoint(c.expected, 4)) << c.x;
        // Written back as read.
        EXPECT_EQ(parsePlacements(serializePlacements(*parsed), nullptr)->front().position, QPoint(c.expected, 4));
    }
}

// A FIFO, a device or a folder where the placement file should be: nothing blocks, nothing is
// replaced, and the commands say why.
TEST(PlacementStoreTest, SpecialFilesAreNeitherReadNorReplaced)
{
    QTemporaryDir dir;
    const timeline::WidgetBundle bundle = sizedBundle();
    const QString fifo = dir.filePath("fifo/widgets.json");
    const QString device = dir.filePath("device/widgets.json");
    const QString folder = dir.filePath("folder/widgets.json");
    ASSERT_TRUE(QDir().mkpath(dir.filePath("fifo")) && QDir().mkpath(dir.filePath("device")) && QDir().mkpath(folder));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", device));
    for (const QString& path : {fifo, device, folder}) {
        const PlacementStore store(path);
        const auto loaded = store.load();
        EXPECT_FALSE(loaded.canSave) << path.toStdString();
        EXPECT_TRUE(loaded.warning.contains("not a regular file")) << loaded.warning.toStdString();
        QString error;
        EXPECT_FALSE(store.save({{"ID-1", "velk.test.small", QPoint(1, 2), 1, {}}}, &error));
        EXPECT_TRUE(error.contains("not a regular file")) << error.toStdString();

        for (Verb verb : {Verb::add, Verb::placed}) {
            QString o, e;
            QTextStream out(&o), err(&e);
            HostCommand c;
            c.verb = verb;
            c.target = "velk.test.small";
            // Neither a new id nor an empty listing: the file's content is unknown.
            EXPECT_EQ(runPlacementCommand(c, bundle, store, out, err, false), 1);
            EXPECT_TRUE(e.contains("not a regular file")) << e.toStdString();
            EXPECT_TRUE(o.isEmpty()) << o.toStdString();
            if (verb == Verb::placed) {
                EXPECT_TRUE(e.contains("the placed widgets cannot be listed")) << e.toStdString();
            }
        }
    }
    EXPECT_EQ(QFileInfo(fifo).isFile(), false);
    EXPECT_TRUE(QFileInfo(fifo).exists());
    EXPECT_EQ(QFileInfo(device).symLinkTarget(), "/dev/zero");
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// A link put in the placement file's place is replaced by the file, never written through:
// what it names keeps its bytes and its mode.
TEST(PlacementStoreTest, ALinkAtThePlacementFileIsReplacedNotWrittenThrough)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("bashrc");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("export PATH\n");
    t.close();
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    struct Case {
        const char* name;
        QString linkTo;
    };
    for (const Case& c : {Case{"a link to a file", target}, Case{"a link to nothing", dir.filePath("nowhere")}}) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath("velk/widgets.json");
        ASSERT_TRUE(QDir().mkpath(dir.filePath("velk")));
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(c.linkTo, path));
        const PlacementStore store(path);
        QString error;
        ASSERT_TRUE(store.save({{"ID-1", "velk.test.small", QPoint(1, 2), 1, {}}}, &error)) << error.toStdString();
        EXPECT_FALSE(QFileInfo(path).isSymLink());
        EXPECT_EQ(store.load().placements.size(), 1u);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0644u);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), "export PATH\n");
        t.close();
        EXPECT_FALSE(QFile::exists(dir.filePath("nowhere")));
        EXPECT_EQ(QDir(dir.filePath("velk")).entryList(QDir::Files), QStringList{"widgets.json"});
    }
}

TEST(PlacementStoreTest, TheFolderAndFileArePrivateToTheUser)
{
    QTemporaryDir dir;
    const PlacementStore fresh(dir.filePath("config/velk/widgets.json"));
    ASSERT_TRUE(fresh.save({}));
    auto mode = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(mode(dir.filePath("config/velk")), 0700);
    EXPECT_EQ(mode(dir.filePath("config/velk/widgets.json")), 0600);
    // A folder left open to everyone is closed on the next write; a file too.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("config/velk")).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("config/velk/widgets.json")).constData(), 0666), 0);
    ASSERT_TRUE(fresh.save({}));
    EXPECT_EQ(mode(dir.filePath("config/velk")), 0700);
    EXPECT_EQ(mode(dir.filePath("config/velk/widgets.json")), 0600);
    // The host's hold and a writer's lock too, under the usual umask.
    const mode_t before = ::umask(022);
    const auto hold = fresh.holdAsHost(0);
    const auto lock = fresh.lock(0);
    ::umask(before);
    ASSERT_TRUE(hold && lock);
    EXPECT_EQ(mode(dir.filePath("config/velk/widgets.json.host")), 0600);
    EXPECT_EQ(mode(dir.filePath("config/velk/widgets.json.lock")), 0600);
}

// A hold no host holds is taken over, and what was found is said as it is: a process that runs
// but holds nothing (its number used again) is not said to have let it go.
TEST(PlacementStoreTest, AHoldNobodyHoldsIsTakenOverAndWhatWasFoundIsSaid)
{
    // This process's own lock, made and let go, with its file put back: it names a process that
    // runs and is the lock's own program, which QLockFile never takes for stale.
    auto runningHoldingNothing = [](const QString& path) {
        QLockFile own(path);
        EXPECT_TRUE(own.tryLock(0));
        const QByteArray bytes = readAll(path);
        own.unlock();
        write(path, bytes);
    };
    const QString pid = QString::number(QCoreApplication::applicationPid());
    struct Case {
        const char* form;
        std::function<void(const QString& hold)> make;
        QString found; // what the notice says was there, or empty when QLockFile took it silently
    };
    const Case cases[] = {
        {"a running process that holds nothing", runningHoldingNothing,
         "process " + pid + " is running but does not hold it"},
        {"a process of another machine",
         [&](const QString& h) { write(h, pid.toUtf8() + "\nvelk-widgets\nvelk-elsewhere.invalid\n"); },
         "process " + pid + " holds it no more"},
        {"empty", [](const QString& h) { write(h, {}); }, "it was empty"},
        {"bytes that are no lock", [](const QString& h) { write(h, QByteArray::fromHex("9f3b00c1ffee")); },
         "it names no widget host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        QTemporaryDir dir;
        const PlacementStore store(dir.filePath("velk/widgets.json"));
        const QString hold = store.path() + ".host";
        ASSERT_TRUE(QDir().mkpath(dir.filePath("velk")));
        c.make(hold);
        QString error, notice;
        const auto held = store.holdAsHost(0, &error, &notice);
        ASSERT_TRUE(held) << error.toStdString();
        EXPECT_EQ(notice, QStringLiteral("%1 held no running widget host (%2); it was taken over").arg(hold, c.found));
        EXPECT_EQ(QDir(dir.filePath("velk")).entryList(QDir::Files | QDir::Hidden), QStringList{"widgets.json.host"});
    }
}

// Two hosts that find the same hold free at once (on two buses, say): the one taking it over
// keeps the flock that found it free until its own hold is made, so the other finds it held all
// along, and never removes the new hold to make its own.
TEST(PlacementStoreTest, OnlyOneHostTakesOverAHoldNobodyHolds)
{
    QTemporaryDir dir;
    PlacementStore first(dir.filePath("velk/widgets.json"));
    const PlacementStore second(first.path());
    const QString hold = first.path() + ".host";
    ASSERT_TRUE(QDir().mkpath(dir.filePath("velk")));
    write(hold, {}); // left by a power cut: nobody's

    bool judged = false;
    std::unique_ptr<QLockFile> secondHold;
    QString secondError;
    first.setTakeOverHook([&] {
        judged = true;
        // Between the judgement and the new hold: the file is held to whoever judges it now,
        // QLockFile's own removal of a stale lock included, and a whole second host fails.
        const int fd = ::open(QFile::encodeName(hold).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        ::close(fd);
        secondHold = second.holdAsHost(0, &secondError);
    });
    QString error, notice;
    const auto firstHold = first.holdAsHost(0, &error, &notice);
    ASSERT_TRUE(judged);
    EXPECT_TRUE(firstHold) << error.toStdString();
    EXPECT_FALSE(secondHold);
    EXPECT_TRUE(secondError.startsWith("a widget host is already running")) << secondError.toStdString();
    EXPECT_EQ(notice, hold + " held no running widget host (it was empty); it was taken over");
    // And the hold at the path is the one that was made.
    EXPECT_FALSE(second.holdAsHost(0, &secondError));
    QLockFile look(hold);
    qint64 pid = 0;
    QString host, app;
    ASSERT_TRUE(look.getLockInfo(&pid, &host, &app));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
}

// Eight writers at once, as eight `velk-widgets add` started together with no host: every
// one is placed, or says it was not; what was placed before stays. Eight already contend for
// the lock on every read-modify-write; more only wait longer on it.
TEST(PlacementCommandsTest, ParallelAddsNeverLoseAPlacement)
{
    QTemporaryDir dir;
    const timeline::WidgetBundle bundle = sizedBundle();
    const PlacementStore store(dir.filePath("velk/widgets.json"));
    ASSERT_TRUE(store.save({{"EARLIER", "velk.test.small", QPoint(16, 16), 1, {}}}));

    constexpr int kWriters = 8;
    std::vector<int> status(kWriters, -1);
    std::vector<QString> ids(kWriters), errors(kWriters);
    std::vector<std::thread> writers;
    writers.reserve(kWriters);
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] {
            QTextStream out(&ids[size_t(i)]), err(&errors[size_t(i)]);
            HostCommand add;
            add.verb = Verb::add;
            add.target = "velk.test.small";
            status[size_t(i)] = runPlacementCommand(add, bundle, store, out, err, false);
        });
    for (std::thread& t : writers)
        t.join();

    const auto placed = store.load().placements;
    QSet<QString> onDisk;
    for (const Placement& p : placed)
        onDisk.insert(p.id);
    EXPECT_TRUE(onDisk.contains("EARLIER"));
    int added = 0;
    for (int i = 0; i < kWriters; ++i) {
        if (status[size_t(i)] == 0) {
            ++added;
            EXPECT_TRUE(onDisk.contains(ids[size_t(i)].trimmed())) << i;
        } else {
            EXPECT_EQ(status[size_t(i)], 1);
            EXPECT_TRUE(errors[size_t(i)].contains("nothing was changed")) << errors[size_t(i)].toStdString();
        }
    }
    EXPECT_EQ(int(placed.size()), added + 1);
}
