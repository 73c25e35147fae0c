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
#include <set>
#include <unordered_map>
#include <vector>

namespace velk::host {

inline constexpr int kPlacementGap = 16;
// The screen assumed when none is known (no host has run yet).
inline constexpr QRect kFallbackScreenArea(0, 0, 1920, 1080);

// The place for a widget of `size` in `area` (the screen's available area) clear of `taken`.
// The places tried are the area's corner and the spots one gap right of and below each placed
// widget, so new tiles line up with the old ones in rows.
QPoint freePlace(QSize size, QRect area, const std::vector<QRect>& taken);
// The place for a widget of `size` on screens of `areas` (their available areas, the main one
// first): the first free place of the first that has room, clear of `taken` and of `alsoClear`;
// where none has, it cascades on the main one.
QPoint freePlace(QSize size, const std::vector<QRect>& areas, const std::vector<QRect>& taken,
                 const std::vector<QRect>& alsoClear = {});
// The same place, none where the area is full.
std::optional<QPoint> roomFor(QSize size, QRect area, const std::vector<QRect>& taken);

// Placed rectangles, looked up by where they lie: a free place is worked out against the few
// near each spot tried, not against all of them, so that thousands of tiles cost what their
// number does. Each may carry a second rectangle (where a tile shown here is stored); the same
// pair taken again is kept once, as tiles piled on one spot (a script may place thousands so)
// count as one there.
class TakenRects {
public:
    TakenRects() = default;
    explicit TakenRects(const std::vector<QRect>& rects);
    void add(QRect rect, QRect also = {});
    // Whether a taken rectangle meets `r`, one for whose second rectangle `accept` holds.
    template <class Accept>
    bool meets(QRect r, Accept&& accept) const
    {
        if (r.isEmpty()) return false;
        for (int cy = cell(r.top()); cy <= cell(r.bottom()); ++cy)
            for (int cx = cell(r.left()); cx <= cell(r.right()); ++cx) {
                const auto it = cells_.find(key(cx, cy));
                if (it == cells_.end()) continue;
                for (const Taken& t : it->second)
                    if (t.rect.intersects(r) && accept(t.also)) return true;
            }
        return false;
    }
    bool meets(QRect r) const
    {
        return meets(r, [](const QRect&) { return true; });
    }
    // As roomFor below, against the rectangles taken.
    std::optional<QPoint> roomFor(QSize size, QRect area) const;

private:
    struct Taken {
        QRect rect, also;
    };
    static constexpr int kCell = 256;
    static int cell(int v) { return v >= 0 ? v / kCell : -((-v + kCell - 1) / kCell); }
    static int64_t key(int cx, int cy) { return int64_t(uint64_t(uint32_t(cx)) << 32 | uint32_t(cy)); }
    std::unordered_map<int64_t, std::vector<Taken>> cells_;
    // The spots one gap right of and below each rectangle.
    std::set<int> xs_, ys_;
};

// The rectangles the placed widgets cover (at their scale; a kind the bundle no longer offers
// counts as small).
std::vector<QRect> placedRects(const std::vector<Placement>& placements, const timeline::WidgetBundle& bundle);

} // namespace velk::host
