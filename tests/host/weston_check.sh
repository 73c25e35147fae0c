#!/usr/bin/env bash
# On weston without XWayland (scripts/wayland-session --weston --no-xwayland): a compositor with
# no layer shell and no X server beside it. The host says why widgets cannot be placed there and
# ends with status 1 within seconds; the app runs there all the same, on Wayland.
#   weston_check.sh BUILD_DIR
set -u
BUILD=$1
HOST=$BUILD/src/host/velk-widgets
APP=$BUILD/src/app/screens/velk
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velk-weston-check.XXXXXX")
export XDG_CONFIG_HOME=$WORK/config XDG_DATA_HOME=$WORK/data
APP_PID=
finish() {
  [ -n "$APP_PID" ] && kill "$APP_PID" 2>/dev/null && wait "$APP_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap finish EXIT
fail() {
  echo "weston_check: $*" >&2
  exit 1
}
# Waits for a condition, checked ten times a second, for at most a minute (a loaded machine).
wait_for() {
  local _
  for _ in $(seq 600); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

[ -z "${DISPLAY:-}" ] || fail "expected no X server, found DISPLAY=$DISPLAY"

# The host: a clear message, status 1, long before the timeout.
start=$SECONDS
timeout 60 "$HOST" >"$WORK/host.out" 2>"$WORK/host.err"
status=$?
took=$((SECONDS - start))
cat "$WORK/host.err" >&2
[ "$status" -eq 1 ] || fail "the host ended with status $status, not 1"
grep -q "widgets cannot be placed on this desktop" "$WORK/host.err" || fail "the host did not say why"
grep -q "no layer shell" "$WORK/host.err" || fail "the host did not name the missing layer shell"
grep -q "XWayland" "$WORK/host.err" || fail "the host did not name XWayland as the way out"
echo "weston_check: the host ended in ${took} s" >&2

# The app: up on Wayland (it owns its bus name), still running once the host it started has
# said why there are no tiles.
"$APP" >"$WORK/app.out" 2>"$WORK/app.err" &
APP_PID=$!
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:com.harrowcrest.velk.App 2>/dev/null | grep -q "boolean true"
}
wait_for owned || { cat "$WORK/app.err" >&2; fail "the app did not come up"; }
wait_for grep -q "widgets cannot be placed" "$WORK/app.err" || { cat "$WORK/app.err" >&2; fail "the app's host said nothing"; }
kill -0 "$APP_PID" 2>/dev/null || { cat "$WORK/app.err" >&2; fail "the app ended with its host"; }
owned || fail "the app let go of its bus name"
echo "weston_check: the app runs without tiles" >&2
