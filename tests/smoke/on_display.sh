#!/usr/bin/env bash
# Runs a command on a virtual display of its own and answers its exit status.
# The display's number is drawn at random from a wide range, and Xvfb,
# which refuses a number in use, says on a pipe (-displayfd) once it
# accepts clients. The lowest free number, which `xvfb-run -a` and Xvfb's
# own choice take, is the one a display of another test has just given up:
# that server, still ending, removes the new one's socket with its own.
#
#   on_display.sh <command> [arguments...]
set -uo pipefail
dir=$(mktemp -d)
xvfb=""
finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
mkfifo "$dir/display"
number=""
for _ in $(seq 1 20); do
  Xvfb ":$((1000 + RANDOM % 30000))" -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp \
    3>"$dir/display" 2>"$dir/xvfb.log" &
  xvfb=$!
  # The server writes its number once it accepts clients, or ends (its
  # number was taken), which closes the pipe; the deadline is far beyond
  # any machine's start.
  read -r -t 120 number <"$dir/display" || true
  [ -n "$number" ] && break
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  xvfb=""
done
if [ -z "$number" ]; then
  echo "on_display: the virtual display did not start: $(cat "$dir/xvfb.log")"
  exit 1
fi
DISPLAY=:$number "$@"
