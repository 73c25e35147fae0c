#!/usr/bin/env bash
# The app's window against a plain Qt window of its size (velk_peer_app_window), started in
# turn PAIRS times (default 15) on one private Xvfb: CPU to the first paint, the wall time since
# the process started, private dirty memory then. Prints the medians, their ratios and each
# pair's CPU ratio. The app finds its settings made by an earlier start, as a user's does
# (FIRST_START=1: a new settings folder for each start).
#   bench/measure-app-start.sh [BUILD_DIR]
#   bench/with-load.sh -n 8 -- bench/measure-app-start.sh build/release    # under load
# Target: CPU and private dirty memory at most 1.3x the plain window's.
set -euo pipefail
BUILD=${1:-build/release}
APP="${APP:-$BUILD/bench/velk_bench_app_start}"
PEER="$BUILD/bench/velk_peer_app_window"
for p in "$APP" "$PEER"; do
  [ -x "$p" ] || { echo "measure-app-start: no $p (build the release tree first)" >&2; exit 1; }
done
if [ -z "${VELK_MEASURE_INNER:-}" ]; then
  export VELK_MEASURE_INNER=1
  # A session bus, as every desktop has: without one the first use of the bus starts dbus-launch.
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD"
fi
# Pages of freshly written libraries count as dirty until they are written back.
sync
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
[ "${FIRST_START:-}" = 1 ] || export VELK_BENCH_HOME="$WORK/home"
mkdir -p "$WORK/home"
# One start first, not counted: it makes the settings and brings the files into the cache.
"$APP" >/dev/null 2>&1
"$PEER" >/dev/null 2>&1
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); ${PAIRS:-15} pairs"
for ((i = 0; i < ${PAIRS:-15}; i++)); do
  "$APP" 2>/dev/null | grep 'first paint'
  "$PEER" 2>/dev/null | grep 'first paint'
done | python3 -c '
import re, statistics, sys
runs = {"app": [], "peer": []}
for line in sys.stdin:
    m = re.match(r"(\w+) first paint: ([\d.]+) ms CPU, ([\d.]+) ms since the process started, (\d+) kB", line)
    if m: runs[m.group(1)].append(tuple(float(x) for x in m.groups()[1:]))
for i, name in enumerate(["CPU to first paint (ms)", "wall to first paint (ms)", "private dirty (kB)"]):
    a = statistics.median(r[i] for r in runs["app"]); p = statistics.median(r[i] for r in runs["peer"])
    print(f"  {name:26s} {a:8.1f} {p:8.1f}   {a / p:.2f}x")
pairs = sorted(a[0] / p[0] for a, p in zip(runs["app"], runs["peer"]))
print("  CPU ratio of each pair:", " ".join(f"{r:.2f}" for r in pairs))
'
