#!/usr/bin/env python3
"""The desktop host against the plain Qt Widgets program (velk_peer_windows) showing as many
windows, in one X session: first paint, CPU to start up, memory, threads; then both idle side by
side over a stretch that holds a minute's refresh. Run by bench/measure-host.sh, which sets up the
private X server and session bus; see bench/README.md for what each figure means. Its pieces
(placing, starting, measuring, the table) also serve bench/wayland_measure.py.

Environment: COUNTS (default "18 53 100"), RUNS (3), IDLE_SECONDS (60), SETTLE_SECONDS (5),
IDLE_SETTLE_SECONDS (45: when the idle stretch starts, once the start-up's work is over),
STEADY_MINUTES (0: when set, the host with the last count is then watched that long for its
thread count), LOAD (0: when set to a number of busy loops, such as the machine's core count, the
idle stretches are run once more with that many busy loops beside both programs, and the loaded
figures are printed beside the quiet ones), SHOW_WAKES (when set, each idle stretch prints the
seconds into the minute in which each program woke), WM (a window manager to run in the session,
such as openbox; none by default), BUS_ANSWER (when set, the host is asked over D-Bus every
quarter of a second from its start: when it first answers, and the slowest answer after its first
paint, with the X server's and the window manager's CPU and memory over each start). Counts above
1 000 are written into the placement file directly (see place())."""
import contextlib
import glob
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

BUILD = sys.argv[1] if len(sys.argv) > 1 else "build/release"
PROG = os.path.join(BUILD, "src/host/velk-widgets")
PEER = os.path.join(BUILD, "bench/velk_peer_windows")
COUNTS = [int(c) for c in os.environ.get("COUNTS", "18 53 100").split()]
RUNS = int(os.environ.get("RUNS", "3"))
IDLE = float(os.environ.get("IDLE_SECONDS", "60"))
SETTLE = float(os.environ.get("SETTLE_SECONDS", "5"))
IDLE_SETTLE = float(os.environ.get("IDLE_SETTLE_SECONDS", "45"))
STEADY_MINUTES = float(os.environ.get("STEADY_MINUTES", "0"))
LOAD = int(os.environ.get("LOAD", "0"))
SHOW_WAKES = bool(os.environ.get("SHOW_WAKES"))
WM = os.environ.get("WM", "")
BUS_ANSWER = bool(os.environ.get("BUS_ANSWER"))
# Above this many widgets the placement file is written directly.
PLACE_BY_FILE = 1000
SAMPLE = 0.1
SIZES = {"small": "160x160", "medium": "344x160"}

if not os.access(PROG, os.X_OK):
    sys.exit(f"measure-host: no {PROG} (build velk-widgets first)")

home = tempfile.mkdtemp()
os.environ.update(XDG_CONFIG_HOME=f"{home}/config", XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache")
KINDS = [line.split("\t") for line in subprocess.run([PROG, "list"], capture_output=True, text=True, check=True).stdout.splitlines()]


def place(count):
    """A fresh placement file with COUNT widgets, cycling through the bundle's kinds, as
    `velk-widgets add` places them; answers the peer's --size arguments. Above PLACE_BY_FILE
    widgets the file is written directly, on the grid bench/host-start-stress.sh uses: one
    `velk-widgets add` per widget reads and writes the whole file, hours for 20 000."""
    shutil.rmtree(f"{home}/config", ignore_errors=True)
    sizes = []
    widgets = []
    for i in range(count):
        kind, _, family = KINDS[i % len(KINDS)][:3]
        if count > PLACE_BY_FILE:
            widgets.append({"id": "S%05d" % i, "kind": kind, "x": (i % 10) * 180, "y": (i // 10) % 6 * 180})
        else:
            subprocess.run([PROG, "add", kind], capture_output=True, check=True,
                           env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        sizes += ["--size", SIZES.get(family, "344x344")]
    if widgets:
        os.makedirs(f"{home}/config/velk")
        with open(f"{home}/config/velk/widgets.json", "w") as f:
            json.dump({"version": 1, "widgets": widgets}, f)
    return sizes


def cpu_ms(pid):
    """CPU time of the whole process, in ms, to the nanosecond the scheduler counts: the
    process's CPU clock (clock_getcpuclockid) holds every thread's time, those that already
    ended too. The process's user and system time in /proc come in 10 ms ticks, a quarter of
    the Qt program's start."""
    return time.clock_gettime_ns(((~pid) << 3) | 2) / 1e6


def memory(pid):
    """kB: private dirty memory plus the shared-memory images handed to the X server, resident,
    proportional."""
    dirty_shm = rss = pss = 0
    shm = False
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split()
            if not head:
                continue
            if "-" in head[0] and not head[0].endswith(":"):
                name = head[5] if len(head) > 5 else ""
                shm = name.startswith(("/SYSV", "/memfd:", "/dev/shm"))
            elif head[0] == "Rss:":
                rss += int(head[1])
                if shm:
                    dirty_shm += int(head[1])
            elif head[0] == "Pss:":
                pss += int(head[1])
            elif head[0] == "Private_Dirty:" and not shm:
                dirty_shm += int(head[1])
    return dirty_shm, rss, pss


def minor_faults(pid):
    """Minor page faults of the whole process so far, its ended threads' too (/proc/PID/stat's
    tenth field): a page touched for the first time, such as one of a fresh buffer."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[7])
    except OSError:
        return float("nan")


def threads(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def switches(pid):
    """{tid: context switches} of the live threads."""
    out = {}
    for task in glob.glob(f"/proc/{pid}/task/*"):
        try:
            with open(f"{task}/status") as f:
                out[task.rsplit("/", 1)[1]] = sum(
                    int(l.split()[1]) for l in f if l.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")))
        except (OSError, ValueError, IndexError):
            pass
    return out


def start(cmd, out, env=None):
    started = time.time_ns()
    proc = subprocess.Popen(cmd, stdout=out, stderr=subprocess.STDOUT, env=env)
    return proc, started


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


class BusyLoops:
    """N busy loops (a shell's empty loop each, as bench/with-load.sh makes them) at this
    program's priority, for as long as the block runs."""

    def __init__(self, n):
        self.n = n
        self.procs = []

    def __enter__(self):
        self.procs = [subprocess.Popen(["sh", "-c", "while :; do :; done"]) for _ in range(self.n)]
        return self

    def __exit__(self, *exc):
        for proc in self.procs:
            proc.kill()
        for proc in self.procs:
            proc.wait()


def first_paint(path, started):
    with open(path) as f:
        for line in f:
            if line.startswith("first paint at "):
                return (int(line.split()[3]) - started) / 1e6
    return float("nan")


def session_pids():
    """{name: pid} of this session's X server (the one DISPLAY names) and window manager."""
    pids = {}
    for cmdline in glob.glob("/proc/[0-9]*/cmdline"):
        try:
            with open(cmdline, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if os.path.basename(args[0]) == b"Xvfb" and os.environ.get("DISPLAY", "").encode() in args:
            pids["X server"] = int(cmdline.split("/")[2])
    if wm_proc:
        pids[WM] = wm_proc.pid
    return pids


def rss_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        return next((int(l.split()[1]) / 1024 for l in f if l.startswith("VmRSS:")), float("nan"))


class BusAnswers:
    """Asks the host over D-Bus (an introspection of its object, answered on its main thread)
    every quarter of a second from its start, for as long as the block runs: (start, seconds to
    the answer, answered) of every call made once the host owns its name."""

    def __init__(self):
        self.calls = []
        self.done = False

    def __enter__(self):
        self.began = time.time()
        self.thread = threading.Thread(target=self.ask, daemon=True)
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done = True
        self.thread.join()

    def ask(self):
        while not self.done:
            asked = time.time()
            r = subprocess.run(["gdbus", "call", "--session", "--dest", "com.harrowcrest.velk.WidgetHost",
                                "--object-path", "/com/harrowcrest/velk/WidgetHost", "--method",
                                "org.freedesktop.DBus.Introspectable.Introspect", "--timeout", "3600"],
                               capture_output=True, text=True)
            if r.returncode == 0 or "ServiceUnknown" not in r.stderr:
                self.calls.append((asked - self.began, time.time() - asked, r.returncode == 0))
            time.sleep(0.25)

    def figures(self, first_ms):
        """(first answer, slowest answer after the first paint), both in ms."""
        ok = [(a, d) for a, d, answered in self.calls if answered]
        first = min((a + d for a, d in ok), default=float("nan")) * 1000
        after = [d for a, d in ok if first_ms == first_ms and a * 1000 > first_ms]
        return first, max(after, default=float("nan")) * 1000


def start_up(cmd, env=None):
    """One start: first paint (ms), CPU until settled (ms), memory (kB), threads; with
    BUS_ANSWER, when the host first answered on D-Bus and its slowest answer after the first
    paint (ms)."""
    log = f"{home}/out.log"
    others = session_pids() if BUS_ANSWER else {}
    before = {name: cpu_ms(pid) for name, pid in others.items()}
    asking = BUS_ANSWER and cmd[0] == PROG
    with open(log, "w") as out, (BusAnswers() if asking else contextlib.nullcontext()) as bus:
        proc, started = start(cmd, out, env)
        deadline = time.monotonic() + SETTLE
        while time.monotonic() < deadline:
            time.sleep(0.05)
        fields = dict(first=first_paint(log, started), cpu=cpu_ms(proc.pid), threads=threads(proc.pid))
        fields["dirty"], fields["rss"], fields["pss"] = memory(proc.pid)
        if proc.poll() is not None:
            # An ended process reads as nothing used: no figures rather than zeros.
            print(f"measure: {cmd[0]} ended before it was measured (status {proc.returncode})", file=sys.stderr)
            fields = {key: float("nan") for key in fields}
        if others:
            print(f"  {os.path.basename(cmd[0])}: " + "; ".join(
                f"{name} {(cpu_ms(pid) - before[name]) / 1000:.1f} s CPU, {rss_mb(pid):.0f} MB resident"
                for name, pid in others.items()), flush=True)
        stop(proc)
    fields["bus_first"], fields["bus_slowest"] = bus.figures(fields["first"]) if asking else (float("nan"),) * 2
    return fields


def idle(pids):
    """Samples every SAMPLE seconds over IDLE seconds: per process the CPU (ms), the separate
    wall-clock seconds in which a thread woke (or ran and ended), the CPU of the minute's
    refresh (ms, from just before the whole minute to 2 s after it) and the fewest and most
    threads, and the minor page faults over the stretch."""
    faults = {pid: minor_faults(pid) for pid in pids}
    last = {pid: switches(pid) for pid in pids}
    last_cpu = {pid: cpu_ms(pid) for pid in pids}
    r = {pid: dict(cpu=0.0, seconds=set(), refresh=0.0, tmin=threads(pid), tmax=threads(pid)) for pid in pids}
    begin = time.time()
    while time.time() - begin < IDLE:
        time.sleep(SAMPLE)
        now = time.time()
        into_minute = now % 60
        for pid in pids:
            cur = switches(pid)
            cpu = cpu_ms(pid)
            d_ms = cpu - last_cpu[pid]
            last_cpu[pid] = cpu
            d_sw = 0
            for tid, sw in cur.items():
                d_sw += sw - last[pid].get(tid, 0)
            last[pid] = {**last[pid], **cur}
            r[pid]["cpu"] += d_ms
            # A thread that started and ended between two samples leaves no switch count,
            # only its CPU time.
            if d_sw > 0 or d_ms > 0:
                r[pid]["seconds"].add(int(now))
            if into_minute < 2 + SAMPLE:
                r[pid]["refresh"] += d_ms
            n = len(cur)
            r[pid]["tmin"] = min(r[pid]["tmin"], n)
            r[pid]["tmax"] = max(r[pid]["tmax"], n)
    for pid in pids:
        r[pid]["faults"] = minor_faults(pid) - faults[pid]
        r[pid]["cpu_pct"] = 100 * r[pid]["cpu"] / 1000 / IDLE
        r[pid]["wakes"] = len(r[pid]["seconds"]) * 60 / IDLE
    return r


def med(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def ratio(a, b):
    if a != a or b != b:
        return ""
    return f"{a / b:.2f}x" if b else "?"


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def m(runs, key):
    return med([run[key] for run in runs])


def most(runs):
    return max((run["tmax"] for run in runs if run["tmax"] == run["tmax"]), default=float("nan"))


def figures(starts_a, starts_b, idles_a, idles_b):
    """The table's rows, (name, unit, a, b), from two programs' start-ups and idle stretches."""
    return [
        ("first paint", "ms", m(starts_a, "first"), m(starts_b, "first")),
        ("D-Bus: first answer", "ms", m(starts_a, "bus_first"), m(starts_b, "bus_first")),
        ("D-Bus: slowest once painted", "ms", m(starts_a, "bus_slowest"), m(starts_b, "bus_slowest")),
        ("CPU to start up", "ms", m(starts_a, "cpu"), m(starts_b, "cpu")),
        ("idle CPU over the stretch", "%", m(idles_a, "cpu_pct"), m(idles_b, "cpu_pct")),
        ("minute refresh CPU", "ms", m(idles_a, "refresh"), m(idles_b, "refresh")),
        ("seconds with a wake, a minute", "", m(idles_a, "wakes"), m(idles_b, "wakes")),
        ("minor faults over the stretch", "", m(idles_a, "faults"), m(idles_b, "faults")),
        ("private dirty + shared images", "MB", m(starts_a, "dirty") / 1024, m(starts_b, "dirty") / 1024),
        ("resident (RSS)", "MB", m(starts_a, "rss") / 1024, m(starts_b, "rss") / 1024),
        ("proportional (PSS)", "MB", m(starts_a, "pss") / 1024, m(starts_b, "pss") / 1024),
        ("threads once started", "", m(starts_a, "threads"), m(starts_b, "threads")),
        ("threads while idle, most", "", most(idles_a), most(idles_b)),
    ]


IDLE_FIGURES = ("idle CPU over the stretch", "minute refresh CPU", "seconds with a wake, a minute",
                "minor faults over the stretch")


def table(title, a, b, rows, loaded_rows=None, loaded_at=""):
    """The rows of figures(); with loaded_rows (figures() of the loaded stretches), the idle
    figures measured under load are printed beside the quiet ones."""
    loaded = {name: (x, y) for name, _, x, y in loaded_rows or [] if name in IDLE_FIGURES}
    print(f"\n{title} (load average {load()})")
    if loaded:
        print(f"  loaded: {LOAD} busy loops beside both programs (load average {loaded_at})")
    print(f"  {'':32} {a:>10} {b:>10} {'ratio':>7}"
          + (f"   {'loaded:':>8} {a:>8} {b:>8} {'ratio':>7}" if loaded else ""))
    for name, unit, x, y in rows:
        if x != x and y != y:
            continue  # not measured in this run (IDLE_SECONDS=0)
        fmt = ".3f" if unit == "%" else ".1f" if unit == "MB" else ".0f"
        line = f"  {name + (' (' + unit + ')' if unit else ''):32} {x:>10{fmt}} {y:>10{fmt}} {ratio(x, y):>7}"
        if name in loaded:
            lx, ly = loaded[name]
            line += f"   {'':>8} {lx:>8{fmt}} {ly:>8{fmt}} {ratio(lx, ly):>7}"
        print(line, flush=True)


def main():
    if not os.access(PEER, os.X_OK):
        sys.exit(f"measure-host: no {PEER} (build velk_peer_windows first)")
    print(f"load average at start: {load()}; {RUNS} runs each, medians", flush=True)
    start_wm()
    try:
        for count in COUNTS:
            measure(count)
        if STEADY_MINUTES > 0:
            steady()
    finally:
        if wm_proc:
            stop(wm_proc)
    print(f"\nload average at end: {load()}")
    shutil.rmtree(home, ignore_errors=True)


wm_proc = None


def start_wm():
    """WM, started in the session and waited for until it has announced itself on the root."""
    global wm_proc
    if not WM:
        return
    wm_proc = subprocess.Popen([WM], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True,
                                         text=True).stdout:
            return
        time.sleep(0.1)
    sys.exit(f"measure-host: {WM} did not announce itself")


def compare(a, b, a_env=None, b_env=None):
    """Two programs (command lists) started RUNS times each, one after the other, then idle
    side by side RUNS times: their start-ups and idle stretches, for figures()."""
    paint = lambda env: dict(env or os.environ, VELK_HOST_FIRST_PAINT="1")
    A, B = [], []
    for _ in range(RUNS):
        A.append(start_up(a, paint(a_env)))
        B.append(start_up(b, paint(b_env)))
    AI, BI = idle_runs(a, b, a_env, b_env)
    return A, B, AI, BI


def idle_runs(a, b, a_env=None, b_env=None):
    """RUNS stretches of two programs idle side by side: ([a's runs], [b's runs])."""
    AI, BI = [], []
    for _ in range(RUNS if IDLE > 0 else 0):
        with open(os.devnull, "w") as null:
            pa, _ = start(a, null, a_env)
            pb, _ = start(b, null, b_env)
            time.sleep(IDLE_SETTLE)
            r = idle([pa.pid, pb.pid])
            for p, run in ((pa, r[pa.pid]), (pb, r[pb.pid])):
                if p.poll() is not None:
                    print(f"measure: {p.args[0]} ended while idle (status {p.returncode})", file=sys.stderr)
                    run.update({key: float("nan") for key in ("cpu_pct", "refresh", "wakes", "faults", "tmax")})
            stop(pa)
            stop(pb)
        AI.append(r[pa.pid])
        BI.append(r[pb.pid])
        if SHOW_WAKES:
            for p, run in ((pa, r[pa.pid]), (pb, r[pb.pid])):
                print(f"  {os.path.basename(p.args[0])} woke at second {sorted({s % 60 for s in run.get('seconds', [])})}"
                      f" of the minute ({run['cpu']:.1f} ms, refresh {run['refresh']:.1f} ms)", flush=True)
    return AI, BI


def measure(count):
    sizes = place(count)
    host, peer = [PROG], [PEER, *sizes, str(count)]
    runs = compare(host, peer)
    loaded_rows, loaded_at = None, ""
    if LOAD > 0 and IDLE > 0:
        before = load()
        with BusyLoops(LOAD):
            loaded = idle_runs(host, peer)
        loaded_at = f"{before} before, {load()} after"
        loaded_rows = figures(runs[0], runs[1], *loaded)
    table(f"{count} widgets / windows", "host", "Qt peer", figures(*runs), loaded_rows, loaded_at)


def steady():
    with open(os.devnull, "w") as null:
        host, _ = start([PROG], null)
        time.sleep(SETTLE)
        counts = []
        end = time.monotonic() + STEADY_MINUTES * 60
        while time.monotonic() < end:
            counts.append(threads(host.pid))
            time.sleep(1)
        stop(host)
    print(f"\nhost threads over {STEADY_MINUTES:g} minutes with {COUNTS[-1]} widgets: fewest {min(counts)}, most {max(counts)}")


if __name__ == "__main__":
    main()
