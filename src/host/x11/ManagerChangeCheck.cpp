#include "host/x11/ManagerChangeCheck.h"

#include "host/HostLog.h"
#include "host/x11/TileRegistry.h"
#include "host/x11/X11Stacking.h"
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QPointer>
#include <QStringList>
#include <QWindow>

#include <iterator>
#include <optional>
#include <xcb/xcb.h>

namespace velk::host {

namespace {
// Looked at soon after the change, then less often while the new manager takes the windows in:
// one it has just mapped may be shown again by a check that came too early, never one left
// unmapped for good.
constexpr int kCheckAfterMs[] = {300, 1000, 2500, 5000};
} // namespace

ManagerChangeCheck* ManagerChangeCheck::of(TileRegistry* registry)
{
    if (auto* made = registry->findChild<ManagerChangeCheck*>(QString(), Qt::FindDirectChildrenOnly)) return made;
    return new ManagerChangeCheck(registry);
}

ManagerChangeCheck::ManagerChangeCheck(TileRegistry* registry) : QObject(registry), registry_(registry)
{
    next_.setSingleShot(true);
    connect(&next_, &QTimer::timeout, this, &ManagerChangeCheck::check);
    if (X11Stacking* stacking = X11Stacking::instance())
        connect(stacking, &X11Stacking::managerSettled, this, &ManagerChangeCheck::start);
}

void ManagerChangeCheck::start()
{
    round_ = 0;
    offScreen_.clear();
    next_.start(kCheckAfterMs[0]);
}

void ManagerChangeCheck::check()
{
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    struct Asked {
        X11TileWindow* tile;
        QPointer<QWindow> window;
        xcb_get_window_attributes_cookie_t attributes;
        xcb_translate_coordinates_cookie_t place;
        xcb_get_geometry_cookie_t size;
    };
    // All asked at once, then all answers read: one round trip for every tile.
    std::vector<Asked> asked;
    for (const auto& [tile, window] : registry_->shown())
        asked.push_back({tile, tile->tileWindow(), xcb_get_window_attributes(c, window),
                         xcb_translate_coordinates(c, window, root, 0, 0), xcb_get_geometry(c, window)});
    const bool last = ++round_ == int(std::size(kCheckAfterMs));
    QStringList unseen;
    std::unordered_set<X11TileWindow*> nowOff;
    for (const Asked& a : asked) {
        const auto attributes = xserver::xcbReply(xcb_get_window_attributes_reply(c, a.attributes, nullptr));
        const auto place = xserver::xcbReply(xcb_translate_coordinates_reply(c, a.place, nullptr));
        const auto size = xserver::xcbReply(xcb_get_geometry_reply(c, a.size, nullptr));
        const uint8_t state = attributes ? attributes->map_state : uint8_t(XCB_MAP_STATE_UNMAPPED);
        // Hidden or gone meanwhile (a widget removed while the answers came).
        if (!a.window || !a.window->isVisible()) continue;
        if (state == XCB_MAP_STATE_VIEWABLE) {
            // A tiling manager that held it may have left it at the size it gave it.
            if (place && size)
                a.tile->keepPlace(QRect(place->dst_x, place->dst_y, size->width, size->height), size->border_width);
            continue;
        }
        // Unmapped: asked for again. Mapped inside a frame its manager has not shown yet
        // (unviewable): the manager's to finish.
        if (state == XCB_MAP_STATE_UNMAPPED) a.tile->showAgain();
        // Off screen for two looks running, not merely just shown (a widget added meanwhile).
        if (last && offScreen_.count(a.tile)) unseen << a.window->title();
        nowOff.insert(a.tile);
    }
    offScreen_ = std::move(nowOff);
    if (!last) {
        next_.start(kCheckAfterMs[round_] - kCheckAfterMs[round_ - 1]);
        return;
    }
    if (!unseen.isEmpty())
        qCWarning(lcHost).noquote()
            << QStringLiteral("the window manager has not shown %1 widget(s) since it changed (%2); they are asked "
                              "for again when the window manager next changes, or when the host starts again")
                   .arg(unseen.size())
                   .arg(unseen.join(QStringLiteral(", ")));
}

} // namespace velk::host
