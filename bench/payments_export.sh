#!/usr/bin/env bash
# The payment register's Export CSV of the whole register on the benchmark
# shop, twice on copies of one seeded shop: first as the page exports
# without the window's save dialog (it reads the whole register, builds the
# file and downloads it: every export's path before the program wrote the
# register's), then as the window exports it (the program writes the file
# from its rows to the chosen path). Figures of
# ui/scripts/bench-payments-export.mjs; never fails a test run. With
# QS_EXPORT=orders_report the list is the orders report of all time instead.
#
#   [QS_EXPORT=orders_report] bench/payments_export.sh [--orders N | --shop-from <data folder>] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
from=""
seed_args=()
build=build
while [ $# -gt 0 ]; do
  case "$1" in
    --orders) seed_args=(--orders "$2"); shift ;;
    --shop-from) from=$2; shift ;;
    *) build=$1 ;;
  esac
  shift
done
if [ -z "$from" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$build/seed_shop_database" "$work/shop" "${seed_args[@]}"
  from=$work/shop
fi
bench/on_test_host.sh --shop-from "$from" ui/scripts/bench-payments-export.mjs "$build"
bench/on_test_host.sh --shop-from "$from" --save-folder ui/scripts/bench-payments-export.mjs "$build"
