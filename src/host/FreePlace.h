#pragma once
// Where a new widget lands: the first free place on the screen, reading left to right and top
// to bottom, a gap from the screen's edges and from every placed widget; only a full screen
// makes it cascade from the top-left corner.
#include "host/PlacementStore.h"
#include "platform/timeline/WidgetBundle.h"

#include <QRect>
#include <QSize>
#include <cstdint>
#include <optional>
#include <vector>

namespace velk::host {

inline constexpr int kPlacementGap = 16;
// The screen assumed when none is known (no host has run yet).
inline constexpr QRect kFallbackScreenArea(0, 0, 1920, 1080);

// The place for a widget of `size` in `area` (the screen's available area) clear of `taken`.
// The places tried are the area's corner and the spots one gap right of and below each placed
// widget, so new tiles line up with the old ones in rows.
QPoint freePlace(QSize size, QRect area, const std::vector<QRect>& taken);

// The rectangles the placed widgets cover (at their scale; a kind the bundle no longer offers
// counts as small).
std::vector<QRect> placedRects(const std::vector<Placement>& placements, const timeline::WidgetBundle& bundle);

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
// screen from one of its edges takes that edge's band off it.
QRect areaLeftByStruts(QRect screen, QSize root, const std::vector<Strut>& struts);

// Where tiles are clear of the bars of a layer shell on an output of `area` whose free part
// measures `free`: a compositor tells the size it leaves, not on which edges it keeps room, so
// the room kept across each dimension is taken off both of its edges (the whole area where that
// leaves nothing).
QRect areaClearOfZones(QRect area, QSize free);

} // namespace velk::host
