#pragma once
// The application's X connection, as Qt opened it, for what Qt has no words for (window-manager
// hints, selections, the server's own answers about a window).
#include <cstdint>

struct xcb_connection_t;

namespace velk::xserver {

// Null off X11 (no application object, another platform) or once the connection has failed.
xcb_connection_t* applicationConnection();
// The screen DISPLAY names (Qt's default screen), and its root window.
int displayScreen();
uint32_t rootOf(xcb_connection_t* c, int screen);

} // namespace velk::xserver
