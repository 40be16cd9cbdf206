#!/usr/bin/env bash
# Opening Services & Rates on a catalogue of 10,000 items: time from choosing
# the screen to a grid that takes a click, and from typing an item code to a
# grid of that item, in Debian's chromium against the headless test host.
# Prints median and p99; never fails a test run.
#
#   bench/catalogue_screen_open.sh [build folder]
exec "$(dirname "$0")/on_test_host.sh" ui/scripts/bench-catalogue-open.mjs "$@"
