#!/usr/bin/env bash
# Sets up the machine, builds and starts Quorvel Sudvance. Only the program
# and what it is made of are built; scripts/test.sh builds the tests and the
# benchmarks too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
QS_TARGETS=quorvel-sudvance bash scripts/build.sh build
exec ./build/quorvel-sudvance "$@"
