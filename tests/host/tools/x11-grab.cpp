// Writes the X server's whole screen as a binary PPM to standard output: the desktop tests'
// screenshot where the compositor draws into an X window (a nested KWin on Xvfb) and offers no
// capture of its own.
//
//   x11-grab            (the display in DISPLAY)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

int main()
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "x11-grab: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const int w = screen->width_in_pixels;
    const int h = screen->height_in_pixels;
    xcb_get_image_reply_t* image = xcb_get_image_reply(
        c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, uint16_t(w), uint16_t(h), ~0u), nullptr);
    // 24 and 32 bit depths both come as 32 bits a pixel, blue first.
    if (!image || screen->root_depth < 24 || xcb_get_image_data_length(image) < w * h * 4) {
        std::fprintf(stderr, "x11-grab: the screen could not be read\n");
        return 1;
    }
    const uint8_t* in = xcb_get_image_data(image);
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 3);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        out[i * 3] = in[i * 4 + 2];
        out[i * 3 + 1] = in[i * 4 + 1];
        out[i * 3 + 2] = in[i * 4];
    }
    std::printf("P6\n%d %d\n255\n", w, h);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::free(image);
    xcb_disconnect(c);
    return 0;
}
