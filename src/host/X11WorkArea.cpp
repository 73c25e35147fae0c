#include "host/X11WorkArea.h"
#include "host/XcbAtom.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <cmath>

#ifdef VELK_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
#endif

namespace velk::host {

#ifdef VELK_HAVE_XCB
namespace {
xcb_connection_t* xcb(void* connection)
{
    return static_cast<xcb_connection_t*>(connection);
}

std::vector<uint32_t> cardinals(xcb_get_property_reply_t* p)
{
    std::vector<uint32_t> values;
    if (p && p->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p));
        values.assign(v, v + xcb_get_property_value_length(p) / 4);
    }
    return values;
}
} // namespace
#endif

X11WorkArea* X11WorkArea::instance()
{
#ifdef VELK_HAVE_XCB
    static QPointer<X11WorkArea> made;
    static xcb_connection_t* triedFor = nullptr;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return nullptr;
    // Once per connection of Qt's (a new application object has its own): a display that
    // refused the second connection would refuse it again.
    if (triedFor == x11->connection()) return made;
    triedFor = x11->connection();
    delete made;
    // The display Qt opened, as DISPLAY names it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    made = new X11WorkArea(c);
    made->setParent(qGuiApp);
    return made;
#else
    return nullptr;
#endif
}

X11WorkArea::X11WorkArea(void* connection) : connection_(connection)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = xcb(connection_);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root_ = screen->root;
    workAreaAtom_ = atomNamed(c, "_NET_WORKAREA");
    strutAtom_ = atomNamed(c, "_NET_WM_STRUT");
    strutPartialAtom_ = atomNamed(c, "_NET_WM_STRUT_PARTIAL");
    typeAtom_ = atomNamed(c, "_NET_WM_WINDOW_TYPE");
    dockAtom_ = atomNamed(c, "_NET_WM_WINDOW_TYPE_DOCK");
    // Windows mapped, unmapped, framed or gone on the root, and the root's own properties.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    rereadSoon_.setSingleShot(true);
    rereadSoon_.setInterval(50);
    connect(&rereadSoon_, &QTimer::timeout, this, [this] {
        const bool published = published_;
        const std::vector<Strut> struts = struts_;
        const QSize root = rootSize_;
        reread();
        if (published != published_ || struts != struts_ || root != rootSize_) emit changed();
    });
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11WorkArea::readEvents);
    reread();
#endif
}

X11WorkArea::~X11WorkArea()
{
#ifdef VELK_HAVE_XCB
    notifier_.reset();
    xcb_disconnect(xcb(connection_));
#endif
}

void X11WorkArea::readEvents()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = xcb(connection_);
    // Started once for a burst, not again at each event: restarting a timer makes Qt look
    // through every timer of the thread, of which a host of thousands of tiles has thousands,
    // and the tiles' windows come here as thousands of maps.
    auto rereadSoon = [this] {
        if (!rereadSoon_.isActive()) rereadSoon_.start();
    };
    while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            rereadSoon();
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
            if (p->atom == workAreaAtom_ || p->atom == strutAtom_ || p->atom == strutPartialAtom_) rereadSoon();
            break;
        }
        default:
            break;
        }
        free(e);
    }
    // The server is gone (the session ends): nothing more will come.
    if (xcb_connection_has_error(c)) notifier_->setEnabled(false);
#endif
}

void X11WorkArea::reread()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = xcb(connection_);
    if (xcb_connection_has_error(c)) return;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, root_), nullptr);
    if (g) rootSize_ = QSize(g->width, g->height);
    free(g);
    xcb_get_property_reply_t* w =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root_, workAreaAtom_, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    published_ = w && w->format == 32 && xcb_get_property_value_length(w) >= 16;
    free(w);
    struts_.clear();
    // The manager's work area holds the bars' claims as it weighs them.
    if (published_) {
        readEvents();
        return;
    }
    // The program's own windows claim nothing and may be many (a tile each): left out unread.
    std::set<uint32_t> ours;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle()) ours.insert(uint32_t(window->winId()));
    auto childrenOf = [&](xcb_window_t parent) {
        std::vector<xcb_window_t> children;
        xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr);
        if (t) {
            const xcb_window_t* v = xcb_query_tree_children(t);
            for (int i = 0; i < xcb_query_tree_children_length(t); ++i)
                if (!ours.count(v[i])) children.push_back(v[i]);
        }
        free(t);
        return children;
    };
    // The root's windows, and one level inside each: where a reparenting manager keeps the
    // bar's own window in a frame of its making. Every request of a level goes out before the
    // first answer is waited for.
    std::vector<xcb_window_t> windows = childrenOf(root_);
    {
        std::vector<xcb_query_tree_cookie_t> trees;
        trees.reserve(windows.size());
        for (xcb_window_t window : windows)
            trees.push_back(xcb_query_tree(c, window));
        const size_t top = windows.size();
        for (size_t i = 0; i < top; ++i) {
            xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, trees[i], nullptr);
            if (!t) continue;
            const xcb_window_t* v = xcb_query_tree_children(t);
            for (int k = 0; k < xcb_query_tree_children_length(t); ++k)
                if (!ours.count(v[k])) windows.push_back(v[k]);
            free(t);
        }
    }
    struct Asked {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_property_cookie_t partial, plain, type;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    for (xcb_window_t window : windows)
        asked.push_back({xcb_get_window_attributes(c, window),
                         xcb_get_property(c, 0, window, strutPartialAtom_, XCB_ATOM_CARDINAL, 0, 12),
                         xcb_get_property(c, 0, window, strutAtom_, XCB_ATOM_CARDINAL, 0, 4),
                         xcb_get_property(c, 0, window, typeAtom_, XCB_ATOM_ATOM, 0, 8)});
    for (size_t i = 0; i < windows.size(); ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr);
        xcb_get_property_reply_t* partial = xcb_get_property_reply(c, asked[i].partial, nullptr);
        xcb_get_property_reply_t* plain = xcb_get_property_reply(c, asked[i].plain, nullptr);
        xcb_get_property_reply_t* type = xcb_get_property_reply(c, asked[i].type, nullptr);
        const std::vector<uint32_t> types = cardinals(type);
        const bool dock = std::find(types.begin(), types.end(), dockAtom_) != types.end();
        const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
        // Partial first: a window that sets both means the partial one.
        std::optional<Strut> strut = strutFrom(cardinals(partial), rootSize_);
        if (!strut) strut = strutFrom(cardinals(plain), rootSize_);
        if (strut && viewable) struts_.push_back(*strut);
        // Followed from now on: a bar that changes what it keeps, or a dock that starts keeping
        // something after it was mapped (other windows' many property changes would only wake
        // the host). Only this connection's own selection on the window changes.
        if (a && (strut || dock) && !watched_.count(windows[i])) {
            const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, windows[i], XCB_CW_EVENT_MASK, &mask);
            watched_.insert(windows[i]);
        }
        free(a);
        free(partial);
        free(plain);
        free(type);
    }
    // Windows that are gone are forgotten (their ids may come back for others).
    const std::set<uint32_t> present(windows.begin(), windows.end());
    std::erase_if(watched_, [&](uint32_t w) { return !present.count(w); });
    xcb_flush(c);
    // Events read while the answers were waited for are in the queue, where the socket's
    // notifier does not see them.
    readEvents();
#endif
}

QRect X11WorkArea::clearArea(const QScreen* screen) const
{
    if (!screen) return {};
    if (published_ || struts_.empty()) return screen->availableGeometry();
    // Struts are in the server's pixels; the screen's corner is too, its size logical.
    const QRect logical = screen->geometry();
    const qreal dpr = screen->devicePixelRatio();
    const QRect native(logical.topLeft(), (QSizeF(logical.size()) * dpr).toSize());
    const QRect left = areaLeftByStruts(native, rootSize_, struts_);
    auto inward = [&](int pixels) { return int(std::ceil(pixels / dpr)); };
    return logical.adjusted(inward(left.left() - native.left()), inward(left.top() - native.top()),
                            -inward(native.right() - left.right()), -inward(native.bottom() - left.bottom()));
}

} // namespace velk::host
