#!/usr/bin/env bash
# Runs a browser benchmark of ui/scripts on the benchmark shop (200,000
# orders, 150,000+ payments, 5,000 customers; written by
# build/seed_shop_database into a fresh data folder) served by the headless
# test host; the script gets the host's address.
#
#   bench/on_shop_host.sh <ui/scripts/...mjs> [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
script=$1
build=${2:-build}
work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && { kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; }; rm -rf "$work"' EXIT
"$build/seed_shop_database" "$work/data"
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
