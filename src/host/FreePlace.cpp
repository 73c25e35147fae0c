#include "host/FreePlace.h"

#include <algorithm>
#include <set>

namespace velk::host {

QPoint freePlace(QSize size, QRect area, const std::vector<QRect>& taken)
{
    if (const std::optional<QPoint> room = roomFor(size, area, taken)) return *room;
    // A full screen: cascade, so the new one is still seen on top of the others.
    const QRect inside = area.adjusted(kPlacementGap, kPlacementGap, -kPlacementGap, -kPlacementGap);
    const int step = 24 * int(taken.size() % 10);
    return inside.topLeft() + QPoint(step, step);
}

QPoint freePlace(QSize size, const std::vector<QRect>& areas, const std::vector<QRect>& taken,
                 const std::vector<QRect>& alsoClear)
{
    TakenRects rects(taken);
    for (const QRect& r : alsoClear)
        rects.add(r);
    for (const QRect& area : areas)
        if (const std::optional<QPoint> room = rects.roomFor(size, area)) return *room;
    return freePlace(size, areas.empty() ? kFallbackScreenArea : areas.front(), taken);
}

std::optional<QPoint> roomFor(QSize size, QRect area, const std::vector<QRect>& taken)
{
    return TakenRects(taken).roomFor(size, area);
}

TakenRects::TakenRects(const std::vector<QRect>& rects)
{
    for (const QRect& r : rects)
        add(r);
}

void TakenRects::add(QRect rect, QRect also)
{
    xs_.insert(rect.right() + 1 + kPlacementGap);
    ys_.insert(rect.bottom() + 1 + kPlacementGap);
    if (rect.isEmpty()) return; // meets nothing
    auto sameAs = [&](const Taken& t) { return t.rect == rect && t.also == also; };
    const std::vector<Taken>& first = cells_[key(cell(rect.left()), cell(rect.top()))];
    if (std::any_of(first.begin(), first.end(), sameAs)) return;
    for (int cy = cell(rect.top()); cy <= cell(rect.bottom()); ++cy)
        for (int cx = cell(rect.left()); cx <= cell(rect.right()); ++cx)
            cells_[key(cx, cy)].push_back({rect, also});
}

namespace {
// `first`, then those of `values` past it up to `last`, in order, until `visit` says it is done.
template <class Visit>
bool inOrder(const std::set<int>& values, int first, int last, Visit&& visit)
{
    if (first > last) return false;
    if (visit(first)) return true;
    for (auto it = values.upper_bound(first); it != values.end() && *it <= last; ++it)
        if (visit(*it)) return true;
    return false;
}
} // namespace

std::optional<QPoint> TakenRects::roomFor(QSize size, QRect area) const
{
    // The places tried: the area's corner and the spots one gap right of and below each
    // placed widget, in reading order.
    const QRect inside = area.adjusted(kPlacementGap, kPlacementGap, -kPlacementGap, -kPlacementGap);
    std::optional<QPoint> found;
    inOrder(ys_, inside.top(), inside.bottom(), [&](int y) {
        return inOrder(xs_, inside.left(), inside.right(), [&](int x) {
            const QRect r(QPoint(x, y), size);
            if (!inside.contains(r) || meets(r.adjusted(-kPlacementGap, -kPlacementGap, kPlacementGap, kPlacementGap)))
                return false;
            found = r.topLeft();
            return true;
        });
    });
    return found;
}

std::vector<QRect> placedRects(const std::vector<Placement>& placements, const timeline::WidgetBundle& bundle)
{
    std::vector<QRect> rects;
    rects.reserve(placements.size());
    for (const Placement& p : placements) {
        const timeline::WidgetDefinition* w = bundle.widget(p.kind);
        const QSizeF s = timeline::designSize(w ? w->family() : timeline::WidgetFamily::small) * p.scale;
        rects.emplace_back(p.position, s.toSize());
    }
    return rects;
}

} // namespace velk::host
