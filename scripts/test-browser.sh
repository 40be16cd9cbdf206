#!/usr/bin/env bash
# Runs the browser tests of the front end (ui/tests/browser/walk.mjs and
# catalogue_customers.mjs) in Debian's chromium, each against its own
# headless test host on a fresh database.
#
#   scripts/test-browser.sh [path to qs_test_host]   (default build/qs_test_host)
#
# Screenshots of each screen are kept in artifacts/browser/.
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/qs_test_host}
[ -x "$host" ] || { echo "test-browser: $host not built" >&2; exit 1; }

# Runs one test file against its own test host on a fresh database.
run_with_host() {
  local script=$1 work pid url=""
  work=$(mktemp -d)
  "$host" 0 "$work/data" >"$work/log" 2>&1 &
  pid=$!
  for _ in $(seq 1 300); do
    url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/log" || true)
    [ -n "$url" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  local status=0
  if [ -z "$url" ]; then
    echo "test-browser: the test host did not start:" >&2
    cat "$work/log" >&2
    status=1
  else
    (cd ui && node "tests/browser/$script" "$url") || status=$?
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$work"
  return "$status"
}

status=0
for script in walk.mjs catalogue_customers.mjs pos.mjs; do
  run_with_host "$script" || status=1
done
exit "$status"
