/*
 * Small XCB helpers over the application's X11 connection: the live connection Qt uses, the screen
 * number that DISPLAY names, and a screen's root window.
 */
#include "xserver/X11Connection.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

namespace velk::xserver {

xcb_connection_t* applicationConnection()
{
    // The native interface is asked only when an application exists; off X11 it gives null.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // A connection that has failed counts as none.
    if (!x11 || !x11->connection() || xcb_connection_has_error(x11->connection())) return nullptr;
    return x11->connection();
}

int displayScreen()
{
    const QByteArray display = qgetenv("DISPLAY");
    // The dot counts only after the last colon: ":0.1" gives 1, ":0" gives 0, and "a.b:0" gives 0.
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        return display.mid(dot + 1).toInt();
    return 0;
}

uint32_t rootOf(xcb_connection_t* c, int screen)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // Stops at the last screen, so a number past the end gives the last screen's root.
    for (int i = 0; i < screen && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    return screens.data->root;
}

} // namespace velk::xserver
