#!/usr/bin/env bash
# Opening the reports with a row per order, payment or task over all time on
# the benchmark shop: time from clearing the range's start date (the end date
# already cleared) to the first rows in Debian's chromium against the
# headless test host, the host's peak memory after them, and the page and
# whole commands' answer times over HTTP. Prints figures; never fails a test
# run.
#
#   bench/reports_open.sh [--orders N | --shop-from <data folder>] [build folder]
exec "$(dirname "$0")/on_test_host.sh" --shop ui/scripts/bench-reports-open.mjs "$@"
