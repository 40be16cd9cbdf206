#!/usr/bin/env bash
# Turns a copy of a seeded shop's database back to schema step 6, as a shop
# that last ran a build of that step holds it: without the order numbers'
# trigram table (step 8) and without the figure tables step 7 added, and
# with every figure trigger gone (step 7 makes them all anew). The next
# start then runs the upgrade from step 6. Never point it at a live shop.
#
#   bench/older_shop.sh <database file>
set -euo pipefail
db=$1
triggers=$(sqlite3 "$db" "SELECT name FROM sqlite_master WHERE type = 'trigger' AND
  (name GLOB 'figures_*' OR name GLOB 'order_number_trigrams_*')")
{
  echo "BEGIN;"
  for t in $triggers; do echo "DROP TRIGGER \"$t\";"; done
  for t in order_number_trigrams payment_day_totals payment_method_totals task_totals shop_counts; do
    echo "DROP TABLE IF EXISTS $t;"
  done
  echo "PRAGMA user_version = 6;"
  echo "COMMIT;"
  echo "VACUUM;"
} | sqlite3 "$db"
echo "$db is at schema step $(sqlite3 "$db" 'PRAGMA user_version')"
