// The focused application and idle time of an X11 display (or XWayland's).
#include "platform/desktop/ActivitySources.h"

#include <QtGlobal>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/scrnsaver.h>

#include <mutex>

namespace velk::activity {

namespace {

// A window may vanish between two requests; Xlib's default handler would end the process.
int ignoreXError(Display*, XErrorEvent*)
{
    // Returning discards the error, so the failing request just reports failure to its caller.
    return 0;
}

class X11Activity final : public DesktopActivity {
public:
    explicit X11Activity(Display* display) : display_(display)
    {
        static std::once_flag once;
        // XSetErrorHandler is process-wide, so it is installed once, by the first instance built.
        std::call_once(once, [] { XSetErrorHandler(ignoreXError); });
        root_ = DefaultRootWindow(display_);
        // The window manager publishes the focused window in this root-window property.
        activeAtom_ = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
        int eventBase = 0, errorBase = 0;
        // Without the screen saver extension, idleSeconds() always returns 0.
        hasScreenSaver_ = XScreenSaverQueryExtension(display_, &eventBase, &errorBase);
    }
    // The object owns the connection, which closes when the last shared_ptr from openX11() is
    // released.
    ~X11Activity() override { XCloseDisplay(display_); }

    std::optional<QString> frontmostApplicationName() override
    {
        const Window window = activeWindow();
        if (window == None) return std::nullopt;
        XClassHint hint{nullptr, nullptr};
        // WM_CLASS gives an instance name and a class name as Xlib-allocated strings. Both are
        // freed once copied.
        if (!XGetClassHint(display_, window, &hint)) return std::nullopt;
        const QString instance = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "");
        const QString windowClass = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        if (instance.isEmpty() && windowClass.isEmpty()) return std::nullopt;
        return names_.displayName(instance, windowClass);
    }

    double idleSeconds() override
    {
        if (!hasScreenSaver_) return 0;
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        if (!info) return 0;
        double seconds = 0;
        // idle counts milliseconds since the last input, so 2500 becomes 2.5.
        if (XScreenSaverQueryInfo(display_, root_, info)) seconds = double(info->idle) / 1000.0;
        XFree(info);
        return seconds;
    }

private:
    Window activeWindow()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window window = None;
        // Asks for one 32-bit item. Xlib hands format-32 data back as longs, hence the unsigned
        // long read. Any other type, format or count leaves None.
        if (XGetWindowProperty(display_, root_, activeAtom_, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                               &data) == Success &&
            data && type == XA_WINDOW && format == 32 && count == 1)
            window = Window(*reinterpret_cast<unsigned long*>(data));
        if (data) XFree(data);
        return window;
    }

    Display* display_;
    Window root_ = None;
    Atom activeAtom_ = None;
    bool hasScreenSaver_ = false;
    ApplicationNames names_;
};

} // namespace

std::shared_ptr<DesktopActivity> openX11()
{
    // With no DISPLAY set, no connection is tried. A null result means there is no X11 source.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    return std::make_shared<X11Activity>(display);
}

} // namespace velk::activity
