#!/usr/bin/env python3
"""The desktop host on a headless sway (run by scripts/wayland-session): tiles in the layer
shell at their places, under windows, on every workspace, off the window list and the
keyboard; drags that move file and screen alike; sway's reloads; the tile menu; and the road
taken when the layer shell is not to be used. Screens are judged by pixel probes just inside
and outside each tile's corners (the text inside depends on fonts). Input comes from
wayland-probe, a virtual pointer.

    wayland_e2e.py BUILD_DIR
Exits 77 (a skip) when the session has no sway or virtual pointer."""
import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

BUILD = sys.argv[1]
HOST = os.path.join(BUILD, "src/host/velk-widgets")
PROBE = os.path.join(BUILD, "tests/host/wayland-probe")
BACKGROUND = (0x20, 0x30, 0x40)  # the session's desktop colour
SMALL, MEDIUM = (160, 160), (344, 160)
KINDS = {SMALL: "velk.clock.matrixSmall", MEDIUM: "velk.clock.matrixMedium"}
STILL = "velk.notes.single"  # a small widget whose picture does not change on its own
failures = []


def check(ok, what):
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def wait_for(condition, seconds=60.0):
    end = time.monotonic() + seconds
    while True:
        result = condition()
        if result or time.monotonic() > end:
            return result
        time.sleep(0.1)


def focused():
    def walk(node):
        if node.get("focused"):
            return node.get("app_id") or node.get("name")
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = walk(child)
            if found:
                return found
        return None
    return walk(json.loads(subprocess.check_output(["swaymsg", "-t", "get_tree", "-r"])))


def window_names():
    names = []

    def walk(node):
        if node.get("type") in ("con", "floating_con") and node.get("name"):
            names.append(node["name"])
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)
    walk(json.loads(subprocess.check_output(["swaymsg", "-t", "get_tree", "-r"])))
    return names


def scale_of(session, wid):
    try:
        with open(session.file) as f:
            return {w["id"]: w.get("scale", 1) for w in json.load(f)["widgets"]}.get(wid)
    except (OSError, ValueError, KeyError):
        return None


def outputs():
    return json.loads(subprocess.check_output(["swaymsg", "-t", "get_outputs", "-r"]))


class Screen:
    # The whole output as a PPM (another compositor's test puts its own reader here).
    command = ["grim", "-t", "ppm", "-"]
    env = None

    def __init__(self):
        data = subprocess.check_output(self.command, env=self.env)
        parts = data.split(b"\n", 3)
        self.w, self.h = map(int, parts[1].split())
        self.pixels = parts[3]

    def at(self, x, y):
        i = (y * self.w + x) * 3
        return tuple(self.pixels[i:i + 3])


def corners(x, y, w, h):
    """Probes just inside each corner (inside the rounding) and just outside it."""
    inside = [(x + 12, y + 12), (x + w - 13, y + 12), (x + 12, y + h - 13), (x + w - 13, y + h - 13)]
    outside = [(x - 3, y + 20), (x + w + 2, y + 20), (x + 20, y - 3), (x + 20, y + h + 2)]
    return inside, outside


def tile_shown(screen, x, y, w, h, background=None):
    background = background or BACKGROUND
    inside, outside = corners(x, y, w, h)
    on = lambda p: 0 <= p[0] < screen.w and 0 <= p[1] < screen.h
    return (all(screen.at(*p) != background for p in inside)
            and all(screen.at(*p) == background for p in outside if on(p)))


def tile_absent(screen, x, y, w, h, cover=None):
    inside, _ = corners(x, y, w, h)
    return all(screen.at(*p) == (cover or BACKGROUND) for p in inside)


def gone_from(x, y, w, h):
    """No tile at x,y once sway has drawn the output anew. A busy sway 1.7 can leave strips of a
    layer surface that moved across an output and then went from it on screen until something
    makes it draw that output whole; applying each output's scale as it is does."""
    if tile_absent(Screen(), x, y, w, h):
        return True
    for o in outputs():
        subprocess.call(["swaymsg", "-q", "output", o["name"], "scale", str(o["scale"])])
    return tile_absent(Screen(), x, y, w, h)


class Session:
    def __init__(self, env_extra=None):
        self.dir = tempfile.mkdtemp(prefix="velk-wl-")
        self.env = dict(os.environ, HOME=self.dir, XDG_CONFIG_HOME=self.dir + "/config",
                        XDG_DATA_HOME=self.dir + "/data", XDG_CACHE_HOME=self.dir + "/cache")
        self.env.pop("QT_QPA_PLATFORM", None)
        # Full stacks for the leak check at the host's end: what Qt's Wayland client keeps is
        # told apart from a leak of ours by Qt's own functions (scripts/lsan-system.supp), and
        # the default unwinder stops inside Qt's libraries, where both look alike.
        self.env["ASAN_OPTIONS"] = ":".join(o for o in (os.environ.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0") if o)
        self.env.update(env_extra or {})
        os.makedirs(self.dir + "/config/velk")
        self.file = self.dir + "/config/velk/widgets.json"
        self.host = None

    def write(self, widgets, kind=None):
        tmp = self.file + ".tmp"
        with open(tmp, "w") as f:
            json.dump({"widgets": [{"id": i, "kind": kind or KINDS[(w, h)], "x": x, "y": y, "scale": 1}
                                   for i, (x, y, w, h) in widgets.items()]}, f)
        os.replace(tmp, self.file)

    def placed(self):
        try:
            with open(self.file) as f:
                return {w["id"]: (w["x"], w["y"]) for w in json.load(f)["widgets"]}
        except (OSError, ValueError, KeyError):
            return None

    def start(self, preexec_fn=None):
        self.log = open(self.dir + "/host.log", "w+")
        self.host = subprocess.Popen([HOST], env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                     preexec_fn=preexec_fn)

    def stderr(self):
        self.log.flush()
        with open(self.dir + "/host.log") as f:
            return f.read()

    def stop(self):
        """Ends the host as its user does (`velk-widgets quit`): its whole end runs, the leak
        check under the sanitizers included. Its status (0 for a clean end) and what it said."""
        check(self.host.poll() is None, "the host is still running at the end")
        if self.host.poll() is None:
            subprocess.call([HOST, "quit"], env=dict(self.env, QT_QPA_PLATFORM="offscreen"),
                            stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)
            try:
                self.host.wait(120)
            except subprocess.TimeoutExpired:
                check(False, "the host ends on quit")
                self.host.kill()
                self.host.wait()
        status = self.host.returncode
        text = self.stderr() if self.host else ""
        shutil.rmtree(self.dir, ignore_errors=True)
        return status, text

    def end(self, what, statuses=(0,), faults=("Sanitizer", "runtime error")):
        """stop(), then the check that the host ended without a fault (`what` names the case);
        what it said is printed when anything failed."""
        status, text = self.stop()
        check(status in statuses and not any(f in text for f in faults),
              "%sthe host ends without a fault (status %s)" % (what + ": " if what else "", status))
        if failures:
            print(text[-4000:])


class Pointer:
    def __init__(self, w, h):
        # A test tool: what it leaves to the end of the process is no finding.
        env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0")
        self.p = subprocess.Popen([PROBE, str(w), str(h)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, env=env)

    def do(self, command):
        self.p.stdin.write(command + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline().strip()
        if not answer:
            sys.exit(self.p.wait() or 1)
        return answer

    def drag(self, start, delta):
        self.do("to %d %d" % start)
        self.do("press left")
        self.do("move %d %d" % delta)
        self.do("release left")

    def close(self):
        if self.p.poll() is None:
            self.p.stdin.write("quit\n")
            self.p.stdin.close()
        self.p.wait()


def six_tiles(W, H):
    """Six tiles on a W x H screen: the origin, mid-screen, the right and bottom edges, the
    corner, two sizes."""
    return {
        "origin": (0, 0) + SMALL,
        "mid": (500, 300) + MEDIUM,
        "right": (W - 160, 300) + SMALL,
        "bottom": (200, H - 160) + SMALL,
        "corner": (W - 344, H - 160) + MEDIUM,
        "upper": (300, 60) + SMALL,
    }


def check_drags(s, pointer, six, W, H, Screen):
    """Drags: file and screen agree; past the edge the tile stops at it. Updates six's places."""
    drags = [("mid", (120, -80)), ("mid", (-300, 200)), ("upper", (3000, 0))]
    for name, delta in drags:
        x, y, w, h = six[name]
        pointer.drag((x + 40, y + 40), delta)
        want = (max(0, min(x + delta[0], W - w)), max(0, min(y + delta[1], H - h)))
        saved = wait_for(lambda: s.placed() and s.placed().get(name) == want and s.placed()[name])
        check(saved == want, "drag %s by %s saved %s (file has %s)" % (name, delta, want, (s.placed() or {}).get(name)))
        check(wait_for(lambda: tile_shown(Screen(), *want, w, h)), "drag %s by %s shown at %s" % (name, delta, want))
        six[name] = want + (w, h)


def check_menu(s, pointer, six, name, Screen, escape=False):
    """The menu of tile `name`: opens at the pointer, a click elsewhere (and Escape, if asked)
    closes it, Remove Widget removes."""
    x, y, w, h = six[name]
    px, py = x + 60, y + 60
    under = Screen().at(px + 30, py + 30)
    pointer.do("to %d %d" % (px, py))
    pointer.do("click right")
    check(wait_for(lambda: Screen().at(px + 30, py + 30) != under and Screen().at(px + 5, py + 5) != under),
          "the menu opens at the pointer")
    pointer.do("to 700 100")
    pointer.do("click left")
    check(wait_for(lambda: Screen().at(px + 30, py + 30) == under), "a click on the desktop closes the menu")
    pointer.do("to %d %d" % (px, py))
    if escape:
        pointer.do("click right")
        check(wait_for(lambda: Screen().at(px + 30, py + 30) != under), "the menu opens again")
        check(pointer.do("key escape") == "ok", "the keyboard presses Escape")
        check(wait_for(lambda: Screen().at(px + 30, py + 30) == under), "Escape closes the menu")
    pointer.do("click right")
    wait_for(lambda: Screen().at(px + 30, py + 30) != under)
    # Rows: 4 above; Edit 26, a separator 9, three sizes 26 each, 9, Add 26, 9, then Remove.
    pointer.do("to %d %d" % (px + 40, py + 4 + 26 + 9 + 78 + 9 + 26 + 9 + 13))
    pointer.do("click left")
    check(wait_for(lambda: s.placed() is not None and name not in s.placed()),
          "Remove Widget removes it from the file")
    check(wait_for(lambda: tile_absent(Screen(), x, y, w, h)), "Remove Widget takes the tile off the screen")


def check_two_outputs():
    """Two outputs side by side: a drag takes a tile from one to the other and back, file and
    screen agreeing. (sway 1.7 cannot take a headless output away again: `output disable`
    leaves it active.)"""
    subprocess.check_call(["swaymsg", "-q", "create_output"])
    name = [o["name"] for o in outputs() if o["name"] != "HEADLESS-1"][0]
    subprocess.check_call(["swaymsg", "-q", "output", name, "mode", "1280x800", "position", "1280", "0",
                           "bg", "#203040", "solid_color"])
    wait_for(lambda: any(o["name"] == name and o["rect"]["x"] == 1280 and o["rect"]["width"] == 1280
                         for o in outputs()))
    pointer = Pointer(2560, 800)
    s = Session({"XDG_SESSION_TYPE": "wayland"})
    s.write({"A": (100, 100) + SMALL})
    s.start()
    try:
        check(wait_for(lambda: tile_shown(Screen(), 100, 100, *SMALL)), "two outputs: shown on the first")
        pointer.drag((140, 140), (1400, 0))
        check(wait_for(lambda: (s.placed() or {}).get("A") == (1500, 100)),
              "two outputs: a drag of +1400 saved 1500,100 (file has %s)" % ((s.placed() or {}).get("A"),))
        check(wait_for(lambda: tile_shown(Screen(), 1500, 100, *SMALL)) and wait_for(lambda: gone_from(100, 100, *SMALL)),
              "two outputs: shown on the second output at 1500,100")
        # Back on the first output by a drag the other way, kept inside it at its edge.
        pointer.drag((1540, 140), (-300, 0))
        check(wait_for(lambda: (s.placed() or {}).get("A") == (1120, 100)),
              "two outputs: a drag back saved 1120,100 (file has %s)" % ((s.placed() or {}).get("A"),))
        check(wait_for(lambda: tile_shown(Screen(), 1120, 100, *SMALL)) and wait_for(lambda: gone_from(1500, 100, *SMALL)),
              "two outputs: shown on the first output at its edge")
    finally:
        pointer.close()
        s.end("two outputs")


def check_bar(W, H):
    """A bar along the top that keeps 30 for itself (a layer surface with that exclusive zone,
    as a panel asks): a tile placed under it is shown just below it, its place kept in the file;
    a widget added lands clear of it; one placed where the first is shown moves it on, not under
    it; one dropped into the bar's band above another's column is stored and shown clear of both;
    and once the bar is gone the tile is back at its place."""
    BAR = (200, 40, 40)
    bar = Pointer(W, H)
    if bar.do("bar %d %d %d 30" % BAR) != "ok":
        bar.close()
        print("skip  the bar: no layer shell")
        return
    check(wait_for(lambda: Screen().at(W // 2, 29) == BAR and Screen().at(W // 2, 30) == BACKGROUND), "the bar is shown")
    s = Session({"XDG_SESSION_TYPE": "wayland"})
    s.write({"under": (400, 0) + SMALL})
    s.start()
    try:
        def below_bar(x, y, w, h):
            screen = Screen()
            inside, outside = corners(x, y, w, h)
            return (all(screen.at(*p) not in (BACKGROUND, BAR) for p in inside)
                    and all(screen.at(*p) in (BACKGROUND, BAR) for p in outside)
                    and screen.at(x + w // 2, 29) == BAR and screen.at(x + w // 2, 30) != BAR)
        check(wait_for(lambda: below_bar(400, 30, *SMALL)), "a tile placed under the bar is shown just below it")
        check(s.placed().get("under") == (400, 0), "its place is kept in the file (%s)" % (s.placed(),))
        subprocess.check_call([HOST, "add", KINDS[SMALL]], env=dict(s.env, QT_QPA_PLATFORM="offscreen"),
                              stdout=subprocess.DEVNULL)
        new = wait_for(lambda: [i for i in (s.placed() or {}) if i != "under"])
        if check(bool(new), "bar: add placed a new widget"):
            nx, ny = s.placed()[new[0]]
            check(ny >= 30, "the new widget's place %s is clear of the bar" % ((nx, ny),))
            check(wait_for(lambda: tile_shown(Screen(), nx, ny, *SMALL)), "the new widget is shown there")
        # One placed where the tile under the bar is shown: that one moves on to free room rather
        # than lie on it, its place kept.
        s.write(dict({i: p + SMALL for i, p in s.placed().items()}, low=(400, 170) + SMALL, column=(800, 170) + SMALL))
        check(wait_for(lambda: tile_shown(Screen(), 400, 170, *SMALL)),
              "a tile the bar pushes is not shown on one placed where it is pushed")
        check(s.placed().get("under") == (400, 0), "its place is still kept in the file (%s)" % (s.placed(),))
        # Dropped at 800,0, in the bar's band straight above "column": kept below the bar it
        # would lie over that one, so it is stored and shown in free room instead.
        check(wait_for(lambda: tile_shown(Screen(), 800, 170, *SMALL)), "the column's tile is shown")
        pointer = Pointer(W, H)
        try:
            pointer.drag((440, 210), (400, -170))
        finally:
            pointer.close()
        moved = wait_for(lambda: (s.placed() or {}).get("low") not in (None, (400, 170)) and s.placed()["low"])
        if check(bool(moved), "the drop into the band is stored (file has %s)" % ((s.placed() or {}).get("low"),)):
            dx, dy = moved
            check(dy >= 30 and (dx + 160 <= 800 or dx >= 960 or dy + 160 <= 170 or dy >= 330),
                  "the drop is stored clear of the bar and of the column's tile: %s" % ((dx, dy),))
            check(wait_for(lambda: tile_shown(Screen(), dx, dy, *SMALL)), "the drop is shown where it is stored")
        check(s.placed().get("column") == (800, 170), "the column's place is kept (%s)" % (s.placed(),))
        bar.close()
        check(wait_for(lambda: tile_shown(Screen(), 400, 0, *SMALL)), "with the bar gone the tile is back at its place")
    finally:
        bar.close()
        s.end("bar", statuses=(0, -15))


def check_many_tiles(count):
    """A start with `count` tiles: every one is shown and the compositor keeps the host (a start
    that sends faster than it reads gets it dropped), which then still follows the file."""
    s = Session({"XDG_SESSION_TYPE": "wayland", "VELK_HOST_FIRST_PAINT": "1"})
    grid = {"t%d" % i: ((i % 7) * 160, (i // 7 % 4) * 160) + SMALL for i in range(count)}
    s.write(grid)
    s.start()
    try:
        painted = wait_for(lambda: "first paint at" in s.stderr() or s.host.poll() is not None, 180)
        check(painted and s.host.poll() is None, "%d tiles: all painted, the host still connected" % count)
        screen = Screen()
        check(all(screen.at(x + 12, y + 12) != BACKGROUND for x, y, _, _ in grid.values()),
              "%d tiles: the grid is shown" % count)
        # Outside the grid: shown there only by a host that still reads the file and talks.
        grid["t0"] = (1120, 640) + SMALL
        s.write(grid)
        check(wait_for(lambda: tile_shown(Screen(), *grid["t0"])), "%d tiles: a moved tile shown" % count)
    finally:
        s.end("%d tiles" % count, faults=("closed the connection", "Sanitizer"))


def check_ticking():
    """A running stopwatch beside a still note: the stopwatch's tile shows each new second (the
    layer road lays a change out only once the tile has pixels to paint it into), the note's
    stays as it is."""
    s = Session({"XDG_SESSION_TYPE": "wayland"})
    tiles = {"watch": (100, 100) + SMALL, "note": (300, 100) + SMALL}
    with open(s.file, "w") as f:
        json.dump({"widgets": [{"id": "watch", "kind": "velk.stopwatch", "x": 100, "y": 100, "scale": 1},
                               {"id": "note", "kind": STILL, "x": 300, "y": 100, "scale": 1}]}, f)
    s.start()

    def picture(x, y, w, h, screen=None):
        screen = screen or Screen()
        return b"".join(screen.pixels[((y + row) * screen.w + x) * 3:((y + row) * screen.w + x + w) * 3]
                        for row in range(h))

    try:
        check(wait_for(lambda: all(tile_shown(Screen(), *r) for r in tiles.values())), "ticking: both shown")
        subprocess.check_call([HOST, "run-intent", "StopwatchToggleIntent"], stdout=subprocess.DEVNULL,
                              env=dict(s.env, QT_QPA_PLATFORM="offscreen"))
        screen = Screen()
        seen, note = {picture(*tiles["watch"], screen)}, picture(*tiles["note"], screen)
        def ticked():
            # Three different pictures of the stopwatch: it ticks on, and more than once.
            seen.add(picture(*tiles["watch"]))
            return len(seen) >= 3

        check(wait_for(ticked, 30), "ticking: the running stopwatch shows each new second")
        check(picture(*tiles["note"]) == note, "ticking: the still note is not redrawn differently")
    finally:
        s.end("ticking")


def check_shared_memory_runs_out():
    """Shared memory runs out while a tile needs a new picture (dragged to the second output of
    check_two_outputs, a new surface there; here the host may make no file larger than 64 KiB,
    and a small tile's picture takes 100 KiB): the host says so once, and once there is memory
    again the tile shows with the next wave of renders, though its widget shows what it showed
    before (a single note, with none written)."""
    pointer = Pointer(2560, 800)
    # (Away from 1500,100, where check_two_outputs showed its tile on the second output.)
    s = Session({"XDG_SESSION_TYPE": "wayland"})
    s.write({"A": (100, 100) + SMALL}, kind=STILL)
    # A file grown past the limit fails with EFBIG instead of ending the process.
    s.start(preexec_fn=lambda: signal.signal(signal.SIGXFSZ, signal.SIG_IGN))
    said = "no shared memory for a tile's picture"
    try:
        check(wait_for(lambda: tile_shown(Screen(), 100, 100, *SMALL)), "no shared memory: shown before")
        resource.prlimit(s.host.pid, resource.RLIMIT_FSIZE, (64 * 1024, resource.RLIM_INFINITY))
        pointer.drag((140, 140), (1400, 200))
        check(wait_for(lambda: (s.placed() or {}).get("A") == (1500, 300)), "no shared memory: the drag is saved")
        check(wait_for(lambda: said in s.stderr()), "no shared memory: the host says so")
        check(tile_absent(Screen(), 1500, 300, *SMALL), "no shared memory: no picture on the new output")
        resource.prlimit(s.host.pid, resource.RLIMIT_FSIZE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        subprocess.check_call(["gdbus", "call", "--session", "--dest", "com.harrowcrest.velk.WidgetHost",
                               "--object-path", "/com/harrowcrest/velk/WidgetHost",
                               "--method", "com.harrowcrest.velk.WidgetHost.ReloadAllTimelines"],
                              stdout=subprocess.DEVNULL)
        check(wait_for(lambda: tile_shown(Screen(), 1500, 300, *SMALL)), "memory back: shown with the next wave")
        check(s.stderr().count(said) == 1, "no shared memory: said once (%d times)" % s.stderr().count(said))
    finally:
        pointer.close()
        s.end("no shared memory")


def sway_pid():
    """sway's process, from its socket's name (sway-ipc.UID.PID.sock)."""
    return int(os.path.basename(os.environ["SWAYSOCK"]).split(".")[-2])


def x_answers():
    """Whether the X server at DISPLAY lets a client in (its answer to the connection setup)."""
    x = socket.socket(socket.AF_UNIX)
    x.settimeout(5)
    try:
        x.connect("/tmp/.X11-unix/X" + os.environ["DISPLAY"].lstrip(":").split(".")[0])
        x.sendall(b"l\x00\x0b\x00\x00\x00\x00\x00\x00\x00\x00\x00")  # protocol 11.0, no authorisation
        return x.recv(1) == b"\x01"
    except OSError:
        return False
    finally:
        x.close()


def check_slow_start():
    """sway stopped for 5 s as the host starts (a login on a busy machine): the compositor took
    the connection, so it is there. The host waits for it, says so once, and shows the tile in
    the layer shell at its place; with XWayland running too, the X server that answers meanwhile
    is the compositor's own and no road of its own."""
    if "SWAYSOCK" not in os.environ:
        return
    cases = [("without XWayland", False)]
    if os.environ.get("DISPLAY"):
        cases.append(("with XWayland running", True))
    for name, xwayland in cases:
        # sway starts its XWayland for the first client; it is up once it lets one in.
        if xwayland and not check(wait_for(x_answers), "%s: XWayland runs" % name):
            continue
        s = Session({"XDG_SESSION_TYPE": "wayland"})
        if not xwayland:
            s.env.pop("DISPLAY", None)
        s.write({"late": (600, 300) + SMALL})
        sway = sway_pid()
        os.kill(sway, signal.SIGSTOP)
        stopped = time.monotonic()
        try:
            s.start()
            said = wait_for(lambda: "is slow to answer" in s.stderr() or s.host.poll() is not None)
            time.sleep(max(0.0, 5 - (time.monotonic() - stopped)))
            check(said and s.host.poll() is None,
                  "%s: the host waits for the stopped compositor (%s)" % (name, s.stderr().strip()))
        finally:
            os.kill(sway, signal.SIGCONT)
        check(wait_for(lambda: "layer shell" in s.stderr() or s.host.poll() is not None) and "layer shell" in s.stderr(),
              "%s: the host takes the layer road once sway answers (%s)" % (name, s.stderr().strip()))
        check(wait_for(lambda: tile_shown(Screen(), 600, 300, *SMALL)), "%s: the tile is shown at its place" % name)
        text = s.stderr()
        waited = "velk-widgets: the Wayland compositor at %s is slow to answer; waiting for it" % os.environ["WAYLAND_DISPLAY"]
        check(text.count(waited) == 1 and "taking X11" not in text and "did not answer" not in text,
              "%s: what it waited for said once, nothing else (%s)" % (name, text.strip()))
        check('"shell": "xwayland"' not in subprocess.check_output(["swaymsg", "-t", "get_tree"]).decode(),
              "%s: no tile is an XWayland window" % name)
        s.end(name)


def main():
    if not shutil.which("grim") or not shutil.which("swaymsg"):
        print("grim or swaymsg missing")
        return 77
    out = outputs()[0]["rect"]
    W, H = out["width"], out["height"]
    pointer = Pointer(W, H)
    six = six_tiles(W, H)
    # A Wayland session as a login manager makes it: Qt (with its Wayland plug-in) runs the
    # host's dialogs as Wayland windows while the tiles are layer surfaces.
    s = Session({"XDG_SESSION_TYPE": "wayland"})
    s.write(six)
    s.start()
    try:
        check(wait_for(lambda: "layer shell" in s.stderr()), "layer shell present: tiles take the layer road")
        shown = wait_for(lambda: all(tile_shown(Screen(), *r) for r in six.values()))
        for name, r in six.items():
            check(tile_shown(Screen(), *r), "placed at %s %s" % (name, r[:2]))
        if not shown:
            print("the host said:\n" + s.stderr())

        # Off the window list, under windows, on every workspace, never the keyboard's.
        tree = subprocess.check_output(["swaymsg", "-t", "get_tree"]).decode()
        check("velk" not in tree.lower(), "no tile in the compositor's window list")
        pointer.do("window 255 0 0")
        check(wait_for(lambda: pointer.do("sync") and all(tile_absent(Screen(), *r, cover=(255, 0, 0))
                                                          for r in six.values())),
              "a window over the tiles hides them")
        subprocess.check_call(["swaymsg", "-q", "workspace", "2"])
        check(wait_for(lambda: all(tile_shown(Screen(), *r) for r in six.values())),
              "a new workspace shows every tile")
        subprocess.check_call(["swaymsg", "-q", "workspace", "1"])
        subprocess.check_call(["swaymsg", "-q", "[app_id=velk-test-window]", "floating", "enable"])
        subprocess.check_call(["swaymsg", "-q", "[app_id=velk-test-window]", "resize", "set", "200", "200"])
        subprocess.check_call(["swaymsg", "-q", "[app_id=velk-test-window]", "move", "position", "900", "500"])
        check(wait_for(lambda: focused() == "velk-test-window"), "the test window has the focus (%s)" % focused())
        x, y, w, h = six["upper"]
        pointer.do("to %d %d" % (x + 80, y + 80))
        pointer.do("click left")
        check(wait_for(lambda: focused() == "velk-test-window", 1),
              "a click on a tile leaves the focus where it was (%s)" % focused())
        subprocess.check_call(["swaymsg", "-q", "[app_id=velk-test-window]", "move", "scratchpad"])

        check_drags(s, pointer, six, W, H, Screen)

        # Added by the command while the host runs, and moved by another writer of the file.
        subprocess.check_call([HOST, "add", KINDS[SMALL]], env=dict(s.env, QT_QPA_PLATFORM="offscreen"),
                              stdout=subprocess.DEVNULL)
        new = wait_for(lambda: [i for i in (s.placed() or {}) if i not in six])
        if check(bool(new), "add placed a new widget"):
            nx, ny = s.placed()[new[0]]
            check(wait_for(lambda: tile_shown(Screen(), nx, ny, *SMALL)), "added widget shown at %s" % ((nx, ny),))
            six[new[0]] = (nx, ny) + SMALL
        edited = dict(six)
        old = six["bottom"]
        edited["bottom"] = (700, 460) + SMALL
        s.write({k: v for k, v in edited.items() if k in s.placed()})
        check(wait_for(lambda: tile_shown(Screen(), *edited["bottom"]) and tile_absent(Screen(), *old)),
              "an outside edit of the file moves the tile")
        six = edited

        # A smaller screen (scale 2 halves the logical size): tiles off it are shown inside it,
        # their places kept, and back at them when it grows again.
        subprocess.check_call(["swaymsg", "-q", "output", "*", "scale", "2"])
        # (The one tile there that no other is moved over.)
        x, y, w, h = six["upper"]
        inside = (min(x, W // 2 - w), min(y, H // 2 - h))
        check(wait_for(lambda: tile_shown(Screen(), *(2 * v for v in inside + (w, h)))),
              "on a smaller screen a tile off it is shown inside it at %s" % (inside,))
        subprocess.check_call(["swaymsg", "-q", "output", "*", "scale", "1"])
        check(wait_for(lambda: tile_shown(Screen(), *six["upper"])), "back at its place when the screen grows")
        check(s.placed().get("upper") == six["upper"][:2], "its place kept in the file")

        # sway's reload (after an edit of its configuration) applies the outputs again and
        # starts the background anew: every tile is shown at its place again each time, and the
        # file is left as it was.
        with open(s.file, "rb") as f:
            kept = f.read()
        for i in range(3):
            subprocess.check_call(["swaymsg", "-q", "reload"])
            check(wait_for(lambda: all(tile_shown(Screen(), *r) for r in six.values())),
                  "after sway's reload %d every tile is shown at its place" % (i + 1))
        with open(s.file, "rb") as f:
            check(f.read() == kept and s.host.poll() is None, "the reloads leave the file as it was and the host running")
        # One in the middle of a drag takes the pointer away and sends no release: the drag ends
        # where the tile is shown, file and screen agreeing, and the tile follows the pointer no
        # further.
        x, y, w, h = six["origin"]
        pointer.do("to %d %d" % (x + 40, y + 40))
        pointer.do("press left")
        pointer.do("move 0 80")
        subprocess.check_call(["swaymsg", "-q", "reload"])
        pointer.do("move 0 80")
        pointer.do("release left")
        want = (x, y + 80)
        check(wait_for(lambda: (s.placed() or {}).get("origin") == want),
              "a drag a reload cut short saved %s (file has %s)" % (want, (s.placed() or {}).get("origin")))
        check(wait_for(lambda: tile_shown(Screen(), *want, w, h)), "and the tile is shown there")
        six["origin"] = want + (w, h)

        # No Escape here: sway (1.7) gives a layer surface's popup no keys unless the surface
        # asks for the keyboard, and tiles never do, so that a click on one leaves the focus be.
        check_menu(s, pointer, six, "origin", Screen)

        # The entries that open windows, and a size.
        x, y, w, h = six["mid"]
        px, py = x + 40, y + 40
        for row, title in [(4, "Edit Matrix Digital"), (4 + 26 + 9 + 78 + 9, "Add Widget")]:
            under = Screen().at(px + 30, py + 30)
            pointer.do("to %d %d" % (px, py))
            pointer.do("click right")
            wait_for(lambda: Screen().at(px + 30, py + 30) != under)
            pointer.do("to %d %d" % (px + 40, py + row + 13))
            pointer.do("click left")
            check(wait_for(lambda: title in window_names()), "the menu opens the window %r (%s)" % (title, window_names()))
            # Tiled over the desktop by the compositor; closed so the tiles are in reach again.
            subprocess.call(["swaymsg", "-q", "[title=\"%s\"]" % title, "kill"])
            wait_for(lambda: title not in window_names())
        # Once the menu is up: a click before it comes is a tap on the tile.
        under = Screen().at(px + 30, py + 30)
        pointer.do("to %d %d" % (px, py))
        pointer.do("click right")
        check(wait_for(lambda: Screen().at(px + 30, py + 30) != under), "the menu opens for a size")
        pointer.do("to %d %d" % (px + 40, py + 4 + 26 + 9 + 52 + 13))  # the third size: 2x
        pointer.do("click left")
        check(wait_for(lambda: scale_of(s, "mid") == 2), "the menu's size entry scales the widget")
        check(wait_for(lambda: tile_shown(Screen(), x, y, 688, 320)), "shown at the new size")
    finally:
        s.end("")

    # The X11 road: asked for, or when the Wayland display offers no layer shell; Qt on X11
    # even where the session says Wayland and Qt's Wayland plug-in is installed.
    roads = [
        ("VELK_TILES=x11", {"VELK_TILES": "x11", "XDG_SESSION_TYPE": "wayland"}),
        ("no layer shell", {"WAYLAND_DISPLAY": "velk-no-such-display", "XDG_SESSION_TYPE": "wayland"}),
    ]
    for name, extra in roads:
        if not os.environ.get("DISPLAY"):
            print("skip  %s: no XWayland" % name)
            continue
        s = Session(extra)
        s.write({"A": (100, 100) + SMALL})
        s.start()
        took = wait_for(lambda: "windows" in s.stderr() or "layer shell" in s.stderr())
        check(took and "widgets as xcb windows" in s.stderr(), "%s: tiles are X11 windows (%s)" % (name, s.stderr().strip()))
        check(wait_for(lambda: '"shell": "xwayland"' in subprocess.check_output(["swaymsg", "-t", "get_tree"]).decode()),
              "%s: the tile is an XWayland window" % name)
        s.end(name)

    check_slow_start()
    check_bar(W, H)
    check_ticking()
    check_many_tiles(150)
    check_two_outputs()
    check_shared_memory_runs_out()

    pointer.close()
    print("%d failed" % len(failures) if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
