// The road the tiles take (layer shell or X11) and what it asks of Qt's platform; the size of
// the bands an X11 tile's picture is sent in.
#include "host/TileRoad.h"
#include "host/WidgetWindow.h"

#include <gtest/gtest.h>

using namespace velk::host;

TEST(TileRoad, TheLayerShellWhenOfferedUnlessX11IsAskedFor)
{
    struct Case {
        const char* asked;
        bool offered;
        TileRoad road;
        bool warns;
    };
    const Case cases[] = {
        {"", true, TileRoad::layer, false},        {"", false, TileRoad::x11, false},
        {"auto", true, TileRoad::layer, false},    {"auto", false, TileRoad::x11, false},
        {"x11", true, TileRoad::x11, false},       {"X11", false, TileRoad::x11, false},
        {"wayland", true, TileRoad::layer, false}, {" Wayland ", true, TileRoad::layer, false},
        {"wayland", false, TileRoad::x11, true},   {"gnome", true, TileRoad::layer, true},
        {"gnome", false, TileRoad::x11, true},
    };
    for (const Case& c : cases) {
        const RoadChoice choice = pickTileRoad(QString::fromLatin1(c.asked), c.offered);
        EXPECT_EQ(choice.road, c.road) << c.asked << " offered " << c.offered;
        EXPECT_EQ(!choice.warning.isEmpty(), c.warns) << c.asked << " offered " << c.offered;
    }
}

TEST(TileRoad, NoWaylandDisplayOffersNoLayerShell)
{
    QProcessEnvironment env;
    EXPECT_FALSE(waylandOffersLayerShell(env));
    env.insert("WAYLAND_DISPLAY", "velk-no-such-display");
    EXPECT_FALSE(waylandOffersLayerShell(env));
    env.insert("VELK_TILES", "wayland");
    EXPECT_EQ(chooseTileRoad(env).road, TileRoad::x11);
}

TEST(TileRoad, QtGoesToX11OnlyOnTheX11RoadWithADisplayAndNoChoiceOfTheUsers)
{
    const QByteArray before = qgetenv("QT_QPA_PLATFORM");
    struct Case {
        TileRoad road;
        const char* display;
        const char* platform;
        bool set;
    };
    const Case cases[] = {
        {TileRoad::x11, ":1", "", true},
        {TileRoad::x11, ":1", "wayland", false}, // the user's choice stands
        {TileRoad::x11, "", "", false},          // no X display: Qt keeps its own choice
        {TileRoad::layer, ":1", "", false},
    };
    for (const Case& c : cases) {
        qputenv("QT_QPA_PLATFORM", "untouched");
        QProcessEnvironment env;
        if (*c.display) env.insert("DISPLAY", c.display);
        if (*c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        EXPECT_EQ(preferX11ForRoad(c.road, env), c.set) << c.display << " " << c.platform;
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.set ? QByteArray("xcb") : QByteArray("untouched"));
    }
    qputenv("QT_QPA_PLATFORM", before);
}

TEST(X11Bands, RowsPerRequestNeverZeroOrNegativeSizedBands)
{
    // A failed connection answers a maximum request length of 0: no band at all, not a
    // wrapped-around size.
    EXPECT_EQ(x11BandRows(0, 640), 0);
    EXPECT_EQ(x11BandRows(8, 640), 0); // the header alone
    EXPECT_EQ(x11BandRows(65535, 0), 0);
    // 256 KiB requests, 160-pixel rows: (262140 - 32) / 640 rows each.
    EXPECT_EQ(x11BandRows(65535, 640), (65535 * 4 - 32) / 640);
    // A big request carries as many rows as fit, capped at what one request can say.
    EXPECT_EQ(x11BandRows(4194303, 4), 65535);
    EXPECT_EQ(x11BandRows(4194303, 2560), (4194303 * 4 - 32) / 2560);
}

TEST(KeptOnScreen, ATileOffEveryScreenIsShownInsideTheNearest)
{
    const std::vector<QRect> two = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1920, 1080)};
    struct Case {
        QPoint at;
        QSize size;
        std::vector<QRect> areas;
        QPoint shown;
    };
    const Case cases[] = {
        {{100, 100}, {160, 160}, two, {100, 100}},                        // inside: where it was put
        {{1200, 100}, {160, 160}, two, {1120, 100}},                      // across the first screen's right edge
        {{1300, 1000}, {344, 160}, two, {1300, 920}},                     // on the second, past its bottom
        {{5000, 5000}, {160, 160}, two, {3040, 920}},                     // far off: into the nearest corner
        {{-400, 300}, {160, 160}, two, {0, 300}},                         // left of everything
        {{100, 100}, {2000, 160}, two, {0, 100}},                         // wider than its screen: left edge in
        {{1500, 200}, {160, 160}, {QRect(0, 0, 1280, 800)}, {1120, 200}}, // its screen gone
        {{1500, 200}, {160, 160}, {}, {1500, 200}},                       // no screen known
    };
    for (const Case& c : cases)
        EXPECT_EQ(keptOnScreen(c.at, c.size, c.areas), c.shown) << c.at.x() << "," << c.at.y();
}
