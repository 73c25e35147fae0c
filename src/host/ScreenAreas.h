#pragma once
// Where on the screens a tile may be shown: inside a screen, clear of the desktop's bars. The
// bars' claims come as struts of X11 windows (in the root window's pixels) or as what a layer
// shell leaves of an output; both roads keep a tile inside what is left the same way.
#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace velk::host {

// Where a tile of `size` placed at `at` is shown on screens covering `areas`: on the one that
// holds its top-left corner (else the nearest), moved the least to lie inside it (its top-left
// corner inside when it is larger). `at` itself with no screen.
QPoint keptOnScreen(QPoint at, QSize size, const std::vector<QRect>& areas);

// Where tiles stored at `stored` (their places and sizes) are shown on screens covering `areas`:
// each kept on its screen as keptOnScreen says, and one that this pushes onto another tile it
// does not lie on where both are stored is shown at the first free place of that screen's area
// (freePlace) instead, where it has one: a bar must not pile up the tiles it pushes aside. The
// pushed tiles are settled in the reading order of their stored places (then as given), each
// clear of every tile settled before it and of those not pushed, so the same tiles are always
// shown at the same places. A tile that is not pushed is shown where it is stored.
std::vector<QPoint> shownPlaces(const std::vector<QRect>& stored, const std::vector<QRect>& areas);
// Where a tile of `size` the user drops at `at` is stored, among other tiles shown at `shown`
// and stored at `stored` (the same tiles in the same order): where the screens show it
// (keptOnScreen), or, where that moves it onto one of the others it was not dropped on (where
// shown or stored), at the first free place of that screen's area (roomFor), clear of both, where
// it has one. A drop into a bar's band is stored clear of the bar and of the tiles beside it, and
// shown there.
QPoint droppedPlace(QPoint at, QSize size, const std::vector<QRect>& shown, const std::vector<QRect>& stored,
                    const std::vector<QRect>& areas);

// The least a bar may leave of a screen: room for one small widget. A bar that claims more is
// not believed (a dock whose strut leaves a pixel would push every tile to the screen's edge).
QSize leastClearArea();

// What a bar keeps for itself along the edges of the X screen (the root window), in its pixels,
// as _NET_WM_STRUT_PARTIAL gives it: a depth from each edge and the span along that edge.
struct Strut {
    int left = 0, right = 0, top = 0, bottom = 0;
    int leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    int topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;
    friend bool operator==(const Strut&, const Strut&) = default;
};
// From the property's values: twelve of the partial form, or four of the older _NET_WM_STRUT,
// which spans each edge whole; none from any other count. `root` is the root window's size.
std::optional<Strut> strutFrom(const std::vector<uint32_t>& values, QSize root);
// The part of `screen` (in the root's pixels) no strut keeps: each strut that reaches into the
// screen from one of its edges takes that edge's band off it. A strut that alone leaves less
// than `least` of the screen is passed over, and struts that together leave less are all.
QRect areaLeftByStruts(QRect screen, QSize root, const std::vector<Strut>& struts, QSize least);
// The same area in logical pixels, for a screen of logical `geometry` whose corner is in the
// root's pixels and whose size is scaled by `dpr` there: the edges move inward by the bars'
// depths, rounded up.
QRect logicalAreaLeft(QRect geometry, qreal dpr, QSize root, const std::vector<Strut>& struts);

// Where tiles are clear of the bars of a layer shell on an output of `area` whose free part
// measures `free`: a compositor tells the size it leaves, not on which edges it keeps room, so
// the room kept across each dimension is taken off both of its edges (the whole area where that
// leaves nothing).
QRect areaClearOfZones(QRect area, QSize free);

} // namespace velk::host
