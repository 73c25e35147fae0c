// The focused application and idle time of an X11 display (or XWayland's), over xcb: errors
// come back as replies, so a window that vanishes between two requests costs nothing.
#include "app/services/backends/desktop/ActivitySources.h"
#include "xserver/XcbReply.h"

#include <QtGlobal>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace velk::activity {

namespace {

using xserver::atomNamed;
template <typename T>
using Reply = xserver::XcbReply<T>;

class X11Activity final : public DesktopActivity {
public:
    X11Activity(xcb_connection_t* connection, int screenNumber) : connection_(connection)
    {
        // Steps to the requested screen; with screenNumber 1 and two screens, one step leaves rem
        // at 1 and the second root is taken. A number past the list runs rem down to 0, so root_
        // stays none and both queries then answer nothing or 0.
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (screens.rem) root_ = screens.data->root;
        activeAtom_ = atomNamed(connection_, "_NET_ACTIVE_WINDOW");
        // Only the extension's presence is recorded, so idleSeconds never sends a screensaver
        // request to a server that lacks it.
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(connection_, &xcb_screensaver_id);
        hasScreenSaver_ = ext && ext->present;
    }
    // The connection is owned here and disconnected exactly once, which is why copying is deleted.
    ~X11Activity() override { xcb_disconnect(connection_); }
    X11Activity(const X11Activity&) = delete;
    X11Activity& operator=(const X11Activity&) = delete;

    // Goes from the root's _NET_ACTIVE_WINDOW to that window's WM_CLASS, reading at most
    // kMaxClassLength 32-bit units, which is 4096 bytes.
    std::optional<QString> frontmostApplicationName() override
    {
        const xcb_window_t window = activeWindow();
        if (window == XCB_WINDOW_NONE) return std::nullopt;
        // WM_CLASS: the instance and the class, each ended by a NUL.
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, kMaxClassLength), nullptr));
        // A missing property or any type other than 8-bit STRING gives nothing rather than bytes
        // that cannot be split into names.
        if (!reply || reply->type != XCB_ATOM_STRING || reply->format != 8) return std::nullopt;
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        const int length = xcb_get_property_value_length(reply.get());
        const QByteArray value = QByteArray(data, length);
        // For "xterm\0XTerm\0", first is "xterm" and second is "XTerm". With no NUL at all, the
        // whole value becomes the instance and the class stays empty.
        const qsizetype end = value.indexOf('\0');
        const QByteArray first = end < 0 ? value : value.left(end);
        QByteArray second = end < 0 ? QByteArray() : value.mid(end + 1);
        // Cuts the class at its own NUL, so bytes after a second terminator are dropped.
        if (const qsizetype secondEnd = second.indexOf('\0'); secondEnd >= 0) second.truncate(secondEnd);
        const QString instance = QString::fromLocal8Bit(first);
        const QString windowClass = QString::fromLocal8Bit(second);
        // If only one of the two names is present, it still goes to names_ together with the empty
        // one.
        if (instance.isEmpty() && windowClass.isEmpty()) return std::nullopt;
        return names_.displayName(instance, windowClass);
    }

    double idleSeconds() override
    {
        // With no extension or no root, the answer is 0, the same as a failed query.
        if (!hasScreenSaver_ || root_ == XCB_WINDOW_NONE) return 0;
        const Reply<xcb_screensaver_query_info_reply_t> info(
            xcb_screensaver_query_info_reply(connection_, xcb_screensaver_query_info(connection_, root_), nullptr));
        // Converts milliseconds to seconds; 90500 ms gives 90.5.
        return info ? double(info->ms_since_user_input) / 1000.0 : 0;
    }

private:
    static constexpr uint32_t kMaxClassLength = 1024; // in 32-bit units, far beyond any real class

    xcb_window_t activeWindow()
    {
        // Without a root or the atom, no round trip is made.
        if (root_ == XCB_WINDOW_NONE || activeAtom_ == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, root_, activeAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr));
        // Accepts exactly one 32-bit window id, checked in bytes.
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
            xcb_get_property_value_length(reply.get()) != int(sizeof(xcb_window_t)))
            return XCB_WINDOW_NONE;
        xcb_window_t window = XCB_WINDOW_NONE;
        // The id is copied out of the reply buffer instead of being read through a cast pointer.
        std::memcpy(&window, xcb_get_property_value(reply.get()), sizeof window);
        return window;
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    bool hasScreenSaver_ = false;
    ApplicationNames names_;
};

} // namespace

// Returns null when DISPLAY is unset or empty, or when the connection fails; xcb_connect fills
// screen from DISPLAY.
std::shared_ptr<DesktopActivity> openX11()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    // xcb_connect returns a connection object even on failure, and that object must still be
    // disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::make_shared<X11Activity>(connection, screen);
}

} // namespace velk::activity
