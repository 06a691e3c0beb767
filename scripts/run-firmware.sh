#!/usr/bin/env bash
# Builds the optimised programs and starts the firmware; arguments go to it.
# Without --panel the front panel takes keys on the socket build/release/panel
# (socat - UNIX-CONNECT:build/release/panel, then help). JOBS=N builds N
# files at a time (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")/.."
say() { echo "run-firmware: $*" >&2; }
took() { local s=$((SECONDS - $1)); echo "$((s / 60)) min $((s % 60)) s"; }

scripts/install-packages.sh run
if [[ ! -f build/release/build.ninja ]]; then
  say "configuring an optimised build in build/release"
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
started=$SECONDS
say "building the firmware, the flash loader and the tools in build/release (the first time takes minutes)"
cmake --build build/release -j "${JOBS:-$(nproc)}"
say "built in $(took "$started")"

panel=()
[[ " $* " == *" --panel "* ]] || panel=(--panel build/release/panel)
say "starting the firmware; Ctrl-C stops it in order"
exec build/release/programs/firmware "${panel[@]}" "$@"
