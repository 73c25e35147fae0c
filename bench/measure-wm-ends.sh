#!/usr/bin/env bash
# What a window manager goes through when the desktop host ends: the X11-road host
# (VELK_TILES=x11) and the plain Qt program (bench/peer_windows.cpp) on the same road
# (QT_QPA_PLATFORM=xcb, through XWayland) are each started with COUNT windows and ended with
# SIGTERM once painted, ENDS times, on a headless sway (scripts/wayland-session); the BadWindow
# errors sway's X window manager logs over each program's ends are counted. Not a test: a
# figure to compare, the host's at most the plain program's.
#   bench/measure-wm-ends.sh [BUILD_DIR] [ENDS] [COUNT]   (build/release, 10, 53)
# The build folder must be readable by the session's user.
set -euo pipefail
BUILD=$(cd "${1:-build/release}" && pwd)
ENDS=${2:-10}
COUNT=${3:-53}
if [ -z "${VELK_WM_ENDS_INNER:-}" ]; then
  HERE=$(cd "$(dirname "$0")" && pwd)
  exec "$HERE/../scripts/wayland-session" -- env VELK_WM_ENDS_INNER=1 bash "$HERE/measure-wm-ends.sh" \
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
# The bundle's kinds in turn, on a grid (as bench/host-start-stress.sh places them).
"$HOST" list | python3 -c '
import json, sys
kinds = [line.split("\t")[0] for line in sys.stdin if line.strip()]
n = int(sys.argv[1])
widgets = [{"id": "S%03d" % i, "kind": kinds[i % len(kinds)], "x": (i % 8) * 160, "y": (i // 8) % 5 * 160}
           for i in range(n)]
json.dump({"version": 1, "widgets": widgets}, open(sys.argv[2], "w"))
' "$COUNT" "$XDG_CONFIG_HOME/velk/widgets.json"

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
    sleep 1
    kill -TERM "$PID"
    wait "$PID" 2>/dev/null || true
    PID=
  done
  # What the manager still does about the last end.
  sleep 2
  echo "$label: $(($(errors) - before)) BadWindow errors over $ENDS ends of $COUNT windows"
}
ends "host (X11 road)" env VELK_TILES=x11 "$HOST"
ends "plain Qt program (X11 road)" env QT_QPA_PLATFORM=xcb "$PLAIN" "$COUNT"
