#!/usr/bin/env bash
# Runs ctest with the temporary folder (TMPDIR) pointed at a fresh empty
# folder, and fails when a test leaves anything in it: every test makes its
# own folders under TMPDIR and removes them, so tests running side by side
# never meet in a shared folder. HOME points at a fresh folder too, removed
# afterwards, so no test writes into the user's own folders; it is not
# checked, since the session bus of the window tests starts services (the
# accessibility bus, dconf) that keep caches there.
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
left=$(cd "$run/tmp" && find . -mindepth 1 -maxdepth 3 | sort)
if [ -n "$left" ]; then
  echo "ctest-clean: the tests left these in the temporary folder:"
  echo "$left"
  status=1
fi
exit "$status"
