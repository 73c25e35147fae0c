#!/usr/bin/env bash
# The desktop host when its X server goes away under it (the session ends): it ends with
# Qt's message about the broken connection, without a fault of its own on the way (tiles that
# were being painted then must not send their pictures over the dead connection).
#   x-server-loss.sh BUILD_DIR [ROUNDS]
set -uo pipefail
BUILD=$1
ROUNDS=${2:-4}
command -v Xvfb >/dev/null && command -v dbus-run-session >/dev/null || { echo "Xvfb or dbus-run-session missing"; exit 77; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data XDG_CACHE_HOME=$WORK/cache
export XDG_RUNTIME_DIR=$WORK/run VELK_TILES=x11
# Qt ends the program with exit() where it notices the loss, providers still running on the
# worker threads; what exit() does to them (static objects destroyed under them, a leak check
# that cannot stop them) is not what this looks at: the host's own faults on the way (UBSan's
# runtime errors) and the exit status are.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir -p "$WORK/config/velk" "$WORK/run"
chmod 700 "$WORK/run"
# Two dozen tiles, so pictures are on their way when the server goes.
{
  printf '{"widgets":['
  kinds=(velk.clock.matrixSmall velk.clock.analogClassic velk.clock.stacked velk.clock.hybridClassic)
  for i in $(seq 0 23); do
    [ "$i" -gt 0 ] && printf ','
    printf '{"id":"w%d","kind":"%s","x":%d,"y":%d,"scale":1}' "$i" "${kinds[$((i % 4))]}" $(((i % 6) * 170)) $(((i / 6) * 170))
  done
  printf ']}\n'
} >"$WORK/config/velk/widgets.json"

failed=0
for round in $(seq 1 "$ROUNDS"); do
  n=70
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  XPID=$!
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  DISPLAY=:$n dbus-run-session -- "$BUILD/src/host/velk-widgets" >"$WORK/log" 2>&1 &
  HOST=$!
  # Until the tiles are up, then a little into their first repaints.
  for _ in $(seq 100); do grep -q "windows" "$WORK/log" && break; sleep 0.1; done
  sleep "0.$((round * 2))"
  kill -9 "$XPID"
  wait "$XPID" 2>/dev/null
  # Killed, the server leaves its lock and socket behind.
  rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n"
  wait "$HOST"
  status=$?
  if grep -q "runtime error" "$WORK/log" || { [ "$status" -ne 1 ] && ! grep -q "AddressSanitizer" "$WORK/log"; }; then
    echo "round $round: the host ended with status $status"
    cat "$WORK/log"
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "the host ended cleanly in $ROUNDS rounds"
exit "$failed"
