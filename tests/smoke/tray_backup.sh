#!/usr/bin/env bash
# The tray's "Run Backup Now" in the real program on a virtual display (run
# it through `dbus-run-session -- on_display.sh`): the item is clicked through
# the menu the tray exports on the session bus, and a sealed backup archive
# appears in the backups folder with `last_backup_at` recorded.
#
#   tray_backup.sh <program>
set -euo pipefail
app=$1
source "$(dirname "$0")/common.sh"
# The daily backup is due from 23:00 local time and a new database has none:
# the scheduler would make one at start-up. The program runs in a time zone
# where it is still earlier in the day.
if [ "$(date -u +%-H)" -ge 12 ]; then export TZ=UTC+12; else export TZ=UTC0; fi
folder=$XDG_DATA_HOME/com.quorvel.sudvance
menu=/org/ayatana/NotificationItem/com_quorvel_sudvance/Menu

"$app" >"$log" 2>&1 &
pid=$!
wait_for 120 test -s "$folder/database/laundry.db" || fail "no database"

# The program's connection that exports the tray's menu. Each of the
# program's connections is asked for the menu once, all at once: a
# connection that is not the menu's may never answer, and asking them one
# after another would wait out the bus's reply timeout on each.
mkdir "$work/menu"
find_menu_owner() {
  local name answer
  for name in $(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
    [ -e "$work/menu/asked$name" ] && continue
    [ "$(gdbus call --session --timeout 120 --dest org.freedesktop.DBus \
      --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$name" 2>/dev/null)" = \
      "(uint32 $pid,)" ] || continue
    touch "$work/menu/asked$name"
    (gdbus call --session --timeout 120 --dest "$name" --object-path "$menu" \
      --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' >"$work/menu/part$name" 2>/dev/null &&
      mv "$work/menu/part$name" "$work/menu/layout$name") &
  done
  for answer in "$work"/menu/layout*; do
    [ -e "$answer" ] || continue
    owner=${answer#"$work"/menu/layout}
    layout=$(cat "$answer")
    return 0
  done
  return 1
}
wait_for 120 find_menu_owner || fail "the tray menu is not on the session bus"
id=$(echo "$layout" | grep -o "([0-9]*, {[^}]*'label': <'Run Backup Now'>" | grep -o '^([0-9]*' | tr -d '(')
[ -n "$id" ] || fail "no \"Run Backup Now\" item in: $layout"
ls "$folder/backups" 2>/dev/null | grep -q . && fail "a backup exists before the click"

gdbus call --session --timeout 120 --dest "$owner" --object-path "$menu" \
  --method com.canonical.dbusmenu.Event -- "$id" clicked '<0>' 0 >/dev/null
has_archive() { ls "$folder/backups" 2>/dev/null | grep -qE '^backup_[0-9]{8}_[0-9]{6}\.zip$'; }
wait_for 120 has_archive || fail "no backup archive after the click"
head -c 12 "$folder/backups"/backup_*.zip | grep -q SDVN_ENC_V1_ || fail "the archive is not sealed"
wait_for 120 bash -c "sqlite3 '$folder/database/laundry.db' \
  \"SELECT value FROM settings WHERE key = 'last_backup_at'\" | grep -q '+00:00'" ||
  fail "last_backup_at not recorded"
kill -0 "$pid" || fail "the program ended"
echo "tray backup test passed: $(ls "$folder/backups")"
