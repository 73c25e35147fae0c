#include "host/x11/TileFocus.h"

#include "host/x11/TileRegistry.h"
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

namespace velk::host {

namespace {
// A manager that hands the focus straight back to a tile after each return would keep both busy:
// this many returns in a second at most, then the tile is left with it until the next second.
constexpr int kReturnsPerSecond = 20;
} // namespace

TileFocus* TileFocus::instance()
{
    if (made_) return made_;
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return nullptr;
    made_ = new TileFocus(c);
    return made_;
}

TileFocus::TileFocus(xcb_connection_t* connection) : connection_(connection)
{
    setParent(qGuiApp);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    activeAtom_ = xserver::atomNamed(connection_, "_NET_ACTIVE_WINDOW");
    if (const uint32_t active = activeWindow(); !isTile(active)) lastUserWindow_ = active;
    returns_.start();
    // Qt watches the root window's properties and every one of its windows' focus already.
    qGuiApp->installNativeEventFilter(this);
}

TileFocus::~TileFocus()
{
    if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
}

uint32_t TileFocus::activeWindow() const
{
    const auto p = xserver::xcbReply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!p || p->format != 32 || xcb_get_property_value_length(p.get()) != 4) return XCB_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(p.get()));
}

bool TileFocus::isTile(uint32_t window) const
{
    const TileRegistry* tiles = TileRegistry::existing();
    return window != XCB_NONE && tiles && tiles->tileOf(window);
}

uint32_t TileFocus::userWindow() const
{
    if (lastUserWindow_ == XCB_NONE || isTile(lastUserWindow_)) return XCB_NONE;
    const auto a = xserver::xcbReply(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, lastUserWindow_), nullptr));
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE ? lastUserWindow_ : XCB_NONE;
}

bool TileFocus::nativeEventFilter(const QByteArray& type, void* message, qintptr*)
{
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = static_cast<const xcb_property_notify_event_t*>(message);
        if (e->window != root_ || e->atom != activeAtom_) break;
        const uint32_t active = activeWindow();
        if (isTile(active))
            giveBack(active);
        else if (active != XCB_NONE)
            lastUserWindow_ = active;
        break;
    }
    case XCB_FOCUS_IN: {
        // The keyboard given to the tile itself; not where it merely passes by it (the pointer's
        // window while the focus follows the pointer), nor the end of a grab.
        const auto* e = static_cast<const xcb_focus_in_event_t*>(message);
        if (e->mode != XCB_NOTIFY_MODE_NORMAL && e->mode != XCB_NOTIFY_MODE_WHILE_GRABBED) break;
        if (e->detail > XCB_NOTIFY_DETAIL_NONLINEAR_VIRTUAL) break;
        if (isTile(e->event)) giveBack(e->event);
        break;
    }
    default:
        break;
    }
    return false;
}

void TileFocus::giveBack(uint32_t fromTile)
{
    if (returns_.elapsed() >= 1000) {
        returns_.restart();
        returnCount_ = 0;
    }
    if (++returnCount_ > kReturnsPerSecond) return;
    xcb_connection_t* c = connection_;
    const uint32_t user = userWindow();
    if (user == XCB_NONE) {
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
        xcb_flush(c);
        return;
    }
    // Asked as a pager asks for the user (source 2), which managers follow without weighing it
    // against the focus they would rather keep; and set directly for one that does not listen.
    xcb_client_message_event_t activate{};
    activate.response_type = XCB_CLIENT_MESSAGE;
    activate.format = 32;
    activate.window = user;
    activate.type = activeAtom_;
    activate.data.data32[0] = 2;
    activate.data.data32[1] = XCB_CURRENT_TIME;
    activate.data.data32[2] = fromTile;
    xcb_send_event(c, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&activate));
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, user, XCB_CURRENT_TIME);
    xcb_flush(c);
}

} // namespace velk::host
