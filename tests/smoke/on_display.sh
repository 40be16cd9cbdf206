#!/usr/bin/env bash
# Runs a command on a virtual display of its own and answers its exit status.
# Xvfb picks a free display number itself and writes it to a pipe
# (-displayfd), so window tests run side by side without two of them ever
# choosing the same number, as `xvfb-run -a` may when started at once.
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
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
# The server writes its number once it accepts clients, or ends, which
# closes the pipe; the deadline is far beyond any machine's start.
number=""
read -r -t 120 number <"$dir/display"
if [ -z "$number" ]; then
  echo "on_display: the virtual display did not start: $(cat "$dir/xvfb.log")"
  exit 1
fi
DISPLAY=:$number "$@"
