#!/usr/bin/env bash
# Builds the optimised programs and starts the firmware; arguments go to it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-packages.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release
exec build/release/programs/firmware "$@"
