#include "host/ScreenAreas.h"

#include "host/FreePlace.h"
#include "platform/timeline/WidgetFamily.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace velk::host {

namespace {
// The area holding `at`, else the nearest one; none where there is no screen.
const QRect* nearestArea(QPoint at, const std::vector<QRect>& areas)
{
    const QRect* best = nullptr;
    double bestDistance = 0;
    for (const QRect& a : areas) {
        if (a.isEmpty()) continue;
        const double dx = std::max({a.left() - at.x(), 0, at.x() - a.right()});
        const double dy = std::max({a.top() - at.y(), 0, at.y() - a.bottom()});
        const double distance = std::hypot(dx, dy);
        if (!best || distance < bestDistance) {
            best = &a;
            bestDistance = distance;
        }
    }
    return best;
}

QPoint keptInside(QPoint at, QSize size, const QRect& a)
{
    const int x = std::max(a.left(), std::min(at.x(), a.left() + a.width() - size.width()));
    const int y = std::max(a.top(), std::min(at.y(), a.top() + a.height() - size.height()));
    return {x, y};
}
} // namespace

QPoint keptOnScreen(QPoint at, QSize size, const std::vector<QRect>& areas)
{
    const QRect* area = nearestArea(at, areas);
    return area ? keptInside(at, size, *area) : at;
}

std::vector<QPoint> shownPlaces(const std::vector<QRect>& stored, const std::vector<QRect>& areas)
{
    std::vector<QPoint> shown(stored.size());
    std::vector<size_t> pushed;
    // The tiles settled so far where they are shown, each with where it is stored. Those not
    // pushed first: they are shown where they are stored.
    TakenRects settled;
    for (size_t i = 0; i < stored.size(); ++i) {
        shown[i] = keptOnScreen(stored[i].topLeft(), stored[i].size(), areas);
        if (shown[i] == stored[i].topLeft())
            settled.add(stored[i], stored[i]);
        else
            pushed.push_back(i);
    }
    std::stable_sort(pushed.begin(), pushed.end(), [&](size_t a, size_t b) {
        const QPoint pa = stored[a].topLeft(), pb = stored[b].topLeft();
        return std::pair(pa.y(), pa.x()) < std::pair(pb.y(), pb.x());
    });
    for (const size_t i : pushed) {
        const QRect at(shown[i], stored[i].size());
        // Two the user put on each other stay so: that is not the bar's doing.
        const bool lands = settled.meets(at, [&](const QRect& other) { return !other.intersects(stored[i]); });
        if (lands) {
            // Where there is none, left where pushed: cascading it would cover others.
            const QRect& area = *nearestArea(stored[i].topLeft(), areas);
            shown[i] = settled.roomFor(stored[i].size(), area).value_or(shown[i]);
        }
        settled.add(QRect(shown[i], stored[i].size()), stored[i]);
    }
    return shown;
}

QPoint droppedPlace(QPoint at, QSize size, const std::vector<QRect>& shown, const std::vector<QRect>& stored,
                    const std::vector<QRect>& areas)
{
    const QPoint kept = keptOnScreen(at, size, areas);
    if (kept == at) return at;
    const QRect dropped(at, size);
    // Each other tile where it is shown and where it is stored, with where it is shown: one
    // stored over another's place is shown over it once the bar goes, or the bar's push takes
    // it there (shownPlaces leaves two stored on each other so).
    TakenRects taken;
    for (size_t i = 0; i < shown.size(); ++i) {
        taken.add(shown[i], shown[i]);
        if (i < stored.size() && stored[i] != shown[i]) taken.add(stored[i], shown[i]);
    }
    // One dropped on another, as the user sees it, is left on it.
    if (!taken.meets(QRect(kept, size), [&](const QRect& other) { return !other.intersects(dropped); })) return kept;
    return taken.roomFor(size, *nearestArea(at, areas)).value_or(kept);
}

QSize leastClearArea()
{
    return timeline::designSize(timeline::WidgetFamily::small).toSize();
}

std::optional<Strut> strutFrom(const std::vector<uint32_t>& values, QSize root)
{
    // Values past what fits a signed int are nonsense from the window; kept within the root.
    auto v = [&](size_t i, int limit) { return int(std::min<uint32_t>(values[i], uint32_t(std::max(limit, 0)))); };
    const int w = root.width(), h = root.height();
    if (values.size() >= 12)
        return Strut{v(0, w), v(1, w), v(2, h), v(3, h), v(4, h),  v(5, h),
                     v(6, h), v(7, h), v(8, w), v(9, w), v(10, w), v(11, w)};
    if (values.size() >= 4) return Strut{v(0, w), v(1, w), v(2, h), v(3, h), 0, h - 1, 0, h - 1, 0, w - 1, 0, w - 1};
    return std::nullopt;
}

namespace {
// The edges of what is left of a screen, the right and bottom ones past the last pixel.
struct Edges {
    int left, top, right, bottom;
    bool leaves(QSize least) const { return right - left >= least.width() && bottom - top >= least.height(); }
};

Edges cutBy(Edges e, QRect screen, QSize root, const Strut& s)
{
    // The band a strut keeps along one edge of the root, as a rectangle of the root.
    auto reaches = [&](QRect band) { return band.isValid() && band.intersects(screen); };
    if (s.left > 0 && reaches(QRect(QPoint(0, s.leftStartY), QPoint(s.left - 1, s.leftEndY))))
        e.left = std::max(e.left, s.left);
    if (s.right > 0 &&
        reaches(QRect(QPoint(root.width() - s.right, s.rightStartY), QPoint(root.width() - 1, s.rightEndY))))
        e.right = std::min(e.right, root.width() - s.right);
    if (s.top > 0 && reaches(QRect(QPoint(s.topStartX, 0), QPoint(s.topEndX, s.top - 1))))
        e.top = std::max(e.top, s.top);
    if (s.bottom > 0 &&
        reaches(QRect(QPoint(s.bottomStartX, root.height() - s.bottom), QPoint(s.bottomEndX, root.height() - 1))))
        e.bottom = std::min(e.bottom, root.height() - s.bottom);
    return e;
}
} // namespace

QRect areaLeftByStruts(QRect screen, QSize root, const std::vector<Strut>& struts, QSize least)
{
    const Edges whole{screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1};
    // No room for a tile at all is never believed: a screen smaller than a tile keeps its whole.
    least = least.boundedTo(screen.size());
    Edges left = whole;
    for (const Strut& s : struts)
        if (cutBy(whole, screen, root, s).leaves(least)) left = cutBy(left, screen, root, s);
    if (!left.leaves(least)) return screen;
    return QRect(QPoint(left.left, left.top), QPoint(left.right - 1, left.bottom - 1));
}

QRect logicalAreaLeft(QRect geometry, qreal dpr, QSize root, const std::vector<Strut>& struts)
{
    const QRect native(geometry.topLeft(), (QSizeF(geometry.size()) * dpr).toSize());
    const QRect left = areaLeftByStruts(native, root, struts, (QSizeF(leastClearArea()) * dpr).toSize());
    auto inward = [&](int pixels) { return int(std::ceil(pixels / dpr)); };
    return geometry.adjusted(inward(left.left() - native.left()), inward(left.top() - native.top()),
                             -inward(native.right() - left.right()), -inward(native.bottom() - left.bottom()));
}

QRect areaClearOfZones(QRect area, QSize free)
{
    const int dx = std::clamp(area.width() - free.width(), 0, area.width());
    const int dy = std::clamp(area.height() - free.height(), 0, area.height());
    const QRect clear = area.adjusted(dx, dy, -dx, -dy);
    // Zones that leave no room once taken off both edges are not believed.
    return clear.isValid() ? clear : area;
}

} // namespace velk::host
