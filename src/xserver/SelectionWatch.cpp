/*
 * Follows who owns one X selection on the program's own XCB connection and emits came or went when
 * that changes. ofScreen builds the selection's name from a prefix and the display's screen
 * number, turns it into an atom and asks XFixes for owner-change events on that screen's root. It
 * then reads the current owner once. Events, a native event filter on the application, picks those
 * notifications out of the event stream Qt reads and passes each new owner to take, which drops
 * repeats and emits.
 */
#include "xserver/SelectionWatch.h"

#include "xserver/X11Connection.h"
#include "xserver/XcbReply.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace velk::xserver {

// The server's word on the selection, from the event queue Qt reads for the program.
class SelectionWatch::Events : public QAbstractNativeEventFilter {
public:
    // Installs itself on construction, so a QGuiApplication must already exist.
    Events(SelectionWatch* watch, uint8_t notifyEvent) : watch_(watch), notifyEvent_(notifyEvent)
    {
        qGuiApp->installNativeEventFilter(this);
    }
    ~Events() override
    {
        // Checks qGuiApp first because the application may already be destroyed when the watch
        // goes.
        if (qGuiApp) qGuiApp->removeNativeEventFilter(this);
    }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        // Only XCB events come through under this type name; anything else is left alone.
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // Masking with 0x7f clears the bit that marks an event sent by another client, so those
        // events match as well; notifyEvent_ is XFixes' base event plus the selection-notify
        // offset.
        if ((event->response_type & 0x7f) != notifyEvent_) return false;
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        // Other selections' notifications pass by untouched.
        if (notify->selection == watch_->selection_) watch_->take(notify->owner);
        return false; // Qt follows selections too (the clipboard's, the tray's)
    }

private:
    SelectionWatch* watch_;
    uint8_t notifyEvent_;
};

// Private: watches are made only through ofScreen, and the owner starts at none until ofScreen
// reads it.
SelectionWatch::SelectionWatch(uint32_t selection, QObject* parent) : QObject(parent), selection_(selection) {}

// Defined here, where Events is a complete type, so the unique_ptr can destroy it.
SelectionWatch::~SelectionWatch() = default;

std::unique_ptr<SelectionWatch> SelectionWatch::ofScreen(const QByteArray& prefix, QObject* parent)
{
    // Null when the application is not on X11 or its connection has failed.
    xcb_connection_t* c = applicationConnection();
    if (!c) return nullptr;
    const int screen = displayScreen();
    const QByteArray name = prefix + QByteArray::number(screen);
    const xcb_atom_t selection = atomNamed(c, name.constData());
    // Null when the atom cannot be obtained.
    if (selection == XCB_ATOM_NONE) return nullptr;
    std::unique_ptr<SelectionWatch> watch(new SelectionWatch(selection, parent));
    // Asked for before the owner is read, so that no change falls between the two. Qt has
    // agreed XFixes' version on this connection already.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    // Without XFixes, told_ stays false and no filter is made, so owner_ is never updated after
    // the read below.
    watch->told_ = xfixes && xfixes->present;
    if (watch->told_) {
        xcb_xfixes_select_selection_input(c, rootOf(c, screen), selection,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        watch->events_ =
            std::make_unique<Events>(watch.get(), uint8_t(xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY));
    }
    // A failed owner query counts as no owner.
    const auto owner = xcbReply(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    watch->owner_ = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    return watch;
}

void SelectionWatch::take(uint32_t owner)
{
    // Repeats are dropped, so a notification for an owner already known emits nothing.
    if (owner == owner_) return;
    owner_ = owner;
    // XCB_WINDOW_NONE means the selection was released, or its owner's window or connection ended.
    if (owner == XCB_WINDOW_NONE)
        emit went();
    else
        emit came(owner);
}

} // namespace velk::xserver
