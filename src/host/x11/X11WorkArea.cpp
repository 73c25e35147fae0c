#include "host/x11/X11WorkArea.h"

#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QWindow>
#include <algorithm>
#include <cmath>

#ifdef VELK_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace velk::host {

#ifdef VELK_HAVE_XCB
namespace {
using xserver::atomNamed;
using xserver::XcbReply;
using xserver::xcbReply;

std::vector<uint32_t> cardinals(const XcbReply<xcb_get_property_reply_t>& p)
{
    std::vector<uint32_t> values;
    if (p && p->format == 32) {
        const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(p.get()));
        values.assign(v, v + xcb_get_property_value_length(p.get()) / 4);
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
    xcb_connection_t* qt = xserver::applicationConnection();
    if (!qt) return nullptr;
    // Once per connection of Qt's (a new application object has its own): a display that
    // refused the second connection would refuse it again.
    if (triedFor == qt) return made;
    triedFor = qt;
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

X11WorkArea::X11WorkArea(xcb_connection_t* connection) : connection_(connection)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root_ = screen->root;
    workAreaAtom_ = atomNamed(c, "_NET_WORKAREA");
    strutAtom_ = atomNamed(c, "_NET_WM_STRUT");
    strutPartialAtom_ = atomNamed(c, "_NET_WM_STRUT_PARTIAL");
    typeAtom_ = atomNamed(c, "_NET_WM_WINDOW_TYPE");
    dockAtom_ = atomNamed(c, "_NET_WM_WINDOW_TYPE_DOCK");
    supportedAtom_ = atomNamed(c, "_NET_SUPPORTED");
    checkAtom_ = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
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
    // Whether the bars' claims are read depends on how many screens there are.
    auto rereadSoon = [this] {
        if (!rereadSoon_.isActive()) rereadSoon_.start();
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, rereadSoon);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, rereadSoon);
    notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &X11WorkArea::readEvents);
    reread();
#endif
}

X11WorkArea::~X11WorkArea()
{
#ifdef VELK_HAVE_XCB
    notifier_.reset();
    xcb_disconnect(connection_);
#endif
}

void X11WorkArea::readEvents()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    // Started once for a burst, not again at each event: restarting a timer makes Qt look
    // through every timer of the thread, of which a host of thousands of tiles has thousands,
    // and the tiles' windows come here as thousands of maps.
    auto rereadSoon = [this] {
        if (!rereadSoon_.isActive()) rereadSoon_.start();
    };
    while (const auto e = xcbReply(xcb_poll_for_event(c))) {
        switch (e->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
        case XCB_UNMAP_NOTIFY:
        case XCB_DESTROY_NOTIFY:
        case XCB_REPARENT_NOTIFY:
            rereadSoon();
            break;
        case XCB_PROPERTY_NOTIFY: {
            const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e.get());
            if (p->atom == workAreaAtom_ || p->atom == strutAtom_ || p->atom == strutPartialAtom_ ||
                p->atom == supportedAtom_ || p->atom == checkAtom_)
                rereadSoon();
            break;
        }
        default:
            break;
        }
    }
    // The server is gone (the session ends): nothing more will come.
    if (xcb_connection_has_error(c)) notifier_->setEnabled(false);
#endif
}

void X11WorkArea::reread()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    if (xcb_connection_has_error(c)) return;
    if (const auto g = xcbReply(xcb_get_geometry_reply(c, xcb_get_geometry(c, root_), nullptr)))
        rootSize_ = QSize(g->width, g->height);
    const auto w = xcbReply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root_, workAreaAtom_, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    published_ =
        w && w->format == 32 && xcb_get_property_value_length(w.get()) >= 16 && runningManagerLists(workAreaAtom_);
    struts_.clear();
    // The manager's work area holds the bars' claims as it weighs them, on one screen. It is
    // one rectangle for the whole root, and Qt gives each of several screens that rectangle's
    // part of it or its whole geometry: there the bars' own claims say which screen each keeps
    // room on.
    if (!strutsPerScreen()) {
        readEvents();
        return;
    }
    // The program's own windows claim nothing and may be many (a tile each): left out unread.
    std::set<uint32_t> ours;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window->handle()) ours.insert(uint32_t(window->winId()));
    auto childrenOf = [&](xcb_window_t parent) {
        std::vector<xcb_window_t> children;
        if (const auto t = xcbReply(xcb_query_tree_reply(c, xcb_query_tree(c, parent), nullptr))) {
            const xcb_window_t* v = xcb_query_tree_children(t.get());
            for (int i = 0; i < xcb_query_tree_children_length(t.get()); ++i)
                if (!ours.count(v[i])) children.push_back(v[i]);
        }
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
            const auto t = xcbReply(xcb_query_tree_reply(c, trees[i], nullptr));
            if (!t) continue;
            const xcb_window_t* v = xcb_query_tree_children(t.get());
            for (int k = 0; k < xcb_query_tree_children_length(t.get()); ++k)
                if (!ours.count(v[k])) windows.push_back(v[k]);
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
        const auto a = xcbReply(xcb_get_window_attributes_reply(c, asked[i].attributes, nullptr));
        const auto partial = xcbReply(xcb_get_property_reply(c, asked[i].partial, nullptr));
        const auto plain = xcbReply(xcb_get_property_reply(c, asked[i].plain, nullptr));
        const auto type = xcbReply(xcb_get_property_reply(c, asked[i].type, nullptr));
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

bool X11WorkArea::runningManagerLists(uint32_t atom)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = connection_;
    auto listed = [&](const XcbReply<xcb_get_property_reply_t>& p) {
        const std::vector<uint32_t> atoms = cardinals(p);
        return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
    };
    const xcb_get_property_cookie_t checkAsked = xcb_get_property(c, 0, root_, checkAtom_, XCB_ATOM_WINDOW, 0, 1);
    // A list of a few hundred atoms at most.
    const xcb_get_property_cookie_t rootAsked = xcb_get_property(c, 0, root_, supportedAtom_, XCB_ATOM_ATOM, 0, 1024);
    const auto checkReply = xcbReply(xcb_get_property_reply(c, checkAsked, nullptr));
    const bool onRoot = listed(xcbReply(xcb_get_property_reply(c, rootAsked, nullptr)));
    const std::vector<uint32_t> check = cardinals(checkReply);
    if (check.empty() || check[0] == XCB_NONE) return false;
    // What a manager that died set stays on the root, its check window gone with it: asking
    // that window fails.
    xcb_generic_error_t* gone = nullptr;
    const auto own = xcbReply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, check[0], supportedAtom_, XCB_ATOM_ATOM, 0, 1024), &gone));
    if (gone) {
        free(gone);
        return false;
    }
    // Its end is followed where it is not the root's own child (whose end the root tells).
    if (checkWindow_ != check[0]) {
        const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, check[0], XCB_CW_EVENT_MASK, &structure);
        checkWindow_ = check[0];
    }
    return onRoot || listed(own);
#else
    (void)atom;
    return false;
#endif
}

bool X11WorkArea::strutsPerScreen() const
{
    return !published_ || QGuiApplication::screens().size() > 1;
}

QRect X11WorkArea::clearArea(const QScreen* screen) const
{
    if (!screen) return {};
    if (!strutsPerScreen()) return screen->availableGeometry();
    // No bar: each screen whole, whatever a work area takes off it (one several screens share,
    // or one a manager that died left behind; Qt gives that as the available geometry).
    if (struts_.empty()) return screen->geometry();
    // Struts are in the server's pixels; the screen's corner is too, its size logical.
    return logicalAreaLeft(screen->geometry(), screen->devicePixelRatio(), rootSize_, struts_);
}

} // namespace velk::host
