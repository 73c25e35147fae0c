// The size of the bands an X11 tile's picture is sent in, where a tile off every screen is
// shown, and the shape a tile takes where no compositor runs.
#include "host/ScreenAreas.h"
#include "host/WidgetWindow.h"

#include <QPainterPath>
#include <algorithm>
#include <cmath>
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

TEST(RoundedRegion, CutsTheCornersAndKeepsEveryPixelWhoseCentreIsInside)
{
    struct Case {
        QSize size;
        qreal radius;
    };
    for (const Case& c : {Case{{160, 160}, 20}, Case{{344, 160}, 30}, Case{{41, 17}, 8.5}, Case{{40, 40}, 100}}) {
        const QRegion region = roundedRegion(c.size, c.radius);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(), QSizeF(c.size)), c.radius, c.radius);
        const qreal r = std::min({c.radius, c.size.width() / 2.0, c.size.height() / 2.0});
        // Pixel by pixel against the rounded rectangle drawn, but for those on the corners' rim,
        // whose side depends on how the curve is approximated.
        int wrong = 0;
        for (int y = 0; y < c.size.height(); ++y)
            for (int x = 0; x < c.size.width(); ++x) {
                const QPointF centre(x + 0.5, y + 0.5);
                const qreal cx = std::max({r - centre.x(), centre.x() - (c.size.width() - r), 0.0});
                const qreal cy = std::max({r - centre.y(), centre.y() - (c.size.height() - r), 0.0});
                if (cx > 0 && cy > 0 && std::abs(std::hypot(cx, cy) - r) < 0.75) continue;
                if (region.contains(QPoint(x, y)) != path.contains(centre)) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << c.size.width() << "x" << c.size.height() << " r" << c.radius;
        // Nothing outside the tile; the edges' middles and the centre in; the corners out.
        EXPECT_EQ(region.boundingRect(), QRect(QPoint(), c.size));
        EXPECT_TRUE(region.contains(QPoint(c.size.width() / 2, 0)));
        EXPECT_TRUE(region.contains(QPoint(0, c.size.height() / 2)));
        EXPECT_FALSE(region.contains(QPoint(0, 0)));
        EXPECT_FALSE(region.contains(QPoint(c.size.width() - 1, c.size.height() - 1)));
    }
    // No radius: the whole rectangle, as one piece.
    EXPECT_EQ(roundedRegion({160, 160}, 0), QRegion(0, 0, 160, 160));
}
