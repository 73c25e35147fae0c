#include "host/x11/X11Stacking.h"

#include "host/x11/TileRegistry.h"
#include "xserver/SelectionWatch.h"
#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <vector>

#ifdef VELK_HAVE_XCB
#include <QAbstractNativeEventFilter>
#include <xcb/xcb.h>
#endif

namespace velk::host {

#ifdef VELK_HAVE_XCB
namespace {
using xserver::atomNamed;
using xserver::xcbReply;
} // namespace

// The root window's events, as Qt reads them from the connection.
class X11Stacking::Events : public QAbstractNativeEventFilter {
public:
    explicit Events(X11Stacking* stacking) : stacking_(stacking) {}
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type == "xcb_generic_event_t") stacking_->rootEvent(message);
        return false;
    }

private:
    X11Stacking* stacking_;
};
#endif

X11Stacking* X11Stacking::instance()
{
#ifdef VELK_HAVE_XCB
    static QPointer<X11Stacking> made;
    static xcb_connection_t* madeFor = nullptr;
    xcb_connection_t* c = xserver::applicationConnection();
    if (!c) return nullptr;
    if (!made || madeFor != c) {
        // Owned by the application; a new connection (a new application object) gets its own.
        made = new X11Stacking(c);
        made->setParent(qGuiApp);
        madeFor = c;
    }
    return made;
#else
    return nullptr;
#endif
}

X11Stacking::X11Stacking(xcb_connection_t* connection) : connection_(connection)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    supportedAtom_ = atomNamed(c, "_NET_SUPPORTED");
    checkAtom_ = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    belowAtom_ = atomNamed(c, "_NET_WM_STATE_BELOW");
    nameAtom_ = atomNamed(c, "_NET_WM_NAME");
    utf8Atom_ = atomNamed(c, "UTF8_STRING");
    stateAtom_ = atomNamed(c, "_NET_WM_STATE");
    keepsBelow_ = readKeepsBelow(managerThere());
    lowerSoon_.setSingleShot(true);
    lowerSoon_.setInterval(0);
    connect(&lowerSoon_, &QTimer::timeout, this, &X11Stacking::lowerAll);
    rereadSoon_.setSingleShot(true);
    rereadSoon_.setInterval(100);
    connect(&rereadSoon_, &QTimer::timeout, this, &X11Stacking::settle);
    // openbox restarts in well under a second, a replacing manager takes over at once; a busy
    // machine may take a few seconds more.
    noManager_.setSingleShot(true);
    noManager_.setInterval(5000);
    connect(&noManager_, &QTimer::timeout, this, [this] { settled(false); });
    // A new manager takes the screen's selection before it sets its properties; one that owned
    // it and ended (died, restarted) lets it go.
    managerSelection_ = xserver::SelectionWatch::ofScreen(QByteArrayLiteral("WM_S"));
    if (managerSelection_) {
        connect(managerSelection_.get(), &xserver::SelectionWatch::came, this, [this] { rereadSoon_.start(); });
        connect(managerSelection_.get(), &xserver::SelectionWatch::went, this, [this] { rereadSoon_.start(); });
    }
    // Qt watches the root window's properties already; the filter sees them go by.
    events_ = new Events(this);
    qGuiApp->installNativeEventFilter(events_);
#endif
}

X11Stacking::~X11Stacking()
{
#ifdef VELK_HAVE_XCB
    if (qGuiApp) qGuiApp->removeNativeEventFilter(events_);
    delete events_;
#endif
}

bool X11Stacking::managerThere()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    const xcb_get_property_cookie_t checkAsked = xcb_get_property(c, 0, root_, checkAtom_, XCB_ATOM_WINDOW, 0, 1);
    const xcb_get_property_cookie_t supportedAsked = xcb_get_property(c, 0, root_, supportedAtom_, XCB_ATOM_ATOM, 0, 1);
    const auto checkReply = xcbReply(xcb_get_property_reply(c, checkAsked, nullptr));
    xcb_window_t check = XCB_NONE;
    if (checkReply && checkReply->format == 32 && xcb_get_property_value_length(checkReply.get()) == 4)
        check = *static_cast<const xcb_window_t*>(xcb_get_property_value(checkReply.get()));
    // A manager on its way out takes its list away first, while it may still hold the root.
    const auto supported = xcbReply(xcb_get_property_reply(c, supportedAsked, nullptr));
    const bool lists = supported && xcb_get_property_value_length(supported.get()) > 0;
    if (check == XCB_NONE || !lists) return false;
    // Its end is followed (a manager that dies takes nothing away); asking fails where it is
    // gone already.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    const auto error =
        xcbReply(xcb_request_check(c, xcb_change_window_attributes_checked(c, check, XCB_CW_EVENT_MASK, &structure)));
    checkWindow_ = error ? XCB_NONE : check;
    return !error;
#else
    return true;
#endif
}

bool X11Stacking::readKeepsBelow(bool managerThere)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    whyUnmanaged_.clear();
    if (onXWayland()) return true;
    // What a manager that is gone left behind says nothing. (One may run and say nothing of
    // itself: xmonad as it comes.)
    whyUnmanaged_ = QStringLiteral("no running window manager says it keeps windows below the others");
    if (!managerThere) return false;
    // It said it would, and did not.
    whyUnmanaged_ = QStringLiteral(
        "the window manager did not keep the widgets below the others without a frame, as it says it would");
    if (managerDroppedBelow()) return false;
    whyUnmanaged_ = QStringLiteral("the window manager keeps no window below the others");
    // A list of a few hundred atoms at most.
    const auto p = xcbReply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root_, supportedAtom_, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!p || p->format != 32) return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p.get()));
    const auto* end = atoms + xcb_get_property_value_length(p.get()) / 4;
    if (std::find(atoms, end, belowAtom_) == end) return false;
    if (tilesEveryWindow()) {
        whyUnmanaged_ = QStringLiteral("the window manager says it keeps windows below the others, but lays them out "
                                       "in its tiling all the same");
        return false;
    }
    whyUnmanaged_.clear();
    return true;
#else
    (void)managerThere;
    return true;
#endif
}

bool X11Stacking::onXWayland() const
{
#ifdef VELK_HAVE_XCB
    // Under a Wayland compositor the X server is XWayland, and the compositor stacks the X
    // windows by its own rules: an unmanaged window is drawn above every other there, so the
    // tiles stay managed whatever the compositor's manager lists.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return true;
    if (!xwayland_) {
        const char xwayland[] = "XWAYLAND";
        xcb_connection_t* c = connection_;
        const auto ext =
            xcbReply(xcb_query_extension_reply(c, xcb_query_extension(c, sizeof xwayland - 1, xwayland), nullptr));
        xwayland_ = ext && ext->present;
    }
    return *xwayland_;
#else
    return false;
#endif
}

QByteArray X11Stacking::nameOn(uint32_t window) const
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    const auto p =
        xcbReply(xcb_get_property_reply(c, xcb_get_property(c, 0, window, nameAtom_, utf8Atom_, 0, 16), nullptr));
    if (!p) return {};
    QByteArray name(static_cast<const char*>(xcb_get_property_value(p.get())), xcb_get_property_value_length(p.get()));
    // Some write the C string's end with it (matchbox).
    if (const qsizetype end = name.indexOf('\0'); end >= 0) name.truncate(end);
    return name;
#else
    (void)window;
    return {};
#endif
}

QByteArray X11Stacking::managerName()
{
#ifdef VELK_HAVE_XCB
    if (managerThere()) return nameOn(checkWindow_);
    // A manager that has no check window (ratpoison) may name itself on the root: taken only
    // while some manager holds the root's map requests, since a name stays behind there.
    xcb_connection_t* c = connection_;
    const auto a = xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr));
    if (!a || !(a->all_event_masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT)) return {};
    return nameOn(root_);
#else
    return {};
#endif
}

int X11Stacking::widestFrame(const std::vector<uint32_t>& windows) const
{
#ifdef VELK_HAVE_XCB
    // Measured on the server, not taken from _NET_FRAME_EXTENTS, which not every manager sets
    // (sawfish frames a window with a title bar and says nothing). Each window's frame is the
    // root's child it lies in, found a level at a time for all the windows together.
    xcb_connection_t* c = connection_;
    struct Climb {
        xcb_window_t window;
        xcb_window_t top; // the highest window found so far under the root
    };
    std::vector<Climb> climbing;
    climbing.reserve(windows.size());
    for (const uint32_t window : windows)
        climbing.push_back({window, window});
    std::vector<Climb> framed;
    // Managers nest a window a level or two deep; a deeper tree is not followed further.
    constexpr int kLevels = 8;
    for (int level = 0; level < kLevels && !climbing.empty(); ++level) {
        std::vector<xcb_query_tree_cookie_t> asked;
        asked.reserve(climbing.size());
        for (const Climb& climb : climbing)
            asked.push_back(xcb_query_tree(c, climb.top));
        std::vector<Climb> higher;
        for (std::size_t i = 0; i < climbing.size(); ++i) {
            const auto tree = xcbReply(xcb_query_tree_reply(c, asked[i], nullptr));
            if (!tree) continue;
            if (tree->parent != root_) {
                higher.push_back({climbing[i].window, tree->parent});
            } else if (climbing[i].top != climbing[i].window) {
                framed.push_back(climbing[i]);
            }
        }
        climbing = std::move(higher);
    }
    struct Asked {
        xcb_get_geometry_cookie_t frame, inside;
        xcb_translate_coordinates_cookie_t offset;
    };
    std::vector<Asked> asked;
    asked.reserve(framed.size());
    for (const Climb& f : framed)
        asked.push_back({xcb_get_geometry(c, f.top), xcb_get_geometry(c, f.window),
                         xcb_translate_coordinates(c, f.window, f.top, 0, 0)});
    int widest = 0;
    for (const Asked& a : asked) {
        const auto frame = xcbReply(xcb_get_geometry_reply(c, a.frame, nullptr));
        const auto inside = xcbReply(xcb_get_geometry_reply(c, a.inside, nullptr));
        const auto offset = xcbReply(xcb_translate_coordinates_reply(c, a.offset, nullptr));
        if (!frame || !inside || !offset) continue;
        // From the frame's outer edge (its own X border too) to the window's inside, on each side.
        const int border = frame->border_width;
        const int left = offset->dst_x + border;
        const int topSide = offset->dst_y + border;
        const int right = frame->width + border - offset->dst_x - inside->width;
        const int bottom = frame->height + border - offset->dst_y - inside->height;
        widest = std::max({widest, left, topSide, right, bottom});
    }
    return widest;
#else
    (void)windows;
    return 0;
#endif
}

void X11Stacking::checkKeptBelow(const std::vector<uint32_t>& windows)
{
#ifdef VELK_HAVE_XCB
    if (windows.empty() || !keepsBelow_ || checkWindow_ == XCB_NONE || managerDroppedBelow() || onXWayland()) return;
    xcb_connection_t* c = connection_;
    std::vector<xcb_get_property_cookie_t> asked;
    asked.reserve(windows.size());
    for (const uint32_t window : windows)
        asked.push_back(xcb_get_property(c, 0, window, stateAtom_, XCB_ATOM_ATOM, 0, 64));
    bool allBelow = true;
    for (const xcb_get_property_cookie_t& cookie : asked) {
        const auto state = xcbReply(xcb_get_property_reply(c, cookie, nullptr));
        // Gone meanwhile: nothing to be read from it.
        if (!state) continue;
        bool below = false;
        if (state->format == 32) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
            const auto* end = atoms + xcb_get_property_value_length(state.get()) / 4;
            below = std::find(atoms, end, belowAtom_) != end;
        }
        allBelow = allBelow && below;
    }
    // A thin border round the tile (awesome draws 1 px round every window) is taken; a title bar
    // or a handle is a frame the user would click, and the manager raises the window for it.
    constexpr int kBorderPx = 4;
    if (allBelow && widestFrame(windows) <= kBorderPx) return;
    droppedBy_ = checkWindow_;
    keepsBelow_ = false;
    emit managerChanged();
#else
    (void)windows;
#endif
}

bool X11Stacking::tilesEveryWindow() const
{
#ifdef VELK_HAVE_XCB
    // bspwm lists the state, and keeps such a window in its lowest layer, but lays it out in its
    // tiling all the same (all but dialogs and windows of a fixed size): each tile would be
    // shown in a cell of the layout, wherever it was asked to be, with a border, and focused
    // by a click. Only the desktop's own window type keeps a window out of its layout, and that
    // window it leaves unmanaged: the tiles take the host's unmanaged road there, as where the
    // state is not listed. The manager names itself on its check window.
    if (checkWindow_ == XCB_NONE) return false;
    return nameOn(checkWindow_) == "bspwm";
#else
    return false;
#endif
}

void X11Stacking::settle()
{
    if (!managerThere()) {
        // Between two managers (a restart, a replacement): the next one's announcement comes
        // as a change of the same properties.
        if (!noManager_.isActive()) noManager_.start();
        return;
    }
    noManager_.stop();
    settled(true);
}

void X11Stacking::settled(bool managerThere)
{
    const bool below = readKeepsBelow(managerThere);
    if (below != keepsBelow_) {
        keepsBelow_ = below;
        emit managerChanged();
    }
    emit managerSettled();
}

void X11Stacking::keepAtBottom(X11TileWindow* tile)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    TileRegistry* tiles = TileRegistry::instance();
    const xcb_window_t id = tiles ? tiles->windowOf(tile) : XCB_NONE;
    if (id == XCB_NONE) return;
    kept_.insert(tile);
    if (!watchingStack_) {
        // Every restack among the root's children, added to what Qt selects there.
        watchingStack_ = true;
        watchRestacks(true);
    }
    // Looked for once, not for each tile: thousands may be shown at start.
    if (!floorKnown_) findFloor();
    lower(id);
    xcb_flush(c);
#else
    (void)tile;
#endif
}

void X11Stacking::findFloor()
{
#ifdef VELK_HAVE_XCB
    // A manager may keep a window of its own at the bottom of the stack that shows nothing but
    // takes the pointer's clicks over the whole screen (spectrwm, for each screen region): the
    // tiles go just above it, else no click would reach them. Looked for from the bottom up,
    // among the windows that show nothing, up to the first one that shows something.
    floor_ = XCB_NONE;
    floorKnown_ = true;
    xcb_connection_t* c = connection_;
    const auto tree = xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get()); // bottom first
    std::vector<xcb_window_t> others;
    std::vector<xcb_get_window_attributes_cookie_t> asked;
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (!ours(children[i])) {
            others.push_back(children[i]);
            asked.push_back(xcb_get_window_attributes(c, children[i]));
        }
    bool above = false; // past the first window that shows something
    for (std::size_t i = 0; i < others.size(); ++i) {
        const auto a = xcbReply(xcb_get_window_attributes_reply(c, asked[i], nullptr));
        if (a && !above && a->map_state == XCB_MAP_STATE_VIEWABLE) {
            if (a->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                floor_ = others[i];
            else
                above = true;
        }
    }
#endif
}

void X11Stacking::lower(uint32_t window)
{
#ifdef VELK_HAVE_XCB
    if (floor_ != XCB_NONE) {
        const uint32_t values[] = {floor_, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        const uint32_t bottom = XCB_STACK_MODE_BELOW;
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
    }
#else
    (void)window;
#endif
}

void X11Stacking::release(X11TileWindow* tile)
{
    if (!kept_.erase(tile) || !kept_.empty() || !watchingStack_) return;
    // Nothing left to keep down: the root's restacks no longer wake the host.
    watchingStack_ = false;
    floorKnown_ = false;
    watchRestacks(false);
}

void X11Stacking::watchRestacks(bool on)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    if (xcb_connection_has_error(c)) return;
    const auto a = xcbReply(xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr));
    const uint32_t selected = a ? a->your_event_mask : 0;
    const uint32_t mask =
        on ? selected | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : selected & ~uint32_t(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
#else
    (void)on;
#endif
}

bool X11Stacking::ours(uint32_t window) const
{
    const TileRegistry* tiles = TileRegistry::existing();
    X11TileWindow* tile = tiles ? tiles->tileOf(window) : nullptr;
    return tile && kept_.count(tile);
}

void X11Stacking::rootEvent(const void* message)
{
#ifdef VELK_HAVE_XCB
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = static_cast<const xcb_property_notify_event_t*>(message);
        if (e->window == root_ && (e->atom == supportedAtom_ || e->atom == checkAtom_)) rereadSoon_.start();
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        // The manager ended without taking its properties away (it died, or never does).
        const auto* e = static_cast<const xcb_destroy_notify_event_t*>(message);
        if (floor_ != XCB_NONE && e->window == floor_) {
            floor_ = XCB_NONE;
            lowerSoon_.start();
        }
        if (checkWindow_ != XCB_NONE && e->window == checkWindow_) {
            checkWindow_ = XCB_NONE;
            rereadSoon_.start();
        }
        // The manager that dropped the state is gone: a later one may be given the same window
        // id by the server (fvwm started again is), and is judged anew.
        if (droppedBy_ != XCB_NONE && e->window == droppedBy_) droppedBy_ = XCB_NONE;
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        // Another window put at the bottom, or among the tiles: they go under it again.
        const auto* e = static_cast<const xcb_configure_notify_event_t*>(message);
        if (e->event != root_ || kept_.empty()) break;
        const bool onFloor = e->above_sibling == XCB_NONE || ours(e->above_sibling) || e->above_sibling == floor_;
        // A tile raised by someone else (a manager that held it a moment ago): down again. One
        // that has just been put down lies on the floor, or on another tile.
        if (ours(e->window) ? !onFloor : onFloor) lowerSoon_.start();
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        // Given back to the root by a manager that held it: at the top of the stack.
        const auto* e = static_cast<const xcb_reparent_notify_event_t*>(message);
        if (e->event == root_ && e->parent == root_ && ours(e->window)) lowerSoon_.start();
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        // The window the tiles were kept above went: to the bottom with them.
        const auto* e = static_cast<const xcb_unmap_notify_event_t*>(message);
        if (e->event == root_ && floor_ != XCB_NONE && e->window == floor_) lowerSoon_.start();
        break;
    }
    case XCB_CIRCULATE_NOTIFY: {
        const auto* e = static_cast<const xcb_circulate_notify_event_t*>(message);
        if (e->event == root_ && !kept_.empty() && e->place == XCB_PLACE_ON_BOTTOM && !ours(e->window))
            lowerSoon_.start();
        break;
    }
    default:
        break;
    }
#else
    (void)message;
#endif
}

void X11Stacking::lowerAll()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    if (xcb_connection_has_error(c)) return;
    const TileRegistry* tiles = TileRegistry::existing();
    if (!tiles) return;
    findFloor();
    for (X11TileWindow* tile : kept_)
        if (tile->tileWindow()->handle()) lower(tiles->windowOf(tile));
    xcb_flush(c);
#endif
}

} // namespace velk::host
