#!/usr/bin/env bash
# Started where there is no display, the program says so in one line on
# standard error and exits non-zero.
#
#   no_display.sh <program>
set -euo pipefail
app=$1
source "$(dirname "$0")/common.sh"
set +e
env -u DISPLAY -u WAYLAND_DISPLAY "$app" >"$work/out" 2>"$log"
code=$?
set -e
[ "$code" -ne 0 ] || fail "exited with 0"
[ "$(wc -l <"$log")" -eq 1 ] || fail "expected one line"
grep -q "needs a graphical display" "$log" || fail "no display message"
[ ! -e "$work/data/com.quorvel.sudvance/database" ] || fail "database made without a window"
echo "no-display test passed"
