#!/usr/bin/env bash
# The agenda's timeline in a fresh process (`velk-widgets timeline velk.calendar.agenda`), over
# the folders bench/calendar_trees.py writes: 4 000 events of which 1 200 repeat, and the same
# events without their rules, in two shapes (rules/plain: four collections, no COUNT, read on
# 2026-12-10; counted/counted-plain: one folder in Europe/London, half the rules with COUNT=400,
# read on 2026-06-15); one hostile file of 200 000 daily events, and one of 200 000 events whose
# start cannot be read. Each is read RUNS times (default 5), all in turn so that a change of the
# machine's load falls on each alike, after one read that is not counted (it brings the files
# into the cache); prints the medians of wall time, CPU (user + system) and peak resident
# memory from /usr/bin/time -v, the lines the program logged, and the CPU of the rules over the
# plain.
#   bench/measure-calendar.sh [BUILD_DIR]
#   bench/with-load.sh -n 8 -- bench/measure-calendar.sh build/release    # under load
# Targets: with rules at most 1.2x the CPU without (counted: 1.5x); each hostile file under 2 s
# and 300 MB, logging a line or two.
set -euo pipefail
BUILD=${1:-build/release}
HOST="$BUILD/src/host/velk-widgets"
DEFAULTS="$BUILD/src/tools/defaults/velk-defaults"
for p in "$HOST" "$DEFAULTS"; do
  [ -x "$p" ] || { echo "measure-calendar: no $p (build the release tree first)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "measure-calendar: needs /usr/bin/time (package time)" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
python3 "$(dirname "$0")/calendar_trees.py" "$WORK/trees" "${EVENTS:-4000}"
export XDG_RUNTIME_DIR="$WORK/runtime" QT_QPA_PLATFORM=offscreen TZ=UTC
mkdir -m 700 "$XDG_RUNTIME_DIR"
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg); ${RUNS:-5} runs each"
TREES="plain rules counted-plain counted hostile bad-start"
now_of() {
  case $1 in
    counted*) echo 2026-06-15T12:00:00Z ;;
    *) echo 2026-12-10T09:30:00Z ;;
  esac
}
for tree in $TREES; do
  XDG_DATA_HOME="$WORK/trees/$tree" XDG_CONFIG_HOME="$WORK/trees/$tree/config" \
    "$DEFAULTS" write velk.calendar.access.events --int 3 >/dev/null
done
# The three in turn, so that a change of the machine's load falls on each alike.
for ((i = 0; i <= ${RUNS:-5}; i++)); do
  for tree in $TREES; do
    XDG_DATA_HOME="$WORK/trees/$tree" XDG_CONFIG_HOME="$WORK/trees/$tree/config" \
      /usr/bin/time -v -o "$WORK/time" "$HOST" timeline velk.calendar.agenda --now "$(now_of "$tree")" \
      >/dev/null 2>"$WORK/log"
    [ "$i" = 0 ] && continue
    echo "$tree $(wc -l <"$WORK/log") $(tr '\n' '|' <"$WORK/time")"
  done
done | python3 -c '
import re, statistics, sys
runs = {}
for line in sys.stdin:
    tree, logged, times = line.split(" ", 2)
    fields = dict(f.strip().split(": ", 1) for f in times.split("|") if ": " in f)
    wall = fields["Elapsed (wall clock) time (h:mm:ss or m:ss)"].split(":")
    runs.setdefault(tree, []).append((
        float(wall[-1]) + 60 * float(wall[-2]),
        float(fields["User time (seconds)"]) + float(fields["System time (seconds)"]),
        int(fields["Maximum resident set size (kbytes)"]) / 1024,
        int(logged)))
med = {t: [statistics.median(r[i] for r in rs) for i in range(4)] for t, rs in runs.items()}
for t, (wall, cpu, rss, logged) in med.items():
    print(f"{t:13} wall {wall:.2f} s  CPU {cpu:.2f} s  peak RSS {rss:.0f} MB  log lines {logged:.0f}")
print(f"rules / plain, CPU: {med['"'"'rules'"'"'][1] / med['"'"'plain'"'"'][1]:.2f}x")
print(f"counted / counted-plain, CPU: {med['"'"'counted'"'"'][1] / med['"'"'counted-plain'"'"'][1]:.2f}x")
'
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
