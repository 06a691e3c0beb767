#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (the SCPI lexer and
# parser, the front panel's terminal protocol) and runs each for the given
# number of seconds (default 5). New inputs are kept in build/fuzz/corpus
# and build/fuzz/panel_corpus; a crash leaves its input in the working
# directory and fails the script. Run longer by hand, e.g.
#   scripts/run-fuzz.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
scripts/install-packages.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DRECEIVER_FUZZ=ON >/dev/null
cmake --build build/fuzz --target scpi_parser_fuzz panel_protocol_fuzz -j "${FUZZ_JOBS:-$(nproc)}"
mkdir -p build/fuzz/corpus build/fuzz/panel_corpus
build/fuzz/fuzz/scpi_parser_fuzz -max_total_time="$seconds" -print_final_stats=1 \
  -dict=fuzz/scpi.dict build/fuzz/corpus fuzz/corpus
build/fuzz/fuzz/panel_protocol_fuzz -max_total_time="$seconds" -print_final_stats=1 \
  -dict=fuzz/panel.dict build/fuzz/panel_corpus fuzz/panel_corpus
