#!/usr/bin/env bash
# The first start on a database of an older schema: the window shows the
# page's splash at once and says that the shop's database is being updated
# while the upgrade runs (made slow by the probe), a command the page asks
# meanwhile is answered once the upgrade is done, and the file then has the
# current schema. Run through `dbus-run-session -- xvfb-run -a`.
#
#   start_upgrade.sh <qs_shell_probe> <x_close_window helper>
set -euo pipefail
probe=$1
xwin=$2
title="Quorvel Sudvance Enterprise"
source "$(dirname "$0")/common.sh"
export XDG_DATA_HOME=$work/data HOME=$work/home
mkdir -p "$HOME"
db=$XDG_DATA_HOME/com.quorvel.sudvance/database/laundry.db
mkdir -p "$(dirname "$db")"
# The oldest shape a shop's file has: its settings, at schema step 0.
sqlite3 "$db" "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT NOT NULL);
  INSERT INTO settings VALUES ('company_name', 'Old Shop', '2024-01-01T00:00:00+00:00');"
step() { sqlite3 "$db" "PRAGMA user_version"; }

QS_PROBE_SLOW_UPGRADE_SECONDS=60 "$probe" "$(dirname "$0")/start_upgrade_probe.js" >"$log" 2>&1 &
pid=$!
window_is() { [ "$("$xwin" state "$title" 2>/dev/null)" = "$1" ]; }
wait_for 60 window_is viewable || fail "window not shown"

# The colour of one pixel of the window, e.g. "srgb(249,247,244)": near
# the right edge below the title bar (the splash's background) or in the
# probe's corner.
pixel() {  # pixel <gravity> <x> <y>
  import -window "$title" "$work/shot.png" 2>/dev/null &&
    convert "$work/shot.png" -gravity "$1" -crop "1x1+$2+$3" -format '%[pixel:p{0,0}]' info:
}
background() { pixel northeast 10 100; }
corner() { pixel northwest 5 5; }
background_is() { [ "$(background)" = "$1" ]; }
corner_is() { [ "$(corner)" = "$1" ]; }

drawn() {
  local colour
  colour=$(background) && [ -n "$colour" ] && [ "$colour" != "srgb(0,0,0)" ]
}

# Within 2 s the event loop draws the window (a window nobody draws stays
# black), and soon the page's splash in its own background: the web
# process's first paint alone took over 2 s with the machine's load at 40.
wait_for 2 drawn || fail "the window was not drawn within 2 s"
wait_for 10 background_is "srgb(249,247,244)" ||
  fail "no splash within 10 s of the window (shows $(background))"
wait_for 15 corner_is "srgb(255,0,255)" ||
  fail "the splash did not say that the database is being updated (corner $(corner))"
[ "$(step)" = 0 ] || fail "the upgrade ended before the splash was checked"
wait_for 120 corner_is "srgb(0,255,0)" ||
  fail "the command asked during the start was not answered (corner $(corner))"
[ "$(step)" -gt 0 ] || fail "the file was not upgraded"
[ "$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'company_name'")" = "Old Shop" ] ||
  fail "the shop's own setting was lost"
echo "start upgrade test passed"
