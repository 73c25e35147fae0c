#!/usr/bin/env bash
# A drag of a placed widget's tile against the same drag of a plain Qt window, in one private X
# session with a session bus and a throwaway config: how far the tile is behind the pointer at
# the last motion and 50 and 100 ms later, and the CPU per drag. bench/README.md says what each
# figure is.
#   bench/measure-drag.sh [BUILD_DIR]      (default build/release)
#   LOAD=8 bench/measure-drag.sh           (then again beside eight busy loops)
# Environment: DRAGS=30, MOTIONS=300, RATE=1000, STEP=2,1, LOAD=0, SETTLE_SECONDS=3, WM, SHOW_DRAGS.
set -euo pipefail
BUILD=${1:-build/release}
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${VELK_MEASURE_INNER:-}" ]; then
  export VELK_MEASURE_INNER=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD"
fi
exec python3 "$HERE/drag_measure.py" "$BUILD"
