#!/usr/bin/env python3
"""The desktop host's two roads on one Wayland desktop (headless sway with XWayland): tiles in
the layer shell against tiles as X11 windows through XWayland (VELK_TILES=x11), the same
widgets, on the same machine in the same run. First paint, CPU to start up, memory (private
dirty plus the shared buffers: wl_shm buffers on the layer road, MIT-SHM images on the X11
road), threads; then both idle side by side over a stretch that holds a minute's refresh, for
the seconds with a wake. Run by bench/measure-wayland.sh inside scripts/wayland-session; the
pieces are bench/host_measure.py's, so both benchmarks measure alike.

Environment: as host_measure.py, with COUNTS "18 53" by default."""
import os
import shutil
import subprocess
import sys

os.environ.setdefault("COUNTS", "18 53")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_measure as hm  # noqa: E402


def second_bus():
    """A session bus of its own for the X11 road's host while both idle: one host per bus."""
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                           stdout=subprocess.PIPE, text=True)
    return bus, bus.stdout.readline().strip()


def main():
    if not os.environ.get("WAYLAND_DISPLAY") or not os.environ.get("DISPLAY"):
        sys.exit("measure-wayland: run inside scripts/wayland-session (a Wayland display with XWayland)")
    layer = dict(os.environ, VELK_TILES="wayland")
    bus, address = second_bus()
    x11 = dict(os.environ, VELK_TILES="x11", XDG_CONFIG_HOME=f"{hm.home}/config-x11",
               DBUS_SESSION_BUS_ADDRESS=address)
    print(f"load average at start: {hm.load()}; {hm.RUNS} runs each, medians", flush=True)
    try:
        for count in hm.COUNTS:
            hm.place(count)
            shutil.rmtree(x11["XDG_CONFIG_HOME"], ignore_errors=True)
            shutil.copytree(f"{hm.home}/config", x11["XDG_CONFIG_HOME"])
            runs = hm.compare([hm.PROG], [hm.PROG], layer, x11)
            hm.table(f"{count} widgets on sway", "layer", "X11 road", hm.figures(*runs))
    finally:
        bus.terminate()
        bus.wait()
    print(f"\nload average at end: {hm.load()}")
    shutil.rmtree(hm.home, ignore_errors=True)


if __name__ == "__main__":
    main()
