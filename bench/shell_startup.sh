#!/usr/bin/env bash
# Start-up cost of the desktop program against a bare WebKitGTK window that
# loads an empty page from the same kind of scheme: time from start to the
# page's first answered bridge call, and the memory (proportional set size)
# of all its processes (UI, web content, network) a few seconds after start.
# Runs on a virtual display; prints figures, never fails a test run.
#
#   bench/shell_startup.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
if [ -z "${QS_BENCH_INNER:-}" ]; then
  exec env QS_BENCH_INNER=1 dbus-run-session -- bash tests/smoke/on_display.sh \
    bash "$0" "$build"
fi

# Sum of Pss (kB) of a process and all its descendants.
tree_pss() {
  local total=0 pid
  for pid in $(pstree -pT "$1" | grep -o '([0-9]*)' | tr -d '()'); do
    local pss
    pss=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${pss:-0}))
  done
  echo "$total"
}

measure() {  # measure <label> <command...>: prints "<ms> <kB>"
  local name=$1 log
  shift
  log=$(mktemp)
  "$@" >"$log" 2>&1 &
  local pid=$!
  for _ in $(seq 1 600); do
    grep -q "first bridge answer after" "$log" && break
    sleep 0.1
  done
  local ms
  ms=$(grep -o "first bridge answer after [0-9]*" "$log" | grep -o "[0-9]*$" || echo 0)
  sleep 3
  local kb
  kb=$(tree_pss "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$log"
  echo "$ms $kb"
}

data=$(mktemp -d)
export HOME=$data/home G_MESSAGES_DEBUG=sudvance
mkdir -p "$HOME"
export XDG_DATA_HOME=$data/xdg XDG_CACHE_HOME=$data/cache
# The first starts create the database and caches; the figures come from the
# second start of each.
measure warmup "$build/quorvel-sudvance" >/dev/null
read -r app_ms app_kb < <(measure app "$build/quorvel-sudvance")
measure warmup "$build/bare_webview" >/dev/null
read -r bare_ms bare_kb < <(measure bare "$build/bare_webview")
rm -rf "$data"

echo "start to first bridge answer: program ${app_ms} ms, bare web view ${bare_ms} ms," \
  "ratio $(awk "BEGIN {printf \"%.2f\", $app_ms / ($bare_ms ? $bare_ms : 1)}")"
echo "memory of all processes (PSS): program $((app_kb / 1024)) MiB, bare web view" \
  "$((bare_kb / 1024)) MiB, ratio $(awk "BEGIN {printf \"%.2f\", $app_kb / ($bare_kb ? $bare_kb : 1)}")"
