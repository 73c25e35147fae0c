#include "host/x11/TileRegistry.h"

#include "host/x11/ManagerChangeCheck.h"
#include "host/x11/X11Stacking.h"
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QGuiApplication>
#include <QWindow>

#include <chrono>
#include <thread>
#include <xcb/xcb.h>

namespace velk::host {

using xserver::xcbReply;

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
    // Looks at every tile after a change of window manager.
    new ManagerChangeCheck(this);
}

TileRegistry::~TileRegistry()
{
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

void TileRegistry::add(X11TileWindow* tile, uint32_t window)
{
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
    const uint8_t kind = event->response_type & 0x7f;
    if (kind == XCB_MAP_NOTIFY) {
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // The window's own, not the copy the root sends where the host watches the stack.
        if (map->event != map->window) return false;
        if (X11TileWindow* tile = tileOf(map->window)) tile->mapped(map->sequence);
        return false;
    }
    if (kind != XCB_EXPOSE) return false;
    const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
    X11TileWindow* tile = tileOf(expose->window);
    return tile && tile->exposedByMap(expose->sequence, expose->count == 0);
}

void withdrawAllTiles()
{
    TileRegistry* registry = TileRegistry::existing();
    xcb_connection_t* c = xserver::applicationConnection();
    if (!registry || !c) return;
    if (auto* check = registry->findChild<ManagerChangeCheck*>()) check->stop();
    const auto shown = registry->shown();
    if (shown.empty()) return;
    const xcb_atom_t wmState = xserver::atomNamed(c, "WM_STATE", true);
    // Those of `windows` a manager holds as its own (it has said their state, and not
    // Withdrawn), asked all at once.
    auto held = [&](const std::vector<xcb_window_t>& windows) {
        std::vector<xcb_get_property_cookie_t> asked;
        asked.reserve(windows.size());
        for (xcb_window_t window : windows)
            asked.push_back(xcb_get_property(c, 0, window, wmState, wmState, 0, 1));
        std::vector<xcb_window_t> still;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            const auto r = xcbReply(xcb_get_property_reply(c, asked[i], nullptr));
            if (r && xcb_get_property_value_length(r.get()) >= 4 &&
                *static_cast<const uint32_t*>(xcb_get_property_value(r.get())) != 0) // 0: Withdrawn
                still.push_back(windows[i]);
        }
        return still;
    };
    std::vector<xcb_window_t> windows;
    windows.reserve(shown.size());
    for (const auto& [tile, window] : shown)
        windows.push_back(window);
    std::vector<xcb_window_t> holding = wmState == XCB_ATOM_NONE ? windows : held(windows);
    // All unmapped in one go: the manager is told of every one before it acts on any.
    X11Stacking* stacking = X11Stacking::instance();
    for (const auto& [tile, window] : shown) {
        if (stacking) stacking->release(tile);
        tile->tileWindow()->hide();
    }
    xcb_flush(c);
    // The manager withdraws a window by saying so in its WM_STATE: once every one it held is,
    // it has nothing of the host's left to do.
    for (int round = 0; !holding.empty() && wmState != XCB_ATOM_NONE && round < 200; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        holding = held(holding);
    }
}

} // namespace velk::host
