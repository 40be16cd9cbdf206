#!/usr/bin/env bash
# Opening all logistics (every task) on the benchmark shop: the page
# command's first page, time from choosing the screen to its first rows in
# Debian's chromium against the headless test host, and the host's peak
# memory after the task, payment and reports screens. Prints figures; never
# fails a test run.
#
#   bench/tasks_open.sh [--orders N | --shop-from <data folder>] [build folder]
exec "$(dirname "$0")/on_test_host.sh" --shop ui/scripts/bench-tasks-open.mjs "$@"
