#!/usr/bin/env bash
# Runs the host's desktop test on an X server with two monitors side by side: Xorg with its dummy
# driver, the second of its outputs switched on with xrandr. Xvfb has one output, and Qt sees one
# screen there whatever Xinerama or RandR's monitors say. Xorg with a driver needs root: without
# it, or without the driver, the test is skipped (77).
#   two-screens.sh <test program> [its arguments]
set -euo pipefail
skip() {
  echo "two-screen test skipped: $*" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "Xorg with the dummy driver runs as root"
command -v Xorg >/dev/null || skip "no Xorg (xserver-xorg-core)"
command -v xrandr >/dev/null || skip "no xrandr (x11-xserver-utils)"
ls /usr/lib/xorg/modules/drivers/dummy_drv.so >/dev/null 2>&1 || skip "no dummy driver (xserver-xorg-video-dummy)"

dir=$(mktemp -d)
xorg=""
cleanup() {
  if [ -n "$xorg" ]; then
    kill "$xorg" 2>/dev/null || true
    wait "$xorg" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
mkdir "$dir/conf.d"
# No input devices are looked for (the tests move the pointer with XTest), and a virtual screen
# wide enough for both monitors.
cat >"$dir/xorg.conf" <<'CONF'
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0 - 1000.0
  VertRefresh 5.0 - 200.0
  Modeline "1280x800" 83.50 1280 1352 1480 1680 800 803 809 831
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2560 800
  EndSubSection
EndSection
CONF
# On a free display it picks itself, told back on a file once it takes connections. It shares
# the console's terminal and never switches to one of its own.
Xorg -config "$dir/xorg.conf" -configdir "$dir/conf.d" -logfile "$dir/xorg.log" -noreset -nolisten tcp \
  -novtswitch -sharevts -displayfd 3 3>"$dir/display" >/dev/null 2>&1 &
xorg=$!
for _ in $(seq 1 300); do
  [ -s "$dir/display" ] && break
  kill -0 "$xorg" 2>/dev/null || break
  sleep 0.1
done
if [ ! -s "$dir/display" ]; then
  tail -n 20 "$dir/xorg.log" >&2 || true
  skip "Xorg with the dummy driver did not start"
fi
export DISPLAY=":$(head -n 1 "$dir/display")"
xrandr --addmode DUMMY1 1280x800 &&
  xrandr --output DUMMY0 --mode 1280x800 --pos 0x0 --primary --output DUMMY1 --mode 1280x800 --pos 1280x0 ||
  skip "the dummy driver gave no second output"
"$@"
