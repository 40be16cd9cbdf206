#!/usr/bin/env bash
# The window's bridge hands the page each answer as the command wrote it:
# several answers, received by the real program's page and written back as
# JSON, equal the test host's HTTP answer to the same call byte for byte
# (keys in the writer's order, a report row's columns included). Then a
# 20,000-row list_orders is timed through the window and through the test
# host; the figures are printed, never judged. Run it through
# `dbus-run-session -- on_display.sh`.
#
#   bridge_answers.sh <qs_shell_probe> <qs_test_host> <seed_shop_database>
set -euo pipefail
probe=$1
host=$2
seed=$3
rows=20000
rounds=3
source "$(dirname "$0")/common.sh"
host_pid=""
trap '[ -z "$host_pid" ] || kill "$host_pid" 2>/dev/null || true; cleanup' EXIT
mkdir -p "$work/out"
folder=$XDG_DATA_HOME/com.quorvel.sudvance
# A shop of as many orders as the large answer's rows, its last days in
# December 2025 (the sales report's month).
"$seed" "$folder" --orders "$rows" >"$work/seed.log" || fail "seeding: $(cat "$work/seed.log")"

"$host" 0 "$folder" >"$work/host.log" 2>&1 &
host_pid=$!
listening() { url=$(grep -o "http://127.0.0.1:[0-9]*" "$work/host.log"); }
wait_for 120 listening || fail "the test host did not start: $(cat "$work/host.log")"
call() {  # call <json message>: the value of the test host's reply, as the command wrote it
  local reply
  reply=$(curl -s --fail-with-body -H 'Content-Type: application/json' --data-binary "$1" "$url/invoke") ||
    return 1
  reply=${reply#'{"ok":true,"value":'}
  printf '%s' "${reply%'}'}"
}
# The daily backup is off: run by the window's scheduler once its hour has
# passed, it would change the settings between the window's answer and the
# test host's.
call '{"cmd":"complete_setup","args":{"settings":{"company_name":"Bridge Laundry","backup_auto_enabled":"false"},"adminName":"Bridge Admin","adminPassword":"bridge-pass-1"}}' >/dev/null ||
  fail "complete_setup"

# Commands whose answers hold records of several kinds: orders, a report's
# rows, customers, the settings.
calls='[
  ["list_orders", {"limit": 40, "offset": 0}],
  ["get_report_sales", {"startDate": "2025-12-01", "endDate": "2025-12-31"}],
  ["get_report_outstanding", {}],
  ["get_customers", {"limit": 25}],
  ["get_settings", {}]
]'
sed -e "s|@OUT@|$work/out|" -e "s|@ROWS@|$rows|" -e "s|@ROUNDS@|$rounds|" \
  -e "s|@CALLS@|$(tr -d '\n' <<<"$calls")|" \
  "$(dirname "$0")/bridge_answers_probe.js" >"$work/probe.js"
"$probe" "$work/probe.js" >"$log" 2>&1 &
pid=$!
wait_for 600 test -e "$work/out/done.txt" -o -e "$work/out/error.txt" || fail "the page did not finish"
[ -e "$work/out/error.txt" ] && fail "the page's probe: $(cat "$work/out/error.txt")"

count=$(jq length <<<"$calls")
for ((n = 0; n < count; n++)); do
  message=$(jq -c "{cmd: .[$n][0], args: .[$n][1]}" <<<"$calls")
  call "$message" >"$work/host-$n.json" || fail "the test host refused $message"
  cmp -s "$work/host-$n.json" "$work/out/answer-$n.json" ||
    fail "$message: the window's answer differs from the command's JSON:
$(cmp "$work/host-$n.json" "$work/out/answer-$n.json")
host:   $(head -c 300 "$work/host-$n.json")
window: $(head -c 300 "$work/out/answer-$n.json")"
  echo "answer $n ($(jq -r ".[$n][0]" <<<"$calls"), $(wc -c <"$work/host-$n.json") bytes): identical"
done

echo "list_orders of $rows rows through the window: $(tr '\n' ';' <"$work/out/timings.txt")"
host_ms=()
for ((i = 0; i < rounds; i++)); do
  seconds=$(curl -s -o "$work/list.json" -w '%{time_total}' -H 'Content-Type: application/json' \
    --data-binary "{\"cmd\":\"list_orders\",\"args\":{\"limit\":$rows,\"offset\":0}}" "$url/invoke")
  host_ms+=("$(awk -v s="$seconds" 'BEGIN { printf "%.0f", s * 1000 }')")
done
echo "list_orders of $rows rows from the test host over HTTP (ms): ${host_ms[*]} ($(jq '.value | length' "$work/list.json") rows)"
echo "bridge answers test passed"
