# Shared by the smoke tests: a temporary folder removed on exit, the started
# program killed on exit, and failing with the program's output.
work=$(mktemp -d)
pid=""
log=$work/program.log
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output:"
  cat "$log" || true
  exit 1
}
wait_for() {  # wait_for <seconds> <command...>
  local limit=$(($1 * 10))
  shift
  for ((i = 0; i < limit; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}
