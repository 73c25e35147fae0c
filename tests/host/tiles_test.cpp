// The size of the bands an X11 tile's picture is sent in, and where a tile off every screen is
// shown.
#include "host/WidgetWindow.h"

#include <gtest/gtest.h>

using namespace velk::host;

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
