#!/usr/bin/env bash
# Runs a browser benchmark of ui/scripts against the headless test host on a
# fresh data folder; the script gets the host's address. With --shop the
# folder first gets the benchmark shop (by default 200,000 orders, 150,000+
# payments, 5,000 customers; written by build/seed_shop_database, --orders N
# for another size), or with --shop-from a copy of a data folder that tool
# wrote before (the original is never written); else the host creates a new
# database. With --save-folder the host offers the page the window's save
# dialog, choosing files in a folder of the run's own (QS_SAVE_FOLDER).
#
#   bench/on_test_host.sh [--shop [--orders N] | --shop-from <data folder>]
#                         [--save-folder] <ui/scripts/...mjs> [build folder]
# The options may also follow the script.
set -euo pipefail
cd "$(dirname "$0")/.."
shop=false
from=""
seed_args=()
save=false
positional=()
while [ $# -gt 0 ]; do
  case "$1" in
    --shop) shop=true ;;
    --orders) seed_args=(--orders "$2"); shift ;;
    --shop-from) from=$2; shift ;;
    --save-folder) save=true ;;
    *) positional+=("$1") ;;
  esac
  shift
done
script=${positional[0]}
build=${positional[1]:-build}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && { kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; }; rm -rf "$work"' EXIT
if [ -n "$from" ]; then
  mkdir -p "$work/data"
  cp -r "$from/database" "$work/data/database"
elif $shop; then
  "$build/seed_shop_database" "$work/data" "${seed_args[@]}"
fi
# Starts the host on the data folder and waits for its address; a copied
# shop of an older schema is upgraded before the host listens (about a
# minute at a million orders).
start_host() {
  "$build/qs_test_host" 0 "$work/data" "${host_args[@]}" >"$work/log" 2>&1 &
  pid=$!
  url=""
  for _ in $(seq 1 3000); do
    url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/log" || true)
    [ -n "$url" ] && break
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$url" ] || { echo "the test host did not start" >&2; exit 1; }
}
host_args=()
save_folder=""
if $save; then
  save_folder=$work/saved
  mkdir -p "$save_folder"
  host_args=(--save-folder "$save_folder")
fi
start_host
# A copied shop is upgraded once, as a shop is at its first start after an
# update; the figures are of the start after that, so the upgrade's reading
# of the whole file stays out of the screens' memory.
if [ -n "$from" ]; then
  kill $pid
  wait $pid 2>/dev/null || true
  start_host
fi
# The script may read the host's memory figures in /proc.
(cd ui && QS_TEST_HOST_PID=$pid QS_SAVE_FOLDER=$save_folder node "${script#ui/}" "$url")
