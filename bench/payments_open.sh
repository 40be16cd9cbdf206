#!/usr/bin/env bash
# Opening the payment register (all payments) and the outstanding balances on
# the benchmark shop (200,000 orders, 150,000+ payments, 5,000 customers,
# written by build/seed_shop_database): time from choosing each screen to its
# first rows, in Debian's chromium against the headless test host. Prints
# figures; never fails a test run.
#
#   bench/payments_open.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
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
(cd ui && node scripts/bench-payments-open.mjs "$url")
