#!/usr/bin/env bash
# The host's threads by name, start after start: places COUNT widgets (default 53) in a
# throwaway config, starts the host STARTS times (default 8) on a private X server and session
# bus, and prints for each start the threads once started (SETTLE_SECONDS after the start,
# default 5) and the most seen over IDLE_SECONDS (default 20) after that, sampled every 0.1 s,
# with the names of the threads beyond the first count. Then the counts of all starts.
#   bench/host-threads.sh [BUILD_DIR]        (default build/release)
set -euo pipefail
BUILD=${1:-build/release}
PROG="$BUILD/src/host/velk-widgets"
[ -x "$PROG" ] || { echo "host-threads: no $PROG (build velk-widgets first)" >&2; exit 1; }
if [ -z "${VELK_MEASURE_INNER:-}" ]; then
  export VELK_MEASURE_INNER=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$BUILD"
fi
COUNT=${COUNT:-53} STARTS=${STARTS:-8} SETTLE=${SETTLE_SECONDS:-5} IDLE=${IDLE_SECONDS:-20}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export XDG_CONFIG_HOME="$WORK/config" XDG_DATA_HOME="$WORK/data" XDG_CACHE_HOME="$WORK/cache"
export XDG_RUNTIME_DIR="$WORK/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mapfile -t KINDS < <(QT_QPA_PLATFORM=offscreen "$PROG" list | cut -f1)
for ((i = 0; i < COUNT; i++)); do
  QT_QPA_PLATFORM=offscreen "$PROG" add "${KINDS[i % ${#KINDS[@]}]}" >/dev/null
done
names() { cat /proc/"$1"/task/*/comm 2>/dev/null | sort | uniq -c | awk '{c=$1; $1=""; printf "%s%s x%d", sep, substr($0, 2), c; sep=", "}'; }
count() { ls /proc/"$1"/task 2>/dev/null | wc -l; }
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); $COUNT widgets, $STARTS starts"
started=() idlest=()
for ((s = 1; s <= STARTS; s++)); do
  "$PROG" >"$WORK/host.log" 2>&1 &
  pid=$!
  sleep "$SETTLE"
  first=$(count $pid)
  firstNames=$(names $pid)
  most=$first mostNames=$firstNames
  end=$((SECONDS + ${IDLE%.*}))
  while [ $SECONDS -lt $end ]; do
    n=$(count $pid)
    if [ "$n" -gt "$most" ]; then most=$n mostNames=$(names $pid); fi
    sleep 0.1
  done
  kill -TERM $pid
  wait $pid || true
  started+=("$first") idlest+=("$most")
  echo "start $s: $first once started ($firstNames); most while idle $most${mostNames:+ ($mostNames)}"
done
echo "threads once started: ${started[*]}"
echo "threads while idle, most: ${idlest[*]}"
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
