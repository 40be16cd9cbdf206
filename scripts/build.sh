#!/usr/bin/env bash
# Configures and builds the program and its tests into build/ (or the folder
# given as $1, with extra CMake options after it). With QS_TARGETS set (a
# space-separated list of targets), builds only those and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/node-path.sh
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
targets=()
for target in ${QS_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
