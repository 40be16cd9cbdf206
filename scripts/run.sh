#!/usr/bin/env bash
# Sets up the machine, builds and starts Quorvel Sudvance.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh build
exec ./build/quorvel-sudvance "$@"
