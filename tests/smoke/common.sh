# Shared by the smoke tests: a temporary folder removed on exit, the started
# program killed on exit, and failing with the program's output.
work=$(mktemp -d)
# The program and what it starts (WebKit, GTK, fontconfig) keep their data,
# settings, caches and temporary files in this test's own folder, never in
# the user's or in a folder another test shares.
export HOME=$work/home XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config \
  XDG_CACHE_HOME=$work/cache XDG_STATE_HOME=$work/state TMPDIR=$work/tmp
mkdir -p "$HOME" "$TMPDIR"
pid=""
log=$work/program.log
# The program's window and the shop's database it makes in this test's
# folder; window_is <state> asks the x_close_window helper ($xwin) whether
# the window is in that state.
title="Quorvel Sudvance Enterprise"
db=$XDG_DATA_HOME/com.quorvel.sudvance/database/laundry.db
window_is() { [ "$("$xwin" state "$title" 2>/dev/null)" = "$1" ]; }
cleanup() {
  if [ -n "$pid" ]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  # WebKit's web and network processes outlive the program by a moment and
  # may still write into its data folder: remove the folder until it stays
  # gone (for at most 60 seconds by the clock), so that nothing of this test
  # is left in the temporary folder.
  wait_for 60 work_removed || echo "could not remove $work" >&2
}
# Removes the test's folder; true once it is gone and stays gone a moment.
work_removed() {
  rm -rf "$work"
  sleep 0.2
  [ ! -e "$work" ]
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output:"
  cat "$log" || true
  exit 1
}
# wait_for <seconds> <command...>: tries the command every tenth of a second
# until it succeeds (true) or <seconds> have passed by the clock (false).
# The tests give far more seconds than a loaded machine needs (120 or more).
wait_for() {
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$end" ] || return 1
    sleep 0.1
  done
}
