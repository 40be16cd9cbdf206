#!/usr/bin/env bash
# The tray's "Run Backup Now" in the real program on a virtual display (run
# it through `dbus-run-session -- xvfb-run -a`): the item is clicked through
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

# The connection that exports the tray's menu.
find_menu_owner() {
  local names
  names=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"')
  for name in $names; do
    if layout=$(timeout 120 gdbus call --session --dest "$name" --object-path "$menu" \
      --method com.canonical.dbusmenu.GetLayout -- 0 -1 '[]' 2>/dev/null); then
      owner=$name
      return 0
    fi
  done
  return 1
}
wait_for 120 find_menu_owner || fail "the tray menu is not on the session bus"
id=$(echo "$layout" | grep -o "([0-9]*, {[^}]*'label': <'Run Backup Now'>" | grep -o '^([0-9]*' | tr -d '(')
[ -n "$id" ] || fail "no \"Run Backup Now\" item in: $layout"
ls "$folder/backups" 2>/dev/null | grep -q . && fail "a backup exists before the click"

gdbus call --session --dest "$owner" --object-path "$menu" \
  --method com.canonical.dbusmenu.Event -- "$id" clicked '<0>' 0 >/dev/null
has_archive() { ls "$folder/backups" 2>/dev/null | grep -qE '^backup_[0-9]{8}_[0-9]{6}\.zip$'; }
wait_for 120 has_archive || fail "no backup archive after the click"
head -c 12 "$folder/backups"/backup_*.zip | grep -q SDVN_ENC_V1_ || fail "the archive is not sealed"
wait_for 120 bash -c "sqlite3 '$folder/database/laundry.db' \
  \"SELECT value FROM settings WHERE key = 'last_backup_at'\" | grep -q '+00:00'" ||
  fail "last_backup_at not recorded"
kill -0 "$pid" || fail "the program ended"
echo "tray backup test passed: $(ls "$folder/backups")"
