#!/usr/bin/env bash
# Runs a command while N busy loops (default: one per core) keep the processors loaded, as a
# desktop's other programs would, then ends the loops. The loops run at the command's own
# priority.
#
#   bench/with-load.sh [-n N] -- COMMAND [ARG ...]
set -euo pipefail
loops=$(nproc)
if [ "${1:-}" = "-n" ]; then
  loops=$2
  shift 2
fi
[ "${1:-}" = "--" ] && shift
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
for ((i = 0; i < loops; i++)); do
  (while :; do :; done) &
  pids+=($!)
done
"$@"
