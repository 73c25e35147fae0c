#include "host/x11/TileWithdrawal.h"

#include "host/x11/ManagerChangeCheck.h"
#include "host/x11/TileRegistry.h"
#include "host/x11/X11Stacking.h"
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QWindow>

#include <chrono>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace velk::host {

using xserver::xcbReply;

void withdrawAllTiles()
{
    TileRegistry* registry = TileRegistry::existing();
    xcb_connection_t* c = xserver::applicationConnection();
    if (!registry || !c) return;
    ManagerChangeCheck::of(registry)->stop();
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
