#!/usr/bin/env bash
# A 20,000-row list_orders called from the page in Debian's chromium against
# the headless test host on the shop database of 200,000 orders; compare
# with the window's figure that AppSmoke.BridgeAnswersKeepTheCommandsJson
# prints. Prints figures; never fails a test run.
#
#   bench/list_orders_page.sh [build folder]
exec "$(dirname "$0")/on_test_host.sh" --shop ui/scripts/bench-list-orders.mjs "$@"
