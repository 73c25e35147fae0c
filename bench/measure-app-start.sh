#!/usr/bin/env bash
# The app's window against a plain Qt window of its size (velk_peer_app_window), started in
# turn PAIRS times (default 15) on one private Xvfb: CPU to the first paint, the wall time since
# the process started, private dirty memory then. Prints the medians, their ratios and each
# pair's CPU ratio. The app finds its settings made by an earlier start, as a user's does
# (FIRST_START=1: a new settings folder for each start). REAL=1 starts the real program (`velk`,
# with a widget host already running beside it, as in a session) in place of the window alone:
# its collectors and their helper programs then start too, and each start also says when the
# Bluetooth report's helper began against the first paint.
#   bench/measure-app-start.sh [BUILD_DIR]
#   bench/with-load.sh -n 8 -- bench/measure-app-start.sh build/release    # under load
# Target: CPU and private dirty memory at most 1.3x the plain window's.
set -euo pipefail
BUILD=${1:-build/release}
APP="${APP:-$BUILD/bench/velk_bench_app_start}"
PEER="$BUILD/bench/velk_peer_app_window"
[ "${REAL:-}" = 1 ] && APP="$BUILD/src/app/screens/velk"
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
if [ "${REAL:-}" = 1 ]; then
  export XDG_CONFIG_HOME="$WORK/home/config" XDG_DATA_HOME="$WORK/home/data" XDG_CACHE_HOME="$WORK/home/cache"
  # The widget host a session already runs, so the app starts none.
  "$BUILD/src/host/velk-widgets" >/dev/null 2>&1 &
  HOST=$!
  trap 'kill $HOST 2>/dev/null; wait $HOST 2>/dev/null; rm -rf "$WORK"' EXIT
  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      "string:$1" 2>/dev/null | grep -q true
  }
  until owned com.harrowcrest.velk.WidgetHost; do sleep 0.1; done
  # The Bluetooth report's helper, noting the moment it starts.
  printf '#!/bin/sh\ndate +%%s%%N >>"%s"\nexec "%s" "$@"\n' "$WORK/helper.log" \
    "$(realpath "$BUILD/src/tools/btprofiler/velk-btprofiler")" >"$WORK/btprofiler"
  chmod +x "$WORK/btprofiler"
  export VELK_BTPROFILER="$WORK/btprofiler"
  # One start of the real program, printed as the window alone prints its own, and when the
  # helper began against the first paint.
  real() {
    : >"$WORK/helper.log"
    local started pid line dirty
    started=$(date +%s%N)
    VELK_APP_FIRST_PAINT=1 "$APP" >/dev/null 2>"$WORK/app.err" &
    pid=$!
    for ((w = 0; w < 3000; w++)); do grep -q '^first paint at' "$WORK/app.err" && break; sleep 0.01; done
    dirty=$(awk '/^Private_Dirty/ {print $2}' /proc/$pid/smaps_rollup 2>/dev/null || echo 0)
    line=$(grep '^first paint at' "$WORK/app.err" || true)
    for ((w = 0; w < 500; w++)); do [ -s "$WORK/helper.log" ] && break; sleep 0.01; done
    kill -TERM $pid
    wait $pid || true
    # Gone from the bus too, or the next start hands its launch over to this one.
    while owned com.harrowcrest.velk.App; do sleep 0.01; done
    [ -n "$line" ] || { echo "measure-app-start: no first paint from $APP" >&2; return; }
    python3 -c '
import sys
started, line, dirty, helper = int(sys.argv[1]), sys.argv[2].split(), sys.argv[3], sys.argv[4].split()
paint, cpu = int(line[3].rstrip(",")), float(line[5])
print(f"app first paint: {cpu:.1f} ms CPU, {(paint - started) / 1e6:.1f} ms since the process started, {dirty} kB private dirty")
print("helper: " + (f"{(int(helper[0]) - paint) / 1e6:+.1f} ms from the first paint" if helper else "not started"))
' "$started" "$line" "${dirty:-0}" "$(head -1 "$WORK/helper.log")"
  }
fi
# One start first, not counted: it makes the settings and brings the files into the cache.
if [ "${REAL:-}" = 1 ]; then real >/dev/null; else "$APP" >/dev/null 2>&1; fi
"$PEER" >/dev/null 2>&1
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); ${PAIRS:-15} pairs"
for ((i = 0; i < ${PAIRS:-15}; i++)); do
  if [ "${REAL:-}" = 1 ]; then real; else "$APP" 2>/dev/null | grep 'first paint'; fi
  "$PEER" 2>/dev/null | grep 'first paint'
done | python3 -c '
import re, statistics, sys
runs = {"app": [], "peer": []}
helper = []
for line in sys.stdin:
    h = re.match(r"helper: ([-+\d.]+) ms", line)
    if h: helper.append(float(h.group(1)))
    m = re.match(r"(\w+) first paint: ([\d.]+) ms CPU, ([\d.]+) ms since the process started, (\d+) kB", line)
    if m: runs[m.group(1)].append(tuple(float(x) for x in m.groups()[1:]))
for i, name in enumerate(["CPU to first paint (ms)", "wall to first paint (ms)", "private dirty (kB)"]):
    a = statistics.median(r[i] for r in runs["app"]); p = statistics.median(r[i] for r in runs["peer"])
    print(f"  {name:26s} {a:8.1f} {p:8.1f}   {a / p:.2f}x")
pairs = sorted(a[0] / p[0] for a, p in zip(runs["app"], runs["peer"]))
print("  CPU ratio of each pair:", " ".join(f"{r:.2f}" for r in pairs))
if helper:
    print(f"  Bluetooth helper started before the first paint in {sum(h < 0 for h in helper)} of {len(helper)} starts;"
          f" from the first paint, median {statistics.median(helper):+.1f} ms")
'
