#!/usr/bin/env python3
"""A drag of a tile against the same drag of a plain Qt window (velk_peer_windows, Qt's merging
of motions on), in one X session: the pointer pressed on the tile, moved by MOTIONS motions at
RATE a second through XTest, then let go. How far the tile is behind the pointer when the last
motion has reached the X server, and 50 and 100 ms later (read back from the server); the CPU
of the whole process per drag (from the press to 100 ms after the dropped tile came to rest);
the context switches of its main thread per motion (its wakes, and the times the load took the
processor from it). Run by bench/measure-drag.sh, which sets up the private X server and
session bus; bench/README.md says what the figures mean.

Environment: DRAGS (default 30 per program, after one uncounted drag each), MOTIONS (300),
RATE (1000), STEP ("2,1": pixels per motion, each drag going back where the last one started),
LOAD (0: when set to a number of busy loops, the drags are measured once more with that many
busy loops beside both programs, as bench/with-load.sh runs them), SETTLE_SECONDS (3), WM (a
window manager to run in the session, such as openbox; none by default), SHOW_DRAGS (when set,
each drag's figures are printed as it ends)."""
import ctypes
import json
import math
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import host_measure as hm  # noqa: E402

DRAGS = int(os.environ.get("DRAGS", "30"))
MOTIONS = int(os.environ.get("MOTIONS", "300"))
RATE = float(os.environ.get("RATE", "1000"))
STEP = tuple(int(v) for v in os.environ.get("STEP", "2,1").split(","))
LOAD = int(os.environ.get("LOAD", "0"))
SETTLE = float(os.environ.get("SETTLE_SECONDS", "3"))
# Where each program's window starts (the peer puts its first window at the screen's corner),
# and where on it the pointer takes hold.
HOST_AT = (200, 300)
PEER_AT = (0, 0)
HOLD = (80, 80)

x11 = ctypes.CDLL("libX11.so.6")
xtst = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
ulong_p, int_p, uint_p = ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_uint)
x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ulong_p, ulong_p, int_p, int_p, int_p, int_p, uint_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                      int_p, int_p, ulong_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class Pointer:
    """XTest's pointer, and where the server has a window, on a connection of its own."""

    def __init__(self):
        self.dpy = x11.XOpenDisplay(None)
        if not self.dpy:
            sys.exit("measure-drag: no X display")
        self.root = x11.XDefaultRootWindow(self.dpy)

    def move(self, at):
        xtst.XTestFakeMotionEvent(self.dpy, -1, at[0], at[1], 0)
        x11.XFlush(self.dpy)

    def button(self, down):
        xtst.XTestFakeButtonEvent(self.dpy, 1, down, 0)
        x11.XFlush(self.dpy)

    def sync(self):
        x11.XSync(self.dpy, 0)

    def window_under(self):
        root, child = ctypes.c_ulong(), ctypes.c_ulong()
        n = [ctypes.c_int() for _ in range(4)]
        mask = ctypes.c_uint()
        x11.XQueryPointer(self.dpy, self.root, ctypes.byref(root), ctypes.byref(child), *map(ctypes.byref, n),
                          ctypes.byref(mask))
        return child.value

    def place(self, window):
        x, y, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        x11.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
                                  ctypes.byref(child))
        return x.value, y.value


def main_switches(pid):
    """Context switches of the process's main thread so far: its wakes, and the times it was
    taken off the processor."""
    try:
        with open(f"/proc/{pid}/task/{pid}/status") as f:
            return sum(int(l.split()[1]) for l in f if l.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
    except OSError:
        return float("nan")


def drag(pointer, pid, window, start, sign):
    """One drag from `start` (the pointer on the window), each motion STEP times `sign`: the
    distances behind (px) at the last motion and 50 and 100 ms later, CPU (ms) and the main
    thread's context switches per motion; and where the pointer ends."""
    pointer.move(start)
    time.sleep(0.05)
    pointer.sync()
    origin = pointer.place(window)
    cpu, switches = hm.cpu_ms(pid), main_switches(pid)
    pointer.button(True)
    began = time.monotonic()
    at = start
    for i in range(1, MOTIONS + 1):
        wait = began + i / RATE - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        at = (start[0] + sign * STEP[0] * i, start[1] + sign * STEP[1] * i)
        pointer.move(at)
    pointer.sync()
    last = time.monotonic()
    want = (origin[0] + at[0] - start[0], origin[1] + at[1] - start[1])

    def behind():
        x, y = pointer.place(window)
        return math.hypot(x - want[0], y - want[1])

    lags = [behind()]
    for after in (0.05, 0.1):
        time.sleep(max(0.0, last + after - time.monotonic()))
        lags.append(behind())
    pointer.button(False)
    end = time.monotonic() + 1
    while behind() and time.monotonic() < end:
        time.sleep(0.01)
    time.sleep(0.1)
    return dict(lags=lags, cpu=hm.cpu_ms(pid) - cpu, switches=(main_switches(pid) - switches) / MOTIONS), at


def find_windows(pointer, programs):
    """{name: where its drags start}: each program's window, found under the pointer."""
    state = {}
    for name, (pid, at) in programs.items():
        hold = (at[0] + HOLD[0], at[1] + HOLD[1])
        pointer.move(hold)
        time.sleep(0.1)
        window = pointer.window_under()
        if not window:
            with open(f"{hm.home}/host.log") as log:
                sys.exit(f"measure-drag: no window of the {name} under the pointer at {hold}; the host said:\n"
                         + log.read())
        state[name] = dict(pid=pid, window=window, at=hold, sign=1)
    return state


def measure_set(pointer, state):
    """DRAGS drags of each program's window, taken in turn: {name: [drag figures]}."""
    runs = {name: [] for name in state}
    for n in range(DRAGS + 1):
        for name, s in state.items():
            figures, s["at"] = drag(pointer, s["pid"], s["window"], s["at"], s["sign"])
            s["sign"] = -s["sign"]
            if n:
                runs[name].append(figures)
            if os.environ.get("SHOW_DRAGS"):
                print(f"  {name}: behind {figures['lags']} px, {figures['cpu']:.1f} ms, "
                      f"{figures['switches']:.1f} switches a motion", flush=True)
    return runs


def rows(runs):
    def lag(k):
        return [r["lags"][k] for r in runs]

    def behind(values):
        return sum(1 for v in values if v > 0)

    return [
        ("behind at the last motion, median", "px", hm.med(lag(0))),
        ("behind at the last motion, most", "px", max(lag(0))),
        ("behind 50 ms later, median", "px", hm.med(lag(1))),
        ("behind 50 ms later, most", "px", max(lag(1))),
        ("drags still behind 50 ms later", "", behind(lag(1))),
        ("behind 100 ms later, most", "px", max(lag(2))),
        ("drags still behind 100 ms later", "", behind(lag(2))),
        ("CPU per drag, median", "ms", hm.med([r["cpu"] for r in runs])),
        ("main thread: context switches a motion", "", hm.med([r["switches"] for r in runs])),
    ]


def table(title, runs):
    print(f"\n{title}")
    print(f"  {'':40} {'host':>8} {'Qt peer':>8} {'ratio':>7}")
    for (name, unit, a), (_, _, b) in zip(rows(runs["host"]), rows(runs["Qt peer"])):
        fmt = ".1f" if unit == "ms" or "switches" in name else ".0f"
        print(f"  {name + (' (' + unit + ')' if unit else ''):40} {a:>8{fmt}} {b:>8{fmt}} {hm.ratio(a, b):>7}",
              flush=True)


def main():
    if not os.access(hm.PEER, os.X_OK):
        sys.exit(f"measure-drag: no {hm.PEER} (build velk_peer_windows first)")
    kind = next(k[0] for k in hm.KINDS if k[2] == "small")
    os.makedirs(f"{hm.home}/config/velk", exist_ok=True)
    with open(f"{hm.home}/config/velk/widgets.json", "w") as f:
        json.dump({"version": 1, "widgets": [{"id": "D0", "kind": kind, "x": HOST_AT[0], "y": HOST_AT[1]}]}, f)
    print(f"{MOTIONS} motions at {RATE:g} a second, {DRAGS} drags of each; load average at start: {hm.load()}",
          flush=True)
    hm.WM = os.environ.get("WM", "")
    hm.start_wm()
    with open(f"{hm.home}/host.log", "w") as hlog, open(os.devnull, "w") as null:
        host, _ = hm.start([hm.PROG], hlog)
        peer, _ = hm.start([hm.PEER, "--size", "160x160", "1"], null)
        try:
            time.sleep(SETTLE)
            pointer = Pointer()
            state = find_windows(pointer, {"host": (host.pid, HOST_AT), "Qt peer": (peer.pid, PEER_AT)})
            table(f"quiet (load average {hm.load()})", measure_set(pointer, state))
            if LOAD > 0:
                before = hm.load()
                with hm.BusyLoops(LOAD):
                    runs = measure_set(pointer, state)
                table(f"{LOAD} busy loops beside both (load average {before} before, {hm.load()} after)", runs)
        finally:
            hm.stop(host)
            hm.stop(peer)
            if hm.wm_proc:
                hm.stop(hm.wm_proc)
    print(f"\nload average at end: {hm.load()}")
    shutil.rmtree(hm.home, ignore_errors=True)


if __name__ == "__main__":
    main()
