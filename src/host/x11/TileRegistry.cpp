/*
 * Keeps two maps in step, window to tile and tile to window, and as a native event filter routes
 * the server's map, configure, reparent and expose events for those windows to their tile. Each
 * event is taken only in the copy the window itself receives. The filter lets every event through
 * to Qt except an expose that the tile claims as made by its map.
 */
#include "host/x11/TileRegistry.h"

#include "xserver/X11Connection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

namespace velk::host {

TileRegistry* TileRegistry::instance()
{
    if (made_) return made_;
    if (!xserver::applicationConnection()) return nullptr;
    made_ = new TileRegistry;
    return made_;
}

TileRegistry* TileRegistry::existing()
{
    return made_;
}

TileRegistry::TileRegistry()
{
    setParent(qGuiApp);
    qGuiApp->installNativeEventFilter(this);
}

TileRegistry::~TileRegistry()
{
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

void TileRegistry::add(X11TileWindow* tile, uint32_t window)
{
    // When the tile was known by another window (Qt made a new one), that window's entry leaves
    // tiles_, so it no longer resolves to the tile: tile T at 5 re-added at 9 leaves only 9 mapped
    // to T.
    if (const auto [at, added] = windows_.try_emplace(tile, window); !added && at->second != window) {
        tiles_.erase(at->second);
        at->second = window;
    }
    tiles_[window] = tile;
}

void TileRegistry::remove(X11TileWindow* tile)
{
    if (const auto at = windows_.find(tile); at != windows_.end()) {
        tiles_.erase(at->second);
        windows_.erase(at);
    }
}

X11TileWindow* TileRegistry::tileOf(uint32_t window) const
{
    const auto at = tiles_.find(window);
    return at == tiles_.end() ? nullptr : at->second;
}

uint32_t TileRegistry::windowOf(X11TileWindow* tile) const
{
    const auto at = windows_.find(tile);
    return at == windows_.end() ? 0 : at->second;
}

std::vector<std::pair<X11TileWindow*, uint32_t>> TileRegistry::shown() const
{
    std::vector<std::pair<X11TileWindow*, uint32_t>> shown;
    for (const auto& [tile, window] : windows_)
        if (tile->tileWindow()->isVisible()) shown.emplace_back(tile, window);
    return shown;
}

bool TileRegistry::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The mask strips the bit marking events sent with SendEvent, so a manager's synthetic
    // configure is matched too; that bit is passed on below as `synthetic`.
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // The window's own, not the copy the root sends where the host watches the stack.
        if (map->event != map->window) return false;
        if (X11TileWindow* tile = tileOf(map->window)) tile->mapped(map->sequence);
        return false;
    }
    if (kind == XCB_CONFIGURE_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // The window's own (again not the root's copy).
        if (e->event != e->window) return false;
        if (X11TileWindow* tile = tileOf(e->window))
            tile->configured(QRect(e->x + e->border_width, e->y + e->border_width, e->width, e->height),
                             e->border_width, (event->response_type & 0x80) != 0);
        return false;
    }
    if (kind == XCB_REPARENT_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (e->event != e->window) return false;
        if (X11TileWindow* tile = tileOf(e->window)) {
            xcb_connection_t* c = xserver::applicationConnection();
            // With no connection the root is none, and any parent then counts as a frame.
            const xcb_window_t root = c ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : XCB_NONE;
            tile->reparented(e->parent != root);
        }
        return false;
    }
    if (kind != XCB_EXPOSE) return false;
    const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
    X11TileWindow* tile = tileOf(expose->window);
    // True takes the expose away from Qt; a count of 0 marks the last of a run of exposes.
    return tile && tile->exposedByMap(expose->sequence, expose->count == 0);
}

} // namespace velk::host
