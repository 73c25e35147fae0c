#include "host/CompositorWatch.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>

#ifdef VELK_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <xcb/xcb.h>
#ifdef VELK_HAVE_XFIXES
#include <xcb/xfixes.h>
#endif
#endif

namespace velk::host {

// Takes the server's word on the selection from the event queue Qt reads for the program.
class CompositorEvents : public QAbstractNativeEventFilter {
public:
    CompositorEvents(CompositorWatch* watch, uint32_t selection, uint8_t notifyEvent)
        : watch_(watch), selection_(selection), notifyEvent_(notifyEvent)
    {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#ifdef VELK_HAVE_XFIXES
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != notifyEvent_) return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        if (notify->selection == selection_) watch_->set(notify->owner != XCB_NONE);
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false; // Qt follows selections too (the clipboard's)
    }

private:
    CompositorWatch* watch_;
    uint32_t selection_;
    uint8_t notifyEvent_;
};

CompositorWatch::CompositorWatch(bool compositing) : compositing_(compositing) {}

CompositorWatch::~CompositorWatch() = default;

CompositorWatch* CompositorWatch::ofX11()
{
#ifdef VELK_HAVE_XCB
    // Ends with the application object, whose connection it watches.
    static QPointer<CompositorWatch> watch;
    if (watch) return watch;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return nullptr;
    xcb_connection_t* c = x11->connection();
    // The screen named in DISPLAY, as Qt opened it: the tiles are on its root.
    int screenNumber = 0;
    const QByteArray display = qgetenv("DISPLAY");
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screenNumber = display.mid(dot + 1).toInt();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t selection = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(atom);
    if (selection == XCB_ATOM_NONE) return nullptr;
#ifdef VELK_HAVE_XFIXES
    // Asked for before the owner is read, so no change falls between the two.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    const bool told = xfixes && xfixes->present;
    if (told)
        xcb_xfixes_select_selection_input(c, screens.data->root, selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    const uint8_t notifyEvent = told ? uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY) : 0;
#else
    const bool told = false;
    const uint8_t notifyEvent = 0;
#endif
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    // Where the server cannot tell when one starts, a compositor is taken to run: a tile's
    // corners may then show black, but a running compositor never finds a tile cut.
    const bool compositing = !told || !owner || owner->owner != XCB_NONE;
    free(owner);
    watch = new CompositorWatch(compositing);
    watch->setParent(qGuiApp);
    if (told) {
        watch->events_ = std::make_unique<CompositorEvents>(watch, selection, notifyEvent);
        qGuiApp->installNativeEventFilter(watch->events_.get());
    }
    return watch;
#else
    return nullptr;
#endif
}

void CompositorWatch::set(bool compositing)
{
    if (compositing == compositing_) return;
    compositing_ = compositing;
    emit compositingChanged(compositing);
}

} // namespace velk::host
