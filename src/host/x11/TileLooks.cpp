/*
 * Batches the place-and-size reads that tiles ask for. lookSoon records a window in due_ and
 * starts a single-shot gather timer, and look, run when it fires, takes the whole set at once. It
 * sends a translate and a geometry request for each tile still known and visible, then reads every
 * answer and passes each rectangle to the tile's keepPlace. Those marked for the kept-below check
 * go to X11Stacking together in one call.
 */
#include "host/x11/TileLooks.h"

#include "host/x11/TileRegistry.h"
#include "host/x11/X11Stacking.h"
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace velk::host {

namespace {
// How long the first look asked for waits for others to join it.
constexpr int kGatherMs = 100;
} // namespace

TileLooks* TileLooks::instance()
{
    static QPointer<TileLooks> made;
    static xcb_connection_t* madeFor = nullptr;
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return nullptr;
    // A new application connection gets its own instance, rather than one still bound to an older
    // connection.
    if (!made || madeFor != c) {
        made = new TileLooks(c);
        madeFor = c;
    }
    return made;
}

TileLooks::TileLooks(xcb_connection_t* connection) : connection_(connection)
{
    setParent(qGuiApp);
    soon_.setSingleShot(true);
    soon_.setInterval(kGatherMs);
    connect(&soon_, &QTimer::timeout, this, &TileLooks::look);
}

void TileLooks::lookSoon(uint32_t window, bool checkBelow)
{
    // OR-ing keeps the check if any ask in the gather wanted it: lookSoon(w, false) then
    // lookSoon(w, true) leaves true, and the reverse order does too.
    due_[window] |= checkBelow;
    // Later asks do not restart the timer, so the first ask bounds the wait at 100 ms for all that
    // join it.
    if (!soon_.isActive()) soon_.start();
}

void TileLooks::look()
{
    // Taken and emptied up front, so any ask made while this runs starts a fresh gather rather
    // than being lost.
    const auto due = std::exchange(due_, {});
    const TileRegistry* tiles = TileRegistry::existing();
    xcb_connection_t* c = connection_;
    if (!tiles || xcb_connection_has_error(c)) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    struct Asked {
        uint32_t window;
        bool checkBelow;
        xcb_translate_coordinates_cookie_t place;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Asked> asked;
    asked.reserve(due.size());
    for (const auto& [window, checkBelow] : due) {
        // Hidden, removed or made anew since it asked.
        X11TileWindow* tile = tiles->tileOf(window);
        if (!tile || !tile->tileWindow()->isVisible()) continue;
        asked.push_back(
            {window, checkBelow, xcb_translate_coordinates(c, window, root, 0, 0), xcb_get_geometry(c, window)});
    }
    std::vector<uint32_t> checkBelow;
    for (const Asked& a : asked) {
        // Through whatever frame the manager put the window in.
        const auto place = xserver::xcbReply(xcb_translate_coordinates_reply(c, a.place, nullptr));
        const auto geometry = xserver::xcbReply(xcb_get_geometry_reply(c, a.geometry, nullptr));
        X11TileWindow* tile = tiles->tileOf(a.window);
        if (!place || !geometry || !tile) continue;
        tile->keepPlace(QRect(place->dst_x, place->dst_y, geometry->width, geometry->height), geometry->border_width);
        if (a.checkBelow) checkBelow.push_back(a.window);
    }
    if (X11Stacking* stacking = X11Stacking::instance(); stacking && !checkBelow.empty())
        stacking->checkKeptBelow(checkBelow);
}

} // namespace velk::host
