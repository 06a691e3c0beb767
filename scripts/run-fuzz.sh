#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each for the
# given number of seconds (default 5): the SCPI lexer and parser, the serial
# line's input path, the web servers' request head reader, the file volumes
# on images from anywhere, the front panel's terminal protocol and the
# serial router's configuration line, and the PPP link's unframing, its
# control-packet parsers and the check of the datagrams it carries. New
# inputs are kept in build/fuzz/corpus-<target>; a crash leaves its input
# in the working directory and fails the script. Run longer by hand, e.g.
#   scripts/run-fuzz.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
scripts/install-packages.sh test
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DRECEIVER_FUZZ=ON >/dev/null
cmake --build build/fuzz --target scpi_parser_fuzz serial_input_fuzz http_head_fuzz volume_image_fuzz \
  panel_protocol_fuzz router_line_fuzz ppp_frames_fuzz -j "${FUZZ_JOBS:-$(nproc)}"
run() {
  local target=$1 seeds=$2
  shift 2
  mkdir -p "build/fuzz/corpus-$target"
  "build/fuzz/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 "$@" \
    "build/fuzz/corpus-$target" "$seeds"
}
run scpi_parser_fuzz fuzz/corpus -dict=fuzz/scpi.dict
run serial_input_fuzz fuzz/corpus -dict=fuzz/scpi.dict
run http_head_fuzz fuzz/corpus-http
run volume_image_fuzz fuzz/corpus-volume
run panel_protocol_fuzz fuzz/panel_corpus -dict=fuzz/panel.dict
run router_line_fuzz fuzz/corpus-router
run ppp_frames_fuzz fuzz/corpus-ppp
