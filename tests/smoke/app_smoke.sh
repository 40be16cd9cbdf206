#!/usr/bin/env bash
# Smoke test of the real program on a virtual display (run it through
# `dbus-run-session -- on_display.sh`): the first start creates the database in
# a fresh XDG_DATA_HOME and shows the page, whose first bridge call is
# answered; with no tray host on the session bus a close keeps the window
# (minimized: a hidden one could not come back) and the program; with a tray
# host a close hides the window to the tray; a second start exits 0 and
# brings the window back; with backup_close_to_tray "false" a close ends the
# program with code 0, and the page's browser storage is kept on disk; with
# the mode SERVER stored, the next start serves the LAN API on the stored
# port, and a close still ends the program with code 0.
#
#   app_smoke.sh <program> <x_close_window helper> <fake_tray_host> [screenshot.png]
set -euo pipefail
app=$1
xwin=$2
tray_host=$3
shot=${4:-}
source "$(dirname "$0")/common.sh"
export G_MESSAGES_DEBUG=sudvance

answered() { grep -q "first bridge answer after" "$log"; }
# Closes the window; the program must end, with code 0 ($1 says when).
ends_on_close() {
  "$xwin" close "$title"
  wait_for 120 bash -c "! kill -0 $pid 2>/dev/null" || fail "close $1 did not end"
  set +e
  wait "$pid"
  local code=$?
  set -e
  pid=""
  [ "$code" -eq 0 ] || fail "program ended with $code on a close $1"
}

"$app" >"$log" 2>&1 &
pid=$!
wait_for 120 test -s "$db" || fail "no database at $db"
wait_for 120 window_is viewable || fail "window not shown"
wait_for 120 answered || fail "the page's first bridge call got no answer"
grep -o "first bridge answer after [0-9]* ms" "$log"
# The page draws its first frame after its first answer: wait for a window
# that is not blank.
drawn() {
  import -window "$title" "$work/window.png" 2>/dev/null &&
    [ "$(identify -format %k "$work/window.png")" -gt 2 ]
}
wait_for 120 drawn || fail "window looks blank ($(identify -format %k "$work/window.png") colours)"
[ -z "$shot" ] || cp "$work/window.png" "$shot"

# No tray host (a plain GNOME session): the close minimizes, never hides.
# Without a window manager the minimize changes nothing on screen, so the
# window stays viewable.
"$xwin" close "$title"
wait_for 120 grep -q "close request: minimized" "$log" || fail "close without a tray host did not minimize"
window_is viewable || fail "close without a tray host hid the window"
kill -0 "$pid" || fail "program ended on a close with the setting true"

# With a tray host, the close with the default setting hides the window to
# the tray; the program runs on.
"$tray_host" >"$work/tray_host.log" 2>&1 &
host_pid=$!
trap 'kill $host_pid 2>/dev/null || true; cleanup' EXIT
wait_for 120 grep -q owned "$work/tray_host.log" || fail "the fake tray host did not start"
"$xwin" close "$title"
wait_for 120 window_is hidden || fail "close did not hide the window"
kill -0 "$pid" || fail "program ended on a close that should hide it"

# A second start hands over and ends with 0; the window comes back.
start=$(date +%s%N)
timeout 120 "$app" >"$work/second.log" 2>&1 || fail "second start exited with $?"
echo "second start took $((($(date +%s%N) - start) / 1000000)) ms"
wait_for 120 window_is viewable || fail "second start did not bring the window back"

# With the setting "false" a close ends the program with 0.
sqlite3 "$db" "UPDATE settings SET value = 'false' WHERE key = 'backup_close_to_tray'"
ends_on_close "with the setting false"

# The page's browser storage is kept under the data folder for the next run.
# WebKit's network process writes it when the program's connection to it
# closes, so it may land a moment after the program has ended.
storage=$XDG_DATA_HOME/com.quorvel.sudvance/webview/data/localstorage/app_local_0.localstorage
stored() { [ "$(sqlite3 "$storage" "SELECT COUNT(*) FROM ItemTable" 2>/dev/null || echo 0)" -gt 0 ]; }
wait_for 120 stored || fail "no browser storage kept in $storage"

# SERVER stored: the LAN server starts with the program.
port=$(python3 "$(dirname "$0")/../../scripts/free-port.py")
sqlite3 "$db" "UPDATE settings SET value = 'SERVER' WHERE key = 'local_network_mode';
  INSERT INTO settings (key, value, updated_at) VALUES ('local_server_port', '$port', 'now')
  ON CONFLICT(key) DO UPDATE SET value = excluded.value"
"$app" >"$log" 2>&1 &
pid=$!
pinged() { curl -s "http://127.0.0.1:$port/api/v1/ping" | grep -q '"app":"sudvance"'; }
wait_for 120 pinged || fail "no LAN server on port $port after a start in mode SERVER"
wait_for 120 window_is viewable || fail "window not shown with the LAN server"
ends_on_close "with a LAN server"
echo "smoke test passed"
