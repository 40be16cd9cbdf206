#!/usr/bin/env bash
# Sets up the machine, builds and runs every test: the core tests, the same
# tests again under AddressSanitizer + UBSan, the front-end unit tests and the
# browser walk of the front end against the headless test host. The core
# tests run in fresh temporary and home folders that must be empty again
# afterwards (scripts/ctest-clean.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
source scripts/node-path.sh
jobs=$(nproc)

echo "== build and core tests"
bash scripts/build.sh build
bash scripts/ctest-clean.sh build -j"$jobs" --output-on-failure

echo "== core tests under AddressSanitizer + UBSan"
bash scripts/build.sh build-asan -DQS_SANITIZE=ON -DQS_BUILD_APP=OFF -DQS_BUILD_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  bash scripts/ctest-clean.sh build-asan -j"$jobs" --output-on-failure

if [ -f ui/package.json ]; then
  echo "== front-end tests"
  (cd ui && npm test --silent)
  echo "== browser tests (chromium against the headless test host)"
  bash scripts/test-browser.sh build/qs_test_host
fi
