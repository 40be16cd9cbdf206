#!/usr/bin/env bash
# Runs a browser benchmark of ui/scripts against the headless test host on a
# fresh data folder; the script gets the host's address. With --shop the
# folder first gets the benchmark shop (200,000 orders, 150,000+ payments,
# 5,000 customers; written by build/seed_shop_database), else the host
# creates a new database.
#
#   bench/on_test_host.sh [--shop] <ui/scripts/...mjs> [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
shop=false
if [ "${1:-}" = "--shop" ]; then
  shop=true
  shift
fi
script=$1
build=${2:-build}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && { kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; }; rm -rf "$work"' EXIT
if $shop; then "$build/seed_shop_database" "$work/data"; fi
"$build/qs_test_host" 0 "$work/data" >"$work/log" 2>&1 &
pid=$!
url=""
for _ in $(seq 1 300); do
  url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/log" || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "the test host did not start" >&2; exit 1; }
(cd ui && node "${script#ui/}" "$url")
