#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer and UndefinedBehaviorSanitizer)
# and runs every test, then builds and runs the benchmarks once as a smoke test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
jobs=$(nproc)
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DRECEIVER_SANITIZE=ON -DRECEIVER_TESTS=ON -DRECEIVER_BENCHMARKS=ON >/dev/null
cmake --build build/test -j "$jobs"
cd build/test
ctest --output-on-failure -j "$jobs" --timeout 300
cd ../..
# The SCPI lexer and parser's fuzz target, briefly; run it longer by hand.
scripts/run-fuzz.sh 5
