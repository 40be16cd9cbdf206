#!/usr/bin/env bash
# Opening the point of sale on a shop of the seeded catalogue and 5,000
# customers: time from choosing the terminal to a grid of items that takes a
# click, and how long a customer search answers, in Debian's chromium against
# the headless test host. Prints figures; never fails a test run.
#
#   bench/pos_terminal_open.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
"$build/qs_test_host" 0 "$work/data" >"$work/log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$work"' EXIT
url=""
for _ in $(seq 1 300); do
  url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/log" || true)
  [ -n "$url" ] && break
  sleep 0.1
done
[ -n "$url" ] || { echo "the test host did not start" >&2; exit 1; }
(cd ui && node scripts/bench-pos-open.mjs "$url")
