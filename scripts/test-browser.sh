#!/usr/bin/env bash
# Runs the browser tests of the front end (ui/tests/browser/*.mjs) in
# Debian's chromium, each against its own headless test host on a fresh
# database.
#
#   scripts/test-browser.sh [path to qs_test_host]   (default build/qs_test_host)
#
# Screenshots of each screen are kept in artifacts/browser/.
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/qs_test_host}
[ -x "$host" ] || { echo "test-browser: $host not built" >&2; exit 1; }

work=$(mktemp -d)
pid=""
stop_host() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=""
  fi
}
cleanup() {
  stop_host
  rm -rf "$work"
}
trap cleanup EXIT

# Starts a host on a fresh data folder; sets url.
start_host() {
  local data="$work/data-$1"
  "$host" 0 "$data" >"$work/log-$1" 2>&1 &
  pid=$!
  url=""
  for _ in $(seq 1 300); do
    url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/log-$1" || true)
    [ -n "$url" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$url" ] || { echo "test-browser: the test host did not start:" >&2; cat "$work/log-$1" >&2; exit 1; }
}

status=0
for test in walk pos; do
  start_host "$test"
  (cd ui && node "tests/browser/$test.mjs" "$url") || status=1
  stop_host
done
exit $status
