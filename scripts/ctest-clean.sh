#!/usr/bin/env bash
# Runs ctest with the temporary folder (TMPDIR) and the user's folders (HOME,
# XDG_*) pointed at fresh empty folders, and fails when a test leaves
# anything in them: every test makes its own folders under TMPDIR and
# removes them, and keeps out of the user's folders, so tests running side
# by side never meet in a shared folder.
#
#   scripts/ctest-clean.sh <build folder> [ctest options...]
set -euo pipefail
build=$1
shift
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
mkdir "$run/tmp" "$run/home"
status=0
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
  TMPDIR="$run/tmp" HOME="$run/home" ctest --test-dir "$build" "$@" || status=$?
left=$(cd "$run" && find tmp home -mindepth 1 -maxdepth 3 | sort)
if [ -n "$left" ]; then
  echo "ctest-clean: the tests left these in the temporary or home folder:"
  echo "$left"
  status=1
fi
exit "$status"
