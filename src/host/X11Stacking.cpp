#include "host/X11Stacking.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>

#ifdef VELK_HAVE_XCB
#include <QAbstractNativeEventFilter>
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

xcb_atom_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(r);
    return atom;
}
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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return nullptr;
    if (!made || madeFor != x11->connection()) {
        // Owned by the application; a new connection (a new application object) gets its own.
        made = new X11Stacking(x11->connection());
        made->setParent(qGuiApp);
        madeFor = x11->connection();
    }
    return made;
#else
    return nullptr;
#endif
}

X11Stacking::X11Stacking(void* connection) : connection_(connection)
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = xcb(connection_);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    supportedAtom_ = atomNamed(c, "_NET_SUPPORTED");
    checkAtom_ = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    belowAtom_ = atomNamed(c, "_NET_WM_STATE_BELOW");
    keepsBelow_ = readKeepsBelow();
    lowerSoon_.setSingleShot(true);
    lowerSoon_.setInterval(0);
    connect(&lowerSoon_, &QTimer::timeout, this, &X11Stacking::lowerAll);
    rereadSoon_.setSingleShot(true);
    rereadSoon_.setInterval(100);
    connect(&rereadSoon_, &QTimer::timeout, this, [this] {
        if (readKeepsBelow() == keepsBelow_) return;
        keepsBelow_ = !keepsBelow_;
        emit managerChanged();
    });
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

bool X11Stacking::readKeepsBelow()
{
#ifdef VELK_HAVE_XCB
    xcb_connection_t* c = xcb(connection_);
    // Under a Wayland compositor the X server is XWayland, and the compositor stacks the X
    // windows by its own rules: an unmanaged window is drawn above every other there, so the
    // tiles stay managed whatever the compositor's manager lists.
    if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) return true;
    const char xwayland[] = "XWAYLAND";
    xcb_query_extension_reply_t* ext =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof xwayland - 1, xwayland), nullptr);
    const bool onXWayland = ext && ext->present;
    free(ext);
    if (onXWayland) return true;
    // A list of a few hundred atoms at most.
    xcb_get_property_reply_t* p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root_, supportedAtom_, XCB_ATOM_ATOM, 0, 1024), nullptr);
    bool below = false;
    if (p && p->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
        below = std::find(atoms, atoms + xcb_get_property_value_length(p) / 4, belowAtom_) !=
                atoms + xcb_get_property_value_length(p) / 4;
    }
    free(p);
    return below;
#else
    return true;
#endif
}

void X11Stacking::keepAtBottom(QWindow* window)
{
#ifdef VELK_HAVE_XCB
    if (std::find(kept_.begin(), kept_.end(), window) == kept_.end()) kept_.push_back(window);
    xcb_connection_t* c = xcb(connection_);
    if (!watchingStack_) {
        // Every restack among the root's children, added to what Qt selects there.
        watchingStack_ = true;
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr);
        const uint32_t mask = (a ? a->your_event_mask : 0) | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        free(a);
        xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    }
    const uint32_t bottom = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, xcb_window_t(window->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
    xcb_flush(c);
#else
    (void)window;
#endif
}

void X11Stacking::release(QWindow* window)
{
    if (!std::erase(kept_, window) || !kept_.empty() || !watchingStack_) return;
#ifdef VELK_HAVE_XCB
    // Nothing left to keep down: the root's restacks no longer wake the host.
    watchingStack_ = false;
    xcb_connection_t* c = xcb(connection_);
    if (xcb_connection_has_error(c)) return;
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr);
    const uint32_t mask = (a ? a->your_event_mask : 0) & ~uint32_t(XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    free(a);
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
#endif
}

bool X11Stacking::ours(uint32_t window) const
{
    return std::any_of(kept_.begin(), kept_.end(),
                       [&](QWindow* w) { return w->handle() && uint32_t(w->winId()) == window; });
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
    case XCB_CONFIGURE_NOTIFY: {
        // Another window put at the bottom, or among the tiles: they go under it again.
        const auto* e = static_cast<const xcb_configure_notify_event_t*>(message);
        if (e->event != root_ || kept_.empty() || ours(e->window)) break;
        if (e->above_sibling == XCB_NONE || ours(e->above_sibling)) lowerSoon_.start();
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
    xcb_connection_t* c = xcb(connection_);
    if (xcb_connection_has_error(c)) return;
    const uint32_t bottom = XCB_STACK_MODE_BELOW;
    for (QWindow* w : kept_)
        if (w->handle()) xcb_configure_window(c, xcb_window_t(w->winId()), XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
    xcb_flush(c);
#endif
}

} // namespace velk::host
