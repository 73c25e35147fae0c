#pragma once
// The seat as the layer road's tiles see it: the pointer over them (presses, drags by relative
// motion where the compositor offers it, the menu's hover and choice), the cursor it shows
// there, and the Escape key that closes a tile's menu.
#include "wayland/WaylandProxy.h"

#include <QPointF>
#include <cstdint>

struct wl_keyboard;
struct wl_pointer;
struct wl_seat;
struct wl_surface;
struct wl_cursor_theme;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;

namespace velk::wayland {
class WaylandConnection;
}

namespace velk::host {

class LayerShellConnection;
class LayerTile;

class LayerPointer {
public:
    LayerPointer(LayerShellConnection& shell, wayland::WaylandConnection& connection);
    ~LayerPointer();
    LayerPointer(const LayerPointer&) = delete;
    LayerPointer& operator=(const LayerPointer&) = delete;

    wl_seat* seat() const { return seat_.get(); }
    // The serial of the last button press, for a popup's grab.
    uint32_t pressSerial() const { return pressSerial_; }
    // A surface or tile that goes: no longer under the pointer or pressed.
    void surfaceGone(const wl_surface* surface);
    void tileGone(const LayerTile* tile);

private:
    struct Events; // the seat's, pointer's and keyboard's listeners
    void capabilities(uint32_t caps);
    void entered(uint32_t serial, wl_surface* surface, QPointF at);
    void left(const wl_surface* surface);
    void pressLost();
    void moved(QPointF at);
    void button(uint32_t serial, uint32_t button, bool down);
    void key(uint32_t key, bool down);
    void showCursor(uint32_t serial);

    LayerShellConnection& shell_;
    wayland::Proxy<wl_seat> seat_;
    wayland::Proxy<wl_pointer> pointer_;
    wayland::Proxy<wl_keyboard> keyboard_;
    wayland::Proxy<zwp_relative_pointer_manager_v1> relativeManager_;
    wayland::Proxy<zwp_relative_pointer_v1> relative_; // relative motion arrives for drags
    wayland::Proxy<wl_surface> cursorSurface_;
    wl_cursor_theme* cursorTheme_ = nullptr;
    bool cursorTried_ = false;
    // The surface the pointer is over, where on it, the serial of the last button press, and
    // the tile a left press started on.
    const wl_surface* on_ = nullptr;
    QPointF at_;
    uint32_t pressSerial_ = 0;
    LayerTile* pressed_ = nullptr;
};

} // namespace velk::host
