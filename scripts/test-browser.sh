#!/usr/bin/env bash
# Runs the browser tests of the front end in Debian's chromium against the
# headless test host: the walk (ui/tests/browser/walk.mjs) on a fresh
# database, the notices of backups nobody watched (backup_notices.mjs), the
# catalogue and customer screens and the dashboard, reports and
# expenses (reports.mjs), the register's export larger than any other page
# message (large_export.mjs), the terminal's keys, narrow sheet and over-payment
# (terminal_keys.mjs), the schedule screens (logistics.mjs) and every report
# after every other and every screen in Arabic (screens.mjs) each on a
# fresh database of their own, then LAN mode
# (ui/tests/browser/lan.mjs) with two hosts, one
# serving its database and one acting as a client terminal.
#
#   scripts/test-browser.sh [path to qs_test_host]   (default build/qs_test_host)
#
# Screenshots of each screen are kept in artifacts/browser/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
host=${1:-build/qs_test_host}
[ -x "$host" ] || { echo "test-browser: $host not built" >&2; exit 1; }

work=$(mktemp -d)
# Chromium, node and the hosts keep their profiles, caches and temporary
# files in this run's own folder, removed at the end, never in the user's.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache \
  XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
  return "$status"
}
trap 'status=$?; cleanup' EXIT

# start_host <name> [host options...]: starts a host on a fresh data folder
# and sets $url to its address.
start_host() {
  local name=$1
  shift
  "$host" 0 "$work/$name" "$@" >"$work/$name.log" 2>&1 &
  pids+=($!)
  url=""
  # Up to two minutes by the clock, far beyond what a loaded machine needs.
  local end=$((SECONDS + 120))
  while [ "$SECONDS" -lt "$end" ]; do
    url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/$name.log" || true)
    [ -n "$url" ] && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  echo "test-browser: the test host $name did not start:" >&2
  cat "$work/$name.log" >&2
  exit 1
}

start_host walk
(cd ui && node tests/browser/walk.mjs "$url" && node tests/browser/backup.mjs "$url")
# What the window says of scheduled backups, on a data folder the test
# changes as it goes.
start_host notices
(cd ui && node tests/browser/backup_notices.mjs "$url" "$work/notices")
start_host catalogue
(cd ui && node tests/browser/catalogue_customers.mjs "$url")
start_host reports
(cd ui && node tests/browser/reports.mjs "$url")
start_host pos
(cd ui && node tests/browser/pos.mjs "$url")
start_host terminal_keys
(cd ui && node tests/browser/terminal_keys.mjs "$url")
start_host logistics
(cd ui && node tests/browser/logistics.mjs "$url")
start_host orders
(cd ui && node tests/browser/orders.mjs "$url")
start_host payments
(cd ui && node tests/browser/payments.mjs "$url")
# The window's save dialog, as the test host offers it: a chosen file in a
# folder of this run's own.
mkdir -p "$work/saved"
start_host large_export --save-folder "$work/saved"
(cd ui && node tests/browser/large_export.mjs "$url" "$work/saved")
start_host screens
(cd ui && node tests/browser/screens.mjs "$url")
# The cloud-drive card runs on a host of its own, pointed at a fake Google.
host_path=$(realpath "$host")
(cd ui && node tests/browser/gdrive.mjs "$host_path")

start_host client
client_url=$url
start_host server --lan-origin "$client_url"
server_url=$url
lan_port=$(python3 scripts/free-port.py)
(cd ui && node tests/browser/lan.mjs "$client_url" "$server_url" "$lan_port")
