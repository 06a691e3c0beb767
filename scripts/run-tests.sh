#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test; ctest also runs each benchmark once, briefly, as a smoke
# test. Each test program runs as one process or a few shards (see
# cmake/receiver_tests.cmake), so the run grows with the tests' work.
# JOBS=N builds and tests N at a time (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh test
jobs=${JOBS:-$(nproc)}
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DRECEIVER_SANITIZE=ON -DRECEIVER_TESTS=ON -DRECEIVER_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"
cd build/test
ctest --output-on-failure -j "$jobs" --timeout 300
cd ../..
# Every fuzz target, briefly; run them longer by hand.
FUZZ_JOBS=${FUZZ_JOBS:-$jobs} scripts/run-fuzz.sh 5
