#!/usr/bin/env bash
# scripts/setup against a fake apt-get, dpkg-query, id and sudo on a PATH of their own, so
# nothing is installed: every package reads as missing (or, with FAKE_INSTALLED=1, all as
# installed), and apt-get refuses while $WORK/held exists, in German unless it runs in the C
# locale with no LANGUAGE, as gettext would have it.
#   setup_test.sh SETUP_SCRIPT
set -u
SETUP=$1
BASH_BIN=$(command -v bash)
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velk-setup-test.XXXXXX")
PIDS=()
finish() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
  rm -rf "$WORK"
}
trap finish EXIT
fail() {
  echo "setup_test: $*" >&2
  for f in "$WORK"/*.err "$WORK/calls"; do [ -f "$f" ] && sed "s|^|  ${f##*/}: |" "$f" >&2; done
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

# Only the tools the script needs, so that no sudo of the machine is found.
mkdir -p "$WORK/fake" "$WORK/tools"
for tool in env mktemp cat grep sed rm sleep; do ln -s "$(command -v "$tool")" "$WORK/tools/$tool"; done
cat >"$WORK/fake/apt-get" <<'EOF'
#!/bin/bash
echo "apt-get $* LC_ALL=${LC_ALL-} LANGUAGE=${LANGUAGE-}" >>"$WORK/calls"
if [ -e "$WORK/held" ]; then
  if [ "${LC_ALL-}" = C ] && [ -z "${LANGUAGE-}" ]; then
    echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  else
    echo "E: Sperre /var/lib/dpkg/lock-frontend konnte nicht erlangt werden. Sie wird von Prozess 4242 (apt-get) gehalten." >&2
  fi
  exit 100
fi
EOF
cat >"$WORK/fake/dpkg-query" <<'EOF'
#!/bin/bash
[ "${FAKE_INSTALLED:-0}" = 1 ] && printf 'install ok installed'
EOF
cat >"$WORK/fake/id" <<'EOF'
#!/bin/bash
if [ "$1" = -u ]; then echo "$FAKE_UID"; else exit 0; fi
EOF
cat >"$WORK/sudo" <<'EOF'
#!/bin/bash
echo "sudo $1" >>"$WORK/calls"
exec "$@"
EOF
chmod +x "$WORK"/fake/* "$WORK/sudo"

# Starts setup in the background with the case's environment: stdout and stderr in
# $WORK/NAME.out and .err.
start() {
  local name=$1
  shift
  : >"$WORK/calls"
  env -i HOME="$WORK" WORK="$WORK" PATH="$WORK/fake:$WORK/tools" LANG=de_DE.UTF-8 LANGUAGE=de:en \
    LC_MESSAGES=de_DE.UTF-8 "$@" >"$WORK/$name.out" 2>"$WORK/$name.err" &
  PIDS+=($!)
}
finished() { ! kill -0 "${PIDS[-1]}" 2>/dev/null; }
# Waits for the last start to end; its status in $status.
ended() {
  wait_for finished || fail "$1 did not end"
  status=0
  wait "${PIDS[-1]}" || status=$?
}

# A German desktop while another apt holds the lock: setup says at once that it waits (the
# lock is still held when it has said so), once, and installs when the lock is free.
touch "$WORK/held"
start german FAKE_UID=0 "$BASH_BIN" "$SETUP"
wait_for grep -q "setup: waiting up to 900 s for another apt or dpkg to finish: Could not get lock /var/lib/dpkg/lock-frontend" \
  "$WORK/german.err" || fail "setup did not say that it waits for the lock"
finished && fail "setup ended while the lock was held"
grep -q "LC_ALL=C LANGUAGE=$" "$WORK/calls" || fail "apt-get did not run in the C locale without LANGUAGE"
wait_for grep -q "apt-get update" "$WORK/calls" || fail "apt-get was not called again"
rm "$WORK/held"
ended "setup once the lock was free"
[ "$status" = 0 ] || fail "setup failed once the lock was free"
[ "$(grep -c "setup: waiting" "$WORK/german.err")" = 1 ] || fail "setup said more than once that it waits"
install=$(grep "apt-get install" "$WORK/calls") || fail "setup installed nothing"
# cpack's Debian generator runs file: the run set brings it.
[[ " $install " == *" file "* ]] || fail "the run set lacks file: $install"
[[ " $install " != *" xvfb "* ]] || fail "the run set brings the test stack: $install"

# A lock that stays held past VELK_APT_WAIT: apt's status, and why.
touch "$WORK/held"
start held FAKE_UID=0 VELK_APT_WAIT=1 "$BASH_BIN" "$SETUP"
ended "setup waiting past VELK_APT_WAIT"
[ "$status" = 100 ] || fail "a lock held past VELK_APT_WAIT ended with status $status, not apt's 100"
grep -q "still held its lock after 1 s" "$WORK/held.err" || fail "setup did not say why it gave up"
rm "$WORK/held"

# A user without sudo: what to run as root, with the packages, and no apt call.
start nosudo FAKE_UID=1000 "$BASH_BIN" "$SETUP" --tests
ended "setup without sudo"
[ "$status" = 1 ] || fail "setup without sudo ended with status $status, not 1"
grep -q "installing needs root, and sudo is not installed. Run scripts/setup --tests as root" "$WORK/nosudo.err" ||
  fail "setup without sudo did not say what to do"
grep -qE "^  apt-get install --no-install-recommends .* xvfb( |$)" "$WORK/nosudo.err" ||
  fail "setup without sudo did not list the packages"
grep -q "not found" "$WORK/nosudo.err" && fail "setup without sudo ran a command that is not there"
[ ! -s "$WORK/calls" ] || fail "setup without sudo called apt-get"

# Nothing missing: no root needed, nothing said.
start nothing FAKE_UID=1000 FAKE_INSTALLED=1 "$BASH_BIN" "$SETUP" --tests
ended "setup with nothing missing"
[ "$status" = 0 ] || fail "setup with nothing missing failed"
[ ! -s "$WORK/nothing.err" ] && [ ! -s "$WORK/nothing.out" ] || fail "setup with nothing missing said something"

# With sudo: apt runs through it, in the C locale still.
cp "$WORK/sudo" "$WORK/fake/sudo"
start sudo FAKE_UID=1000 "$BASH_BIN" "$SETUP"
ended "setup through sudo"
[ "$status" = 0 ] || fail "setup through sudo failed"
grep -q "^sudo env" "$WORK/calls" || fail "setup did not call apt-get through sudo"
grep -q "apt-get install.*LC_ALL=C LANGUAGE=$" "$WORK/calls" || fail "apt-get through sudo was not in the C locale"
echo "setup_test: the lock wait, the run set and the messages without sudo hold"
