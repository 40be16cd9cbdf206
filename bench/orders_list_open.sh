#!/usr/bin/env bash
# Opening the orders screen on the shop database of 200,000 orders: time from
# choosing the screen to its first rows, and from choosing an order to its
# drawer, in Debian's chromium against the headless test host. Prints
# figures; never fails a test run.
#
#   bench/orders_list_open.sh [--orders N | --shop-from <data folder>] [build folder]
exec "$(dirname "$0")/on_test_host.sh" --shop ui/scripts/bench-orders-open.mjs "$@"
