#include "host/LayerPointer.h"

#include "host/LayerMenu.h"
#include "host/LayerShellConnection.h"
#include "host/LayerTile.h"
#include "wayland/WaylandConnection.h"

#include <QTimer>
#include <linux/input-event-codes.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>

#include "relative-pointer-unstable-v1-client-protocol.h"

namespace velk::host {

namespace {
// Version 5: the release requests, and all the pointer's events heard here.
constexpr uint32_t kSeatVersion = 5;
constexpr int kCursorSize = 24;

void releaseSeat(wl_seat* seat)
{
    if (wl_seat_get_version(seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat);
    else
        wl_seat_destroy(seat);
}
void releasePointer(wl_pointer* pointer)
{
    if (wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else
        wl_pointer_destroy(pointer);
}
void releaseKeyboard(wl_keyboard* keyboard)
{
    if (wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else
        wl_keyboard_destroy(keyboard);
}
QPointF point(wl_fixed_t x, wl_fixed_t y)
{
    return {wl_fixed_to_double(x), wl_fixed_to_double(y)};
}
} // namespace

struct LayerPointer::Events {
    static LayerPointer* of(void* data) { return static_cast<LayerPointer*>(data); }

    static void capabilities(void* data, wl_seat*, uint32_t caps) { of(data)->capabilities(caps); }
    static void seatName(void*, wl_seat*, const char*) {}
    static constexpr wl_seat_listener kSeat = {capabilities, seatName};

    static void enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
    {
        of(data)->entered(serial, surface, point(x, y));
    }
    static void leave(void* data, wl_pointer*, uint32_t, wl_surface* surface) { of(data)->left(surface); }
    static void motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y) { of(data)->moved(point(x, y)); }
    static void button(void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t button, uint32_t state)
    {
        of(data)->button(serial, button, state == WL_POINTER_BUTTON_STATE_PRESSED);
    }
    static void axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
    static void frame(void*, wl_pointer*) {}
    static void axisSource(void*, wl_pointer*, uint32_t) {}
    static void axisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
    static void axisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
    static void axisValue120(void*, wl_pointer*, uint32_t, int32_t) {}
    static constexpr wl_pointer_listener kPointer = {enter, leave,      motion,   button,       axis,
                                                     frame, axisSource, axisStop, axisDiscrete, axisValue120};

    static void relativeMotion(void* data, zwp_relative_pointer_v1*, uint32_t, uint32_t, wl_fixed_t dx, wl_fixed_t dy,
                               wl_fixed_t, wl_fixed_t)
    {
        if (LayerTile* tile = of(data)->pressed_) tile->dragBy(point(dx, dy));
    }
    static constexpr zwp_relative_pointer_v1_listener kRelative = {relativeMotion};

    static void keymap(void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { close(fd); }
    static void keyEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
    static void keyLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
    static void key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
    {
        of(data)->key(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    }
    static void modifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
    static void repeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}
    static constexpr wl_keyboard_listener kKeyboard = {keymap, keyEnter, keyLeave, key, modifiers, repeatInfo};
};

LayerPointer::LayerPointer(LayerShellConnection& shell, wayland::WaylandConnection& connection) : shell_(shell)
{
    seat_ = connection.bindFirst<wl_seat>(wl_seat_interface, kSeatVersion, releaseSeat);
    relativeManager_ = connection.bindFirst<zwp_relative_pointer_manager_v1>(
        zwp_relative_pointer_manager_v1_interface, 1, zwp_relative_pointer_manager_v1_destroy);
    if (seat_) wl_seat_add_listener(seat_.get(), &Events::kSeat, this);
}

LayerPointer::~LayerPointer()
{
    relative_.reset();
    cursorSurface_.reset();
    if (cursorTheme_) wl_cursor_theme_destroy(cursorTheme_);
}

void LayerPointer::capabilities(uint32_t caps)
{
    const bool pointer = caps & WL_SEAT_CAPABILITY_POINTER;
    if (pointer && !pointer_) {
        pointer_ = wayland::Proxy<wl_pointer>(wl_seat_get_pointer(seat_.get()), releasePointer);
        wl_pointer_add_listener(pointer_.get(), &Events::kPointer, this);
        if (relativeManager_) {
            relative_ = wayland::Proxy<zwp_relative_pointer_v1>(
                zwp_relative_pointer_manager_v1_get_relative_pointer(relativeManager_.get(), pointer_.get()),
                zwp_relative_pointer_v1_destroy);
            zwp_relative_pointer_v1_add_listener(relative_.get(), &Events::kRelative, this);
        }
    } else if (!pointer && pointer_) {
        relative_.reset();
        pointer_.reset();
        on_ = nullptr;
        pressLost();
    }
    const bool keyboard = caps & WL_SEAT_CAPABILITY_KEYBOARD;
    if (keyboard && !keyboard_) {
        keyboard_ = wayland::Proxy<wl_keyboard>(wl_seat_get_keyboard(seat_.get()), releaseKeyboard);
        wl_keyboard_add_listener(keyboard_.get(), &Events::kKeyboard, this);
    } else if (!keyboard && keyboard_) {
        keyboard_.reset();
    }
}

void LayerPointer::surfaceGone(const wl_surface* surface)
{
    if (on_ == surface) on_ = nullptr;
}

void LayerPointer::tileGone(const LayerTile* tile)
{
    if (pressed_ == tile) pressed_ = nullptr;
}

void LayerPointer::left(const wl_surface* surface)
{
    surfaceGone(surface);
    // The compositor holds the pointer on the surface a press began on until the button is let
    // go: leaving it before then means the compositor took the pointer away (sway does when it
    // reloads its configuration), and no release will come. (A drag that took the tile to
    // another output goes on over its new surface, which the pointer may leave and enter.)
    if (pressed_ && pressed_->pressStartedOn(surface)) pressLost();
}

void LayerPointer::pressLost()
{
    LayerTile* tile = std::exchange(pressed_, nullptr);
    if (!tile) return;
    // Ended as a release would end it, without the tap; after this dispatch, as a release is.
    QTimer::singleShot(0, tile, [tile] { tile->released(true); });
}

void LayerPointer::entered(uint32_t serial, wl_surface* surface, QPointF at)
{
    on_ = surface;
    at_ = at;
    showCursor(serial);
    if (LayerTile* tile = shell_.tileOf(surface); tile && tile == pressed_) tile->pointerEntered(at);
}

void LayerPointer::showCursor(uint32_t serial)
{
    // The pointer keeps the cursor of whatever it was over before unless a surface sets one;
    // the arrow of the user's cursor theme (XCURSOR_THEME, XCURSOR_SIZE), or libwayland's own.
    if (!cursorTried_) {
        cursorTried_ = true;
        const int size = qEnvironmentVariableIntValue("XCURSOR_SIZE") ?: kCursorSize;
        const QByteArray theme = qgetenv("XCURSOR_THEME");
        cursorTheme_ = wl_cursor_theme_load(theme.isEmpty() ? nullptr : theme.constData(), size, shell_.shm());
        if (cursorTheme_)
            cursorSurface_ =
                wayland::Proxy<wl_surface>(wl_compositor_create_surface(shell_.compositor()), wl_surface_destroy);
    }
    wl_cursor* cursor = cursorTheme_ ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
    if (!cursor || cursor->image_count == 0 || !pointer_) return;
    wl_cursor_image* image = cursor->images[0];
    wl_surface_attach(cursorSurface_.get(), wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage(cursorSurface_.get(), 0, 0, int32_t(image->width), int32_t(image->height));
    wl_surface_commit(cursorSurface_.get());
    wl_pointer_set_cursor(pointer_.get(), serial, cursorSurface_.get(), int32_t(image->hotspot_x),
                          int32_t(image->hotspot_y));
}

void LayerPointer::moved(QPointF at)
{
    const QPointF before = std::exchange(at_, at);
    LayerMenu* menu = shell_.menu();
    if (menu && on_ == menu->surface()) menu->hover(at);
    // Without relative motion: the move on the surface, which itself moves with the drag.
    if (!relative_ && pressed_ && on_ == pressed_->surface()) pressed_->dragBy(at - before);
}

void LayerPointer::button(uint32_t serial, uint32_t button, bool down)
{
    if (down) pressSerial_ = serial;
    LayerMenu* menu = shell_.menu();
    // A press anywhere but on the open menu closes it (the compositor closes it for presses
    // outside this program's surfaces).
    if (down && menu && on_ != menu->surface()) {
        shell_.closeMenu();
        return;
    }
    if (menu && on_ == menu->surface()) {
        if (down || button != BTN_LEFT) return;
        if (std::function<void()> run = menu->activate(at_)) {
            // Run after this dispatch: it may remove the tile the menu belongs to.
            QTimer::singleShot(0, &shell_, [shell = &shell_, run] {
                shell->closeMenu();
                run();
            });
        }
        return;
    }
    LayerTile* tile = shell_.tileOf(on_);
    if (button == BTN_LEFT) {
        if (down && tile) {
            pressed_ = tile;
            tile->pressed(at_);
        } else if (!down && pressed_) {
            LayerTile* released = std::exchange(pressed_, nullptr);
            // A tap may remove the tile; taken after this dispatch.
            QTimer::singleShot(0, released, [released] { released->released(); });
        }
    } else if (button == BTN_RIGHT && down && tile) {
        const QPointF at = at_;
        QTimer::singleShot(0, tile, [tile, at] { tile->rightPressed(at); });
    }
}

void LayerPointer::key(uint32_t key, bool down)
{
    // The menu's popup has the keyboard while it is open (its grab).
    if (down && key == KEY_ESC && shell_.menu()) shell_.closeMenu();
}

} // namespace velk::host
