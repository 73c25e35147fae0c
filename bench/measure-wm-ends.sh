#!/usr/bin/env bash
# What a window manager goes through when the desktop host ends: the X11-road host
# (VELK_TILES=x11) and the plain Qt program (bench/peer_windows.cpp) on the same road
# (QT_QPA_PLATFORM=xcb, through XWayland) are each started with COUNT windows and ended with
# SIGTERM once painted, ENDS times, on a headless sway (scripts/wayland-session); the BadWindow
# errors sway's X window manager logs over each program's ends are counted. Not a test: a
# figure to compare, the host's at most the plain program's.
#   bench/measure-wm-ends.sh [BUILD_DIR] [ENDS] [COUNT]   (build/release, 10, 53)
# The build folder must be readable by the session's user. SETTLE_SECONDS (default 3): how
# long each program runs once painted.
set -euo pipefail
BUILD=$(cd "${1:-build/release}" && pwd)
ENDS=${2:-10}
COUNT=${3:-53}
if [ -z "${VELK_WM_ENDS_INNER:-}" ]; then
  HERE=$(cd "$(dirname "$0")" && pwd)
  # Large enough for every window at the plain program's places: a window off the output is
  # moved by each program in its own way, and the manager's traffic with it differs.
  exec "$HERE/../scripts/wayland-session" --size 1920x1280 -- env VELK_WM_ENDS_INNER=1 SETTLE_SECONDS="${SETTLE_SECONDS:-3}" bash "$HERE/measure-wm-ends.sh" \
    "$BUILD" "$ENDS" "$COUNT"
fi
LOG=$XDG_RUNTIME_DIR/sway.log
[ -f "$LOG" ] || { echo "measure-wm-ends: no sway log at $LOG" >&2; exit 1; }
HOST=$BUILD/src/host/velk-widgets
PLAIN=$BUILD/bench/velk_peer_windows
for p in "$HOST" "$PLAIN"; do [ -x "$p" ] || { echo "measure-wm-ends: no $p" >&2; exit 1; }; done
WORK=$(mktemp -d)
PID=
trap '[ -n "$PID" ] && kill -9 "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0} VELK_HOST_FIRST_PAINT=1
mkdir -p "$XDG_CONFIG_HOME/velk"
# The bundle's kinds in turn, each at the place and size the plain program gives its window.
SIZES=$("$HOST" list | python3 -c '
import json, sys
kinds = [line.rstrip("\n").split("\t") for line in sys.stdin if line.strip()]
sizes = {"small": (160, 160), "medium": (344, 160), "large": (344, 354)}
n = int(sys.argv[1])
widgets, args = [], []
for i in range(n):
    kind, _, family = kinds[i % len(kinds)][:3]
    widgets.append({"id": "S%03d" % i, "kind": kind, "x": (i % 10) * 170, "y": (i // 10) * 170 % 900})
    args.append("--size %dx%d" % sizes.get(family, (344, 344)))
json.dump({"version": 1, "widgets": widgets}, open(sys.argv[2], "w"))
print(" ".join(args))
' "$COUNT" "$XDG_CONFIG_HOME/velk/widgets.json")

# The X window manager's errors with code 3 (BadWindow), as wlroots logs them.
errors() { grep -c 'xcb error: .*code 3,' "$LOG" || true; }
ends() {
  local label=$1 before i t
  shift
  before=$(errors)
  for ((i = 1; i <= ENDS; i++)); do
    "$@" >"$WORK/out" 2>&1 & PID=$!
    for ((t = 0; t < 1200; t++)); do
      grep -qs '^first paint at ' "$WORK/out" && break
      kill -0 "$PID" 2>/dev/null || break
      sleep 0.1
    done
    grep -qs '^first paint at ' "$WORK/out" || { echo "measure-wm-ends: $label never painted" >&2; exit 1; }
    # Past the start's last requests, as a session that ends finds a host that has run a while.
    sleep "${SETTLE_SECONDS:-3}"
    kill -TERM "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
  done
  # What the manager still does about the last end.
  sleep 2
  echo "$label: $(($(errors) - before)) BadWindow errors over $ENDS ends of $COUNT windows"
}
ends "host (X11 road)" env VELK_TILES=x11 "$HOST"
# shellcheck disable=SC2086 # the --size arguments, split on purpose
ends "plain Qt program (X11 road)" env QT_QPA_PLATFORM=xcb "$PLAIN" $SIZES "$COUNT"
