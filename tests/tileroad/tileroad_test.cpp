// The road the tiles take (layer shell or X11) and what it asks of Qt's platform.
#include "tileroad/TileRoad.h"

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
