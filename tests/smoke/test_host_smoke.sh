#!/usr/bin/env bash
# The headless test host serves the page with its bridge script and answers
# POST /invoke with the window's own reply ({"ok", "value"} or {"ok",
# "error"}); deep and huge messages are refused without ending it.
#
#   test_host_smoke.sh <qs_test_host>
set -euo pipefail
host=$1
source "$(dirname "$0")/common.sh"

"$host" 0 "$work/data" >"$log" 2>&1 &
pid=$!
wait_for 120 grep -q "listening on" "$log" || fail "host did not start"
url=$(grep -o "http://127.0.0.1:[0-9]*" "$log") || fail "host did not start"
[ -f "$work/data/database/laundry.db" ] || fail "no database"

invoke() {  # invoke <json body, or @file> -> "<status> <body>"
  curl -s -o "$work/body" -w "%{http_code}" -X POST -H "Content-Type: application/json" \
    --data-binary "$1" "$url/invoke" >"$work/status"
  echo "$(cat "$work/status") $(cat "$work/body")"
}

got=$(invoke '{"cmd":"get_app_version","args":{}}')
[ "$got" = '200 {"ok":true,"value":"1.2.0"}' ] || fail "get_app_version answered: $got"
got=$(invoke '{"cmd":"x","args":{}}')
[ "$got" = '400 {"ok":false,"error":"Command x not found"}' ] || fail "unknown command answered: $got"
got=$(invoke '{"args":{}}')
[ "${got%% *}" = "400" ] || fail "request without cmd answered: $got"
# A message nested 100,000 levels deep is refused, and the host lives on.
python3 -c 'print("{\"cmd\":\"greet\",\"args\":" + "[" * 100000 + "]" * 100000 + "}")' \
  >"$work/deep.json"
got=$(invoke "@$work/deep.json")
[ "${got%% *}" = "400" ] || fail "deep message answered: ${got:0:200}"
kill -0 "$pid" || fail "host ended on a deep message"
# A 10 MB message to a command that carries no file is refused with the
# door's text (only the file writes take more).
python3 -c 'print("{\"cmd\":\"greet\",\"args\":{\"name\":\"" + "a" * (10 << 20) + "\"}}")' \
  >"$work/big.json"
got=$(invoke "@$work/big.json")
size=$(stat -c %s "$work/big.json")
[ "$got" = "400 {\"ok\":false,\"error\":\"The request is too large: $size bytes, the limit is 8388608 bytes\"}" ] ||
  fail "10 MB message answered: ${got:0:200}"
got=$(invoke '{"cmd":"get_app_version","args":{}}')
[ "$got" = '200 {"ok":true,"value":"1.2.0"}' ] || fail "get_app_version after large calls answered: $got"
status_of() {  # status_of <curl options...> -> HTTP status of a POST /invoke
  curl -s -o /dev/null -w "%{http_code}" -X POST --data '{"cmd":"get_app_version"}' "$@" \
    "$url/invoke"
}
[ "$(status_of -H "Content-Type: text/plain")" = 403 ] || fail "text/plain call accepted"
[ "$(status_of -H "Content-Type: application/json" -H "Host: evil.example:${url##*:}")" = 403 ] ||
  fail "call for another host name accepted"
[ "$(status_of -H "Content-Type: application/json" -H "Host: localhost:${url##*:}")" = 200 ] ||
  fail "call by the name localhost refused"

page=$(curl -s -D "$work/headers" "$url/")
grep -q '<script src="/__qs_bridge.js"></script>' <<<"$page" || fail "page lacks the bridge script"
grep -qi "^content-security-policy: default-src 'self'" "$work/headers" || fail "no CSP header"
curl -s "$url/__qs_bridge.js" | grep -q "__QS_BRIDGE__" || fail "bridge script not served"
[ "$(curl -s -o /dev/null -w "%{http_code}" "$url/nope.js")" = 404 ] || fail "missing file not 404"
echo "test host smoke test passed"
