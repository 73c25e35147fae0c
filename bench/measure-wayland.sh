#!/usr/bin/env bash
# The desktop host's layer-shell road against its X11 road through XWayland, on a headless sway
# (scripts/wayland-session, as its unprivileged user): first paint, CPU to start up, memory and
# idle wakes for 18 and 53 widgets, medians of three runs. bench/README.md says what each
# figure is. The build folder must be readable by that user.
#   bench/measure-wayland.sh [BUILD_DIR]      (default build/release)
# Environment: as bench/measure-host.sh, COUNTS="18 53" by default.
set -euo pipefail
BUILD=$(cd "${1:-build/release}" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
# The session passes on only what it knows; the load is given on the command line.
exec "$HERE/../scripts/wayland-session" -- env ${COUNTS:+COUNTS="$COUNTS"} ${RUNS:+RUNS="$RUNS"} \
  ${IDLE_SECONDS:+IDLE_SECONDS="$IDLE_SECONDS"} ${SETTLE_SECONDS:+SETTLE_SECONDS="$SETTLE_SECONDS"} \
  ${IDLE_SETTLE_SECONDS:+IDLE_SETTLE_SECONDS="$IDLE_SETTLE_SECONDS"} \
  /usr/bin/python3 "$HERE/wayland_measure.py" "$BUILD"
