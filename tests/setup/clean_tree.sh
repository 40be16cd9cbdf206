#!/usr/bin/env bash
# The checkout holds no output of a run: no log file is tracked, and a new
# one, wherever a run leaves it, is ignored.
#
#   clean_tree.sh <source folder>
set -euo pipefail
cd "$1"
# A copy without git's records (an unpacked archive) has nothing to check.
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || { echo "clean tree: not a git checkout"; exit 0; }
failures=0
tracked=$(git ls-files -- '*.log')
if [ -n "$tracked" ]; then
  echo "FAIL: run output is tracked: $tracked" >&2
  failures=$((failures + 1))
fi
for place in ctest1.log tests/run.log ui/vitest.log; do
  git check-ignore -q --no-index "$place" || {
    echo "FAIL: a run's $place would not be ignored" >&2
    failures=$((failures + 1))
  }
done
[ "$failures" -eq 0 ] || exit 1
echo "clean tree: no run output tracked"
