#!/usr/bin/env bash
# Runs the browser walk of the front end (ui/tests/browser/walk.mjs) in
# Debian's chromium against the headless test host on a fresh database.
#
#   scripts/test-browser.sh [path to qs_test_host]   (default build/qs_test_host)
#
# Screenshots of each screen are kept in artifacts/browser/.
set -euo pipefail
cd "$(dirname "$0")/.."
host=${1:-build/qs_test_host}
[ -x "$host" ] || { echo "test-browser: $host not built" >&2; exit 1; }

work=$(mktemp -d)
"$host" 0 "$work/data" >"$work/log" 2>&1 &
pid=$!
cleanup() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

url=""
for _ in $(seq 1 300); do
  url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/log" || true)
  [ -n "$url" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$url" ] || { echo "test-browser: the test host did not start:" >&2; cat "$work/log" >&2; exit 1; }

(cd ui && node tests/browser/walk.mjs "$url" && node tests/browser/backup.mjs "$url")
# The cloud-drive card runs on a host of its own, pointed at a fake Google.
host_path=$(realpath "$host")
(cd ui && node tests/browser/gdrive.mjs "$host_path")
