#!/usr/bin/env bash
# Opening the point of sale on a shop of the seeded catalogue and 5,000
# customers: time from choosing the terminal to a grid of items that takes a
# click, and how long a customer search answers, in Debian's chromium against
# the headless test host. Prints figures; never fails a test run.
#
#   bench/pos_terminal_open.sh [build folder]
exec "$(dirname "$0")/on_test_host.sh" ui/scripts/bench-pos-open.mjs "$@"
