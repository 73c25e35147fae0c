#include "host/WindowPlaces.h"

#include "host/ScreenAreas.h"
#include "host/WidgetWindow.h"
#include "host/x11/X11WorkArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace velk::host {

WindowPlaces& WindowPlaces::instance()
{
    if (!made_) {
        made_ = new WindowPlaces;
        made_->setParent(qGuiApp);
    }
    return *made_;
}

WindowPlaces* WindowPlaces::existing()
{
    return made_;
}

WindowPlaces::WindowPlaces()
{
    settleSoon_.setSingleShot(true);
    settleSoon_.setInterval(0);
    connect(&settleSoon_, &QTimer::timeout, this, &WindowPlaces::settle);
}

void WindowPlaces::add(WidgetWindow* tile)
{
    tiles_.insert(tile);
    changed();
}

void WindowPlaces::remove(WidgetWindow* tile)
{
    tiles_.erase(tile);
    pushedShown_.erase(tile);
    changed();
}

void WindowPlaces::changed()
{
    due_ = true;
    // Started once for a burst, not again at each change: a host starting thousands of tiles
    // has thousands of timers for Qt to look through at each restart.
    if (!settleSoon_.isActive()) settleSoon_.start();
}

std::vector<QRect> WindowPlaces::areas()
{
    std::vector<QRect> areas;
    // On X11 clear of the desktop's bars, which sit over the tiles.
    const X11WorkArea* bars = X11WorkArea::instance();
    for (const QScreen* screen : QGuiApplication::screens())
        areas.push_back(bars ? bars->clearArea(screen) : screen->geometry());
    return areas;
}

QPoint WindowPlaces::keptOnScreen(QPoint place, QSize size)
{
    return host::keptOnScreen(place, size, areas());
}

QPoint WindowPlaces::shownAt(const WidgetWindow* tile)
{
    return shownAt(tile, areas());
}

QPoint WindowPlaces::shownAt(const WidgetWindow* tile, const std::vector<QRect>& now)
{
    const QPoint place = tile->tilePosition();
    const QPoint kept = host::keptOnScreen(place, tile->tileSize(), now);
    if (kept == place) return kept;
    const auto known = pushedShown_.find(tile);
    if (now != areasSeen_) {
        workOut(now);
    } else if (due_) {
        // Worked out once in a burst: each tile of thousands started at once working it out
        // again made the start grow nearly with the cube of their number. The settle that ends the
        // burst shows it where it belongs.
        if (workedOutInBurst_) return known == pushedShown_.end() ? kept : known->second;
        workOut(now);
    }
    const auto it = pushedShown_.find(tile);
    return it == pushedShown_.end() ? kept : it->second;
}

void WindowPlaces::workOut(const std::vector<QRect>& now)
{
    // By their ids where stored places are alike, so that the same tiles come out alike
    // whichever was made first.
    std::vector<const WidgetWindow*> ordered(tiles_.begin(), tiles_.end());
    std::sort(ordered.begin(), ordered.end(),
              [](const WidgetWindow* a, const WidgetWindow* b) { return a->placementId() < b->placementId(); });
    std::vector<QRect> stored;
    stored.reserve(ordered.size());
    for (const WidgetWindow* t : ordered)
        stored.emplace_back(t->tilePosition(), t->tileSize());
    const std::vector<QPoint> shown = shownPlaces(stored, now);
    pushedShown_.clear();
    for (size_t i = 0; i < ordered.size(); ++i)
        if (shown[i] != stored[i].topLeft()) pushedShown_[ordered[i]] = shown[i];
    areasSeen_ = now;
    due_ = false;
    // A burst lasts until the settle due for it.
    workedOutInBurst_ = settleSoon_.isActive();
}

QPoint WindowPlaces::droppedAt(const WidgetWindow* tile, QPoint at)
{
    const std::vector<QRect> now = areas();
    if (due_ || now != areasSeen_) workOut(now);
    std::vector<QRect> shown, stored;
    shown.reserve(tiles_.size());
    stored.reserve(tiles_.size());
    for (const WidgetWindow* t : tiles_)
        if (t != tile) {
            shown.emplace_back(shownAt(t, now), t->tileSize());
            stored.emplace_back(t->tilePosition(), t->tileSize());
        }
    return droppedPlace(at, tile->tileSize(), shown, stored, now);
}

void WindowPlaces::settle()
{
    workedOutInBurst_ = false;
    const std::vector<QRect> now = areas();
    for (WidgetWindow* tile : tiles_)
        tile->settle(shownAt(tile, now));
}

} // namespace velk::host
