#!/usr/bin/env bash
# While another program holds the database's write lock, a command of the
# page waits for it on the command worker, and the window goes on: it
# answers the shell's own messages and repaints. The write lands once the
# lock is released. Run through `dbus-run-session -- on_display.sh`.
#
#   busy_database.sh <qs_shell_probe> <x_close_window helper>
set -euo pipefail
probe=$1
xwin=$2
source "$(dirname "$0")/common.sh"
holder=""
cleanup_holder() {
  touch "$work/release"
  [ -z "$holder" ] || wait "$holder" 2>/dev/null || true
}
trap 'cleanup_holder; cleanup' EXIT

sed "s|@HELD@|$work/held|" "$(dirname "$0")/probe_mark.js" "$(dirname "$0")/busy_database_probe.js" \
  >"$work/probe.js"
"$probe" "$work/probe.js" >"$log" 2>&1 &
pid=$!
wait_for 120 test -s "$db" || fail "no database at $db"
wait_for 120 window_is viewable || fail "window not shown"

# The colour in the middle of the window, e.g. "srgb(0,255,0)".
colour() {
  import -window "$title" "$work/shot.png" 2>/dev/null &&
    convert "$work/shot.png" -gravity center -crop 1x1+0+0 -format '%[pixel:p{0,0}]' info:
}
shows() { [ "$(colour)" = "$1" ]; }
marker() { sqlite3 "$db" "SELECT value FROM settings WHERE key = 'probe_marker'"; }

# Another connection takes the write lock and keeps it until told to let go.
{
  echo ".timeout 120000"
  echo "BEGIN IMMEDIATE;"
  echo ".system touch $work/held"
  # Ten minutes at the most: a test that died before releasing the lock
  # leaves no holder behind.
  wait_for 600 test -e "$work/release" || true
  echo "COMMIT;"
} | sqlite3 "$db" &
holder=$!

wait_for 120 shows "srgb(0,255,0)" ||
  fail "the window did not answer and repaint while the write waited (shows $(colour))"
[ -z "$(marker)" ] || fail "the write landed while the lock was held"
touch "$work/release"
wait "$holder"
holder=""
wait_for 120 shows "srgb(0,0,255)" || fail "the write did not succeed after the lock went ($(colour))"
[ "$(marker)" = "written" ] || fail "the write is not in the database"
echo "busy database test passed"
