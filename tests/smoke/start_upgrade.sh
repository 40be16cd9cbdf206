#!/usr/bin/env bash
# The first start on a database of an older schema: the window shows the
# splash at once and says that the shop's database is being updated
# while the upgrade runs (held by the probe until the test releases it), a
# command the page asks meanwhile is answered once the upgrade is done, and
# the file then has the current schema. Run through `dbus-run-session -- on_display.sh`.
#
#   start_upgrade.sh <qs_shell_probe> <x_close_window helper>
set -euo pipefail
probe=$1
xwin=$2
source "$(dirname "$0")/common.sh"
mkdir -p "$(dirname "$db")"
# The oldest shape a shop's file has: its settings, at schema step 0.
sqlite3 "$db" "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at TEXT NOT NULL);
  INSERT INTO settings VALUES ('company_name', 'Old Shop', '2024-01-01T00:00:00+00:00');"
step() { sqlite3 "$db" "PRAGMA user_version"; }

cat "$(dirname "$0")/probe_mark.js" "$(dirname "$0")/start_upgrade_probe.js" >"$work/probe.js"
QS_PROBE_HOLD_UPGRADE_UNTIL=$work/release "$probe" "$work/probe.js" >"$log" 2>&1 &
pid=$!
wait_for 120 window_is viewable || fail "window not shown"

# The colour of one pixel of the last shot, e.g. "srgb(249,247,244)": near
# the right edge below the title bar (the splash's background) or in the
# probe's corner.
shoot() { timeout 120 import -window "$title" "$work/shot.png" 2>/dev/null; }
pixel() {  # pixel <gravity> <x> <y>
  convert "$work/shot.png" -gravity "$1" -crop "1x1+$2+$3" -format '%[pixel:p{0,0}]' info:
}
background() { shoot && pixel northeast 10 100; }
corner() { shoot && pixel northwest 5 5; }
corner_is() { [ "$(corner)" = "$1" ]; }
# Whether the window's middle shows the splash's blue spinner: the share of
# its pixels near that blue.
spinner_shown() {
  local share
  share=$(convert "$work/shot.png" -gravity center -crop 300x300+0+0 +repage -alpha off \
    -fuzz 12% -fill black +opaque "#2563EB" -fill white -opaque "#2563EB" -format '%[fx:mean]' info:)
  awk -v s="$share" 'BEGIN { exit !(s > 0.001) }'
}

# While the upgrade runs the splash is drawn, its background and its
# spinner, before the page draws its first frame over it (the probe's
# magenta corner): the web process alone takes seconds to draw on a busy
# machine, so the window's own splash lies under the page until the page's
# covers it.
seen=""
splash_or_page() {
  shoot || return 1
  if [ "$(pixel northeast 10 100)" = "srgb(249,247,244)" ] && spinner_shown; then
    seen=splash
  elif [ "$(pixel northwest 5 5)" = "srgb(255,0,255)" ]; then
    seen=page
  else
    return 1
  fi
}
wait_for 120 splash_or_page || fail "neither the splash nor the page was drawn (shows $(background))"
[ "$seen" = splash ] || fail "the page was drawn before any splash was seen"
wait_for 120 corner_is "srgb(255,0,255)" ||
  fail "the splash did not say that the database is being updated (corner $(corner))"
[ "$(step)" = 0 ] || fail "the upgrade ended before the splash was checked"
touch "$work/release"
wait_for 120 corner_is "srgb(0,255,0)" ||
  fail "the command asked during the start was not answered (corner $(corner))"
[ "$(step)" -gt 0 ] || fail "the file was not upgraded"
[ "$(sqlite3 "$db" "SELECT value FROM settings WHERE key = 'company_name'")" = "Old Shop" ] ||
  fail "the shop's own setting was lost"
echo "start upgrade test passed"
