#!/usr/bin/env bash
# Opening the payment register (all payments) and the outstanding balances on
# the benchmark shop: time from choosing each screen to its first rows, in
# Debian's chromium against the headless test host. Prints figures; never
# fails a test run.
#
#   bench/payments_open.sh [--orders N | --shop-from <data folder>] [build folder]
exec "$(dirname "$0")/on_test_host.sh" --shop ui/scripts/bench-payments-open.mjs "$@"
