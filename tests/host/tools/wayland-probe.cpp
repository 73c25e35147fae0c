// A small Wayland client for the desktop tests: a virtual pointer that moves and clicks as a
// user would (relative moves reach clients as relative motion, as a mouse's do), and a plain
// window of one colour. The pointer is the wlroots virtual pointer, or on KWin its fake input
// (offered to any client when KWin runs with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1), which has
// keys too. Commands
// come one per line on standard input; each is answered with one line once the compositor has
// taken it:
//   to X Y           pointer to X,Y of the layout (W H of the layout given at start)
//   move DX DY       pointer moved by DX,DY in steps of at most 10
//   press BUTTON / release BUTTON / click BUTTON    BUTTON is left or right
//   key escape       the Escape key pressed and released (answers "no keyboard" without one)
//   window R G B [max]  opens the window, maximised if asked (answers once it is shown)
//   bar R G B HEIGHT    a bar along the top edge that keeps HEIGHT for itself (a layer surface
//                       with that exclusive zone; answers once it is shown, "no layer shell"
//                       without one)
//   sync             takes in what the compositor sent meanwhile (a window's new size)
//   quit
//
//   wayland-probe LAYOUT_WIDTH LAYOUT_HEIGHT
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#ifdef VELK_HAVE_FAKE_INPUT
#include "fake-input-client-protocol.h"
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <linux/input-event-codes.h>
#include <sstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

namespace {

struct Probe {
    wl_display* display = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wmBase = nullptr;
    zwlr_virtual_pointer_manager_v1* pointers = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
    zwlr_layer_shell_v1* layers = nullptr;
    wl_surface* barSurface = nullptr;
    zwlr_layer_surface_v1* bar = nullptr;
    int barWidth = 0, barHeight = 0;
    uint32_t barColour = 0;
    bool barConfigured = false;
#ifdef VELK_HAVE_FAKE_INPUT
    org_kde_kwin_fake_input* fake = nullptr;
#endif
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_toplevel* toplevel = nullptr;
    bool configured = false;
    int width = 0, height = 0;
    uint32_t colour = 0;
    uint32_t time = 1;
};

void global(void* data, wl_registry* registry, uint32_t name, const char* interface, [[maybe_unused]] uint32_t version)
{
    auto* p = static_cast<Probe*>(data);
    if (!strcmp(interface, wl_compositor_interface.name))
        p->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 1));
    else if (!strcmp(interface, wl_shm_interface.name))
        p->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    else if (!strcmp(interface, wl_seat_interface.name) && !p->seat)
        p->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (!strcmp(interface, xdg_wm_base_interface.name))
        p->wmBase = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    else if (!strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name))
        p->pointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    else if (!strcmp(interface, zwlr_layer_shell_v1_interface.name))
        p->layers =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
#ifdef VELK_HAVE_FAKE_INPUT
    // Absolute motion came with version 3, keys with 4.
    else if (!strcmp(interface, org_kde_kwin_fake_input_interface.name) && version >= 3)
        p->fake = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, version >= 4 ? 4 : 3));
#endif
}
void globalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistry = {global, globalRemove};

void ping(void*, xdg_wm_base* base, uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBase = {ping};

void fill(Probe* p, wl_surface* surface, int width, int height, uint32_t colour)
{
    const int stride = width * 4;
    const size_t bytes = size_t(stride) * size_t(height);
    const int fd = memfd_create("probe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, off_t(bytes)) != 0) std::exit(1);
    auto* pixels = static_cast<uint32_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    for (size_t i = 0; i < bytes / 4; ++i)
        pixels[i] = colour;
    wl_shm_pool* pool = wl_shm_create_pool(p->shm, fd, int32_t(bytes));
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    munmap(pixels, bytes);
    close(fd);
    wl_surface_attach(surface, buffer, 0, 0);
    wl_surface_damage(surface, 0, 0, width, height);
    wl_surface_commit(surface);
}

void paint(Probe* p)
{
    fill(p, p->surface, p->width, p->height, p->colour);
}

void barConfigure(void* data, zwlr_layer_surface_v1* bar, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* p = static_cast<Probe*>(data);
    zwlr_layer_surface_v1_ack_configure(bar, serial);
    p->barWidth = int(width);
    if (height > 0) p->barHeight = int(height);
    fill(p, p->barSurface, p->barWidth, p->barHeight, p->barColour);
    p->barConfigured = true;
}
void barClosed(void*, zwlr_layer_surface_v1*) {}
const zwlr_layer_surface_v1_listener kBar = {barConfigure, barClosed};

void surfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
    auto* p = static_cast<Probe*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (p->width <= 0) p->width = 400;
    if (p->height <= 0) p->height = 300;
    paint(p);
    p->configured = true;
}
const xdg_surface_listener kSurface = {surfaceConfigure};

void toplevelConfigure(void* data, xdg_toplevel*, int32_t w, int32_t h, wl_array*)
{
    auto* p = static_cast<Probe*>(data);
    p->width = w;
    p->height = h;
}
void toplevelClose(void*, xdg_toplevel*) {}
const xdg_toplevel_listener kToplevel = {toplevelConfigure, toplevelClose, nullptr, nullptr};

uint32_t buttonCode(const std::string& name)
{
    return name == "right" ? BTN_RIGHT : BTN_LEFT;
}

// The pointer's three motions, on whichever device the compositor offers.
void moveTo(Probe& p, uint32_t x, uint32_t y, uint32_t layoutW, uint32_t layoutH)
{
#ifdef VELK_HAVE_FAKE_INPUT
    if (p.fake) {
        org_kde_kwin_fake_input_pointer_motion_absolute(p.fake, wl_fixed_from_int(int(x)), wl_fixed_from_int(int(y)));
        return;
    }
#endif
    zwlr_virtual_pointer_v1_motion_absolute(p.pointer, p.time++, x, y, layoutW, layoutH);
    zwlr_virtual_pointer_v1_frame(p.pointer);
}

void moveBy(Probe& p, double dx, double dy)
{
#ifdef VELK_HAVE_FAKE_INPUT
    if (p.fake) {
        org_kde_kwin_fake_input_pointer_motion(p.fake, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        return;
    }
#endif
    zwlr_virtual_pointer_v1_motion(p.pointer, p.time++, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    zwlr_virtual_pointer_v1_frame(p.pointer);
}

void button(Probe& p, uint32_t code, uint32_t state)
{
#ifdef VELK_HAVE_FAKE_INPUT
    if (p.fake) {
        org_kde_kwin_fake_input_button(p.fake, code, state);
        return;
    }
#endif
    zwlr_virtual_pointer_v1_button(p.pointer, p.time++, code, state);
    zwlr_virtual_pointer_v1_frame(p.pointer);
}

// A key pressed or released, where the device has keys.
bool key(Probe& p, uint32_t code, uint32_t state)
{
#ifdef VELK_HAVE_FAKE_INPUT
    if (p.fake && org_kde_kwin_fake_input_get_version(p.fake) >= ORG_KDE_KWIN_FAKE_INPUT_KEYBOARD_KEY_SINCE_VERSION) {
        org_kde_kwin_fake_input_keyboard_key(p.fake, code, state);
        return true;
    }
#endif
    (void)p, (void)code, (void)state;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: wayland-probe LAYOUT_WIDTH LAYOUT_HEIGHT\n");
        return 2;
    }
    const uint32_t layoutW = uint32_t(std::atoi(argv[1]));
    const uint32_t layoutH = uint32_t(std::atoi(argv[2]));
    Probe p;
    p.display = wl_display_connect(nullptr);
    if (!p.display) {
        std::fprintf(stderr, "wayland-probe: no Wayland display\n");
        return 77;
    }
    wl_registry* registry = wl_display_get_registry(p.display);
    wl_registry_add_listener(registry, &kRegistry, &p);
    wl_display_roundtrip(p.display);
    bool fake = false;
#ifdef VELK_HAVE_FAKE_INPUT
    fake = p.fake != nullptr && !p.pointers;
#endif
    if ((!p.pointers && !fake) || !p.compositor || !p.wmBase || !p.shm) {
        std::fprintf(stderr, "wayland-probe: the compositor offers no virtual pointer\n");
        return 77;
    }
    xdg_wm_base_add_listener(p.wmBase, &kWmBase, &p);
    if (p.pointers) p.pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(p.pointers, p.seat);
#ifdef VELK_HAVE_FAKE_INPUT
    else
        org_kde_kwin_fake_input_authenticate(p.fake, "velk tests", "drives the pointer in the desktop tests");
#endif
    wl_display_roundtrip(p.display);
    std::string line;
    auto done = [&](const std::string& answer) {
        wl_display_roundtrip(p.display);
        std::cout << answer << std::endl;
    };
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string verb;
        in >> verb;
        if (verb == "to") {
            uint32_t x = 0, y = 0;
            in >> x >> y;
            moveTo(p, x, y, layoutW, layoutH);
            done("ok");
        } else if (verb == "move") {
            double dx = 0, dy = 0;
            in >> dx >> dy;
            // In steps, as a hand moves: a drag is many small motions.
            while (dx != 0 || dy != 0) {
                const double sx = dx > 10 ? 10 : dx < -10 ? -10 : dx;
                const double sy = dy > 10 ? 10 : dy < -10 ? -10 : dy;
                moveBy(p, sx, sy);
                wl_display_roundtrip(p.display);
                dx -= sx;
                dy -= sy;
            }
            done("ok");
        } else if (verb == "press" || verb == "release" || verb == "click") {
            std::string name;
            in >> name;
            if (verb != "release") {
                button(p, buttonCode(name), WL_POINTER_BUTTON_STATE_PRESSED);
            }
            if (verb != "press") {
                if (verb == "click") wl_display_roundtrip(p.display);
                button(p, buttonCode(name), WL_POINTER_BUTTON_STATE_RELEASED);
            }
            done("ok");
        } else if (verb == "key") {
            std::string name;
            in >> name;
            if (name != "escape" || !key(p, KEY_ESC, WL_KEYBOARD_KEY_STATE_PRESSED)) {
                std::cout << "no keyboard" << std::endl;
                continue;
            }
            wl_display_roundtrip(p.display);
            key(p, KEY_ESC, WL_KEYBOARD_KEY_STATE_RELEASED);
            done("ok");
        } else if (verb == "window") {
            unsigned r = 0, g = 0, b = 0;
            in >> r >> g >> b;
            p.colour = 0xFF000000u | (r << 16) | (g << 8) | b;
            p.surface = wl_compositor_create_surface(p.compositor);
            p.xdgSurface = xdg_wm_base_get_xdg_surface(p.wmBase, p.surface);
            xdg_surface_add_listener(p.xdgSurface, &kSurface, &p);
            p.toplevel = xdg_surface_get_toplevel(p.xdgSurface);
            xdg_toplevel_add_listener(p.toplevel, &kToplevel, &p);
            xdg_toplevel_set_app_id(p.toplevel, "velk-test-window");
            xdg_toplevel_set_title(p.toplevel, "velk test window");
            std::string max;
            if (in >> max && max == "max") xdg_toplevel_set_maximized(p.toplevel);
            wl_surface_commit(p.surface);
            while (!p.configured && wl_display_dispatch(p.display) >= 0) {}
            // Mapped, the window gets the size the compositor gives it.
            for (int i = 0; i < 3; ++i)
                wl_display_roundtrip(p.display);
            done("ok");
        } else if (verb == "bar") {
            unsigned r = 0, g = 0, b = 0;
            int height = 0;
            in >> r >> g >> b >> height;
            if (!p.layers || p.bar || height <= 0) {
                std::cout << "no layer shell" << std::endl;
                continue;
            }
            p.barColour = 0xFF000000u | (r << 16) | (g << 8) | b;
            p.barHeight = height;
            p.barSurface = wl_compositor_create_surface(p.compositor);
            p.bar = zwlr_layer_shell_v1_get_layer_surface(p.layers, p.barSurface, nullptr,
                                                          ZWLR_LAYER_SHELL_V1_LAYER_TOP, "velk-test-bar");
            zwlr_layer_surface_v1_add_listener(p.bar, &kBar, &p);
            zwlr_layer_surface_v1_set_anchor(p.bar, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                        ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                        ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
            zwlr_layer_surface_v1_set_size(p.bar, 0, uint32_t(height));
            zwlr_layer_surface_v1_set_exclusive_zone(p.bar, height);
            wl_surface_commit(p.barSurface);
            while (!p.barConfigured && wl_display_dispatch(p.display) >= 0) {}
            done("ok");
        } else if (verb == "sync") {
            done("ok");
        } else if (verb == "quit") {
            break;
        } else {
            std::cout << "unknown " << verb << std::endl;
        }
    }
    wl_display_disconnect(p.display);
    return 0;
}
