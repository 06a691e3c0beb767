#!/usr/bin/env bash
# Measures what the idle firmware costs the host in real time: it starts
# the firmware (real-time clock, its own non-volatile and file-volume files
# in a temporary folder, and a loopback SCPI port), waits until the receiver
# runs, and then, over SECONDS of wall time, reads the CPU time it used, as a
# share of one core: user + system time from /proc/PID/stat, which the
# kernel samples on its own tick (a program that wakes on a 10 ms grid tends
# to be charged whole ticks), and the scheduler's own run time summed over
# every thread (/proc/PID/task/*/schedstat, to the nanosecond); and the
# context switches of all its threads (voluntary and not). A shorter window
# after it counts the idle path's waits on descriptors (epoll and poll
# calls, with or without a time-out) with strace, where strace is installed
# and may attach. Busy threads are listed by their switches.
#
# Beside it, over the same window, runs the reference: a bare program that
# wakes every 10 ms (tools/tick_reference), and prints the firmware's run
# time as a multiple of the reference's, so that the load of the host
# weighs on both alike.
#
# usage: scripts/measure-idle.sh [SECONDS] [FIRMWARE] [REFERENCE] [panel]
#   SECONDS    the measuring window (default 30)
#   FIRMWARE   the program (default build/release/programs/firmware)
#   REFERENCE  the bare waker (default build/release/tools/tick_reference)
#   panel      measure with the front panel attached: the firmware runs the
#              display-panel rack (the front panel with its display in place
#              of the LED board), makes its panel socket, and socat holds a
#              connection to it open, idle
set -euo pipefail
source "$(dirname "$0")/await-receiver.sh"
cd "$(dirname "$0")/.."
seconds=${1:-30}
firmware=${2:-build/release/programs/firmware}
reference=${3:-build/release/tools/tick_reference}
attach_panel=${4:-}
for program in "$firmware" "$reference"; do
    [[ -x $program ]] || { echo "no $program: build it first (cmake --build build/release)" >&2; exit 2; }
done

work=$(mktemp -d)
pid=
reference_pid=
panel_pid=
stop() {
    if [[ -n $panel_pid ]]; then
        kill "$panel_pid" 2>/dev/null || true
        wait "$panel_pid" 2>/dev/null || true
    fi
    if [[ -n $pid ]]; then
        kill -INT "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    if [[ -n $reference_pid ]]; then
        kill "$reference_pid" 2>/dev/null || true
        wait "$reference_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop EXIT

port=$((20000 + RANDOM % 20000))
panel=()
if [[ $attach_panel == panel ]]; then
    command -v socat >/dev/null || { echo "socat is needed to attach the panel" >&2; exit 2; }
    panel=(--rack data/racks/display-panel.rack --panel "$work/panel")
fi
"$firmware" --clock real --nvram "$work/idle.nvram" --files "$work/idle.files" --scpi-bind 127.0.0.1 --scpi-port "$port" \
    "${panel[@]}" >"$work/firmware.log" 2>&1 &
pid=$!
await_receiver "$work/firmware.log" "$pid"
if [[ ${#panel[@]} -gt 0 ]]; then
    socat -u "UNIX-CONNECT:$work/panel" /dev/null &
    panel_pid=$!
fi
"$reference" &
reference_pid=$!
sleep 2

# CPU ticks (user + system) of the whole process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# One line a thread: switches (voluntary + involuntary), thread id, name,
# run time in nanoseconds.
thread_switches() {
    local task
    for task in /proc/"$pid"/task/*; do
        awk -v tid="${task##*/}" -v name="$(cat "$task/comm")" -v ran="$(cut -d' ' -f1 "$task/schedstat")" \
            '/ctxt_switches/ { s += $2 } END { print s, tid, name, ran }' "$task/status" 2>/dev/null || true
    done
}

# The reference's run time in nanoseconds.
reference_ran() { cut -d' ' -f1 "/proc/$reference_pid/schedstat"; }

ticks_per_second=$(getconf CLK_TCK)
thread_switches >"$work/before"
reference_before=$(reference_ran)
cpu_before=$(cpu_ticks)
start_ns=$(date +%s%N)
sleep "$seconds"
end_ns=$(date +%s%N)
cpu_after=$(cpu_ticks)
reference_after=$(reference_ran)
thread_switches >"$work/after"

awk -v cpu=$((cpu_after - cpu_before)) -v hz="$ticks_per_second" -v ns=$((end_ns - start_ns)) \
    -v reference=$((reference_after - reference_before)) '
    FNR == NR { before[$2] = $1; ranBefore[$2] = $4; next }
    {
        delta = $1 - before[$2]; total += delta; name[$2] = $3; switches[$2] = delta
        ran += $4 - ranBefore[$2]
    }
    END {
        wall = ns / 1e9
        printf "window               %.1f s\n", wall
        printf "CPU (utime+stime)    %.2f %% of one core\n", 100 * cpu / hz / wall
        printf "CPU (run time)       %.2f %% of one core\n", 100 * ran / ns
        printf "reference (10 ms)    %.2f %% of one core\n", 100 * reference / ns
        if (reference > 0) printf "firmware/reference   %.2f\n", ran / reference
        printf "context switches     %.0f per second\n", total / wall
        for (tid in switches) if (switches[tid] / wall >= 1)
            printf "  thread %-8s %-15s %6.0f per second\n", tid, name[tid], switches[tid] / wall
    }' "$work/before" "$work/after"

if command -v strace >/dev/null; then
    poll_seconds=10
    timeout -s INT "$poll_seconds" strace -f -qq -c -e trace=ppoll,poll,epoll_wait,epoll_pwait,epoll_pwait2 \
        -p "$pid" -o "$work/strace" 2>/dev/null || true
    calls=$(awk '$NF ~ /^(p?poll|epoll_p?wait2?)$/ { s += $4 } END { print s + 0 }' "$work/strace" 2>/dev/null || echo 0)
    awk -v calls="$calls" -v s="$poll_seconds" 'BEGIN { printf "descriptor waits     %.0f per second (under strace)\n", calls / s }'
fi
