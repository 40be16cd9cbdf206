#!/usr/bin/env bash
# Opening the payment register (all payments) and the outstanding balances on
# the benchmark shop: the register's first page, time from choosing each
# screen to its first rows in Debian's chromium against the headless test
# host, the host's peak memory after them, and the whole lists' answer times.
# Prints figures; never fails a test run.
#
#   bench/payments_open.sh [--orders N | --shop-from <data folder>] [build folder]
exec "$(dirname "$0")/on_test_host.sh" --shop ui/scripts/bench-payments-open.mjs "$@"
