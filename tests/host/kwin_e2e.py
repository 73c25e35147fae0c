#!/usr/bin/env python3
"""The desktop host on KWin (run by scripts/wayland-session --kwin: KWin with XWayland and two
virtual desktops, drawing into a private Xvfb whose screen is read back). The tiles on both
roads KWin takes: in the layer shell (at their places, under windows, on every desktop, moved
by a drag with file and screen agreeing, the menu, closed by Escape, and its Remove Widget) and
as X11 windows through XWayland (VELK_TILES=x11: every tile shown, on every desktop). Judged by
pixel probes just inside and outside each tile's corners, as wayland_e2e.py does on sway; the
pointer and the keyboard are KWin's fake input, driven by wayland-probe.

    kwin_e2e.py BUILD_DIR
Exits 77 (a skip) when the session is not such a KWin."""
import os
import subprocess
import sys

import wayland_e2e as e2e
from wayland_e2e import Pointer, Session, check, failures, tile_absent, tile_shown, wait_for


class Screen(e2e.Screen):
    command = [os.path.join(e2e.BUILD, "tests/host/x11-grab")]
    env = dict(os.environ, DISPLAY=os.environ.get("VELK_SCREEN_DISPLAY", ""))


def desktop(number):
    kwin = ["dbus-send", "--session", "--print-reply", "--dest=org.kde.KWin", "/KWin"]
    subprocess.check_call(kwin + ["org.kde.KWin.setCurrentDesktop", "int32:%d" % number], stdout=subprocess.DEVNULL)
    current = subprocess.check_output(kwin + ["org.kde.KWin.currentDesktop"]).decode()
    check("int32 %d" % number in current, "desktop %d is the current one" % number)


def all_shown(tiles):
    screen = Screen()
    return all(tile_shown(screen, *r) for r in tiles.values())


def main():
    if not os.environ.get("VELK_SCREEN_DISPLAY") or not os.access(Screen.command[0], os.X_OK):
        print("not a KWin session of scripts/wayland-session")
        return 77
    # KWin without a desktop shell draws black behind the tiles.
    e2e.BACKGROUND = (0, 0, 0)
    W, H = Screen().w, Screen().h
    six = e2e.six_tiles(W, H)

    # Through XWayland, as asked: every tile shows, at its place, on both desktops.
    if os.environ.get("DISPLAY"):
        s = Session({"VELK_TILES": "x11", "XDG_SESSION_TYPE": "wayland"})
        s.write(six)
        s.start()
        check(wait_for(lambda: "widgets as xcb windows" in s.stderr()), "x11: tiles are X11 windows")
        check(wait_for(lambda: all_shown(six)), "x11: every tile shown at its place")
        desktop(2)
        check(wait_for(lambda: all_shown(six)), "x11: every tile shown on the second desktop")
        desktop(1)
        s.end("x11", statuses=(0, -15))
        check(wait_for(lambda: all(tile_absent(Screen(), *r) for r in six.values())), "x11: the tiles go with the host")

    # The layer shell, as a KWin session gives it: Qt runs the host's dialogs on Wayland.
    pointer = Pointer(W, H)
    s = Session({"XDG_SESSION_TYPE": "wayland"})
    s.write(six)
    s.start()
    try:
        check(wait_for(lambda: "layer shell" in s.stderr()), "layer shell present: tiles take the layer road")
        wait_for(lambda: all_shown(six))
        screen = Screen()
        for name, r in six.items():
            check(tile_shown(screen, *r), "placed at %s %s" % (name, r[:2]))

        # A maximised window on the first desktop covers them; the second desktop shows them.
        pointer.do("window 255 0 0 max")
        check(wait_for(lambda: all(tile_absent(Screen(), *r, cover=(255, 0, 0)) for r in six.values())),
              "a window over the tiles hides them")
        desktop(2)
        check(wait_for(lambda: all_shown(six)), "the second desktop shows every tile")

        e2e.check_drags(s, pointer, six, W, H, Screen)

        e2e.check_menu(s, pointer, six, "origin", Screen, escape=True)
    finally:
        s.end("layer shell", statuses=(0, -15))
        pointer.close()

    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
