#!/usr/bin/env bash
# Floods the front panel of a running firmware, seed after seed, as the
# front-panel tests do with a few seeds: for each seed EVENTS random keys
# and knob steps (every legend of the panel, knobs turned 1 to 31 steps
# either way) written to the panel socket as fast as it takes them, then
# the same count of raw terminal keys. After each flood the firmware must
# still run, answer *IDN? as before and still take a key; the resident
# memory is printed beside its size before the first flood, and the SCPI
# error queue for the record. At the end the firmware is
# stopped in order: the error store it prints must hold nothing but the
# fresh memory's 12481, and the resident memory at the start and at the
# end is printed.
#
# usage: scripts/panel-soak.sh [FIRST_SEED] [SEEDS] [EVENTS] [FIRMWARE]
#   FIRST_SEED  the first seed (default 1)
#   SEEDS       how many seeds (default 20)
#   EVENTS      keys and knob steps a flood (default 10000)
#   FIRMWARE    the program (default build/release/programs/firmware)
set -euo pipefail
# A command that fails ends the script: say which, so that the end is never
# silent.
trap 'echo "panel-soak.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
source "$(dirname "$0")/await-receiver.sh"
cd "$(dirname "$0")/.."
first=${1:-1}
seeds=${2:-20}
events=${3:-10000}
firmware=${4:-build/release/programs/firmware}
[[ -x $firmware ]] || { echo "no $firmware: build it first (cmake --build build/release)" >&2; exit 2; }
command -v socat >/dev/null || { echo "socat is missing: scripts/install-packages.sh" >&2; exit 2; }

work=$(mktemp -d)
pid=
stop() {
    local status=$?
    if [[ $status != 0 && -f $work/firmware.log ]]; then
        echo "the end of the firmware's output:" >&2
        tail -30 "$work/firmware.log" >&2
    fi
    if [[ -n $pid ]]; then
        kill -INT "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop EXIT

# Three ports the host has free now (SCPI, web files, display picture), so
# that the soak meets no other program on them.
read -r port web_port picture_port < <(python3 -c '
import socket
held = [socket.socket() for _ in range(3)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))
')
"$firmware" --clock fast --rack data/racks/display-panel.rack --nvram "$work/soak.nvram" --files "$work/soak.files" \
    --scpi-bind 127.0.0.1 --scpi-port "$port" --web-port "$web_port" --picture-port "$picture_port" \
    --panel "$work/panel" >"$work/firmware.log" 2>&1 &
pid=$!
await_receiver "$work/firmware.log" "$pid"
await_scpi "$work/firmware.log" "$pid"

# The SCPI port as the firmware last announced it, or its complaint that it
# cannot listen there: the keys may have moved it (SETUP, REMOTE), as a
# person may, also onto a port another program holds.
scpi_line() { grep "SCPI at 127\.0\.0\.1:\|SCPI cannot listen on 127\.0\.0\.1:" "$work/firmware.log" | tail -1; }
scpi_port() { scpi_line | grep -o "127\.0\.0\.1:[0-9]*" | grep -o "[0-9]*$"; }
# SCPI messages on a connection of their own; the answers without CR.
scpi() {
    local answers
    answers=$(socat -t 10 - "TCP:127.0.0.1:$(scpi_port)") || {
        echo "SCPI on port $(scpi_port) did not answer; the firmware's last word on it: $(scpi_line)" >&2
        return 1
    }
    printf '%s\n' "${answers//$'\r'/}"
}
# One SCPI query; its answer.
ask() {
    local answer
    answer=$(printf '%s\n' "$1" | scpi) || return 1
    printf '%s\n' "${answer//$'\r'/}"
}
# Lines from standard input to the panel; the panel answers the last one
# ("unknown key soak-played") once it has played every line before it.
type_lines() {
    python3 -c '
import socket, sys, time
mark = b"soak-played"
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
s.sendall(sys.stdin.buffer.read() + mark + b"\n")
s.settimeout(1)
heard, deadline = b"", time.time() + 120
while b"unknown key " + mark not in heard and time.time() < deadline:
    try:
        got = s.recv(4096)
    except socket.timeout:
        continue
    if not got:
        break
    heard += got
sys.exit(0 if b"unknown key " + mark in heard else 1)
' "$work/panel"
}
# The SCPI error queue, its entries up to "No error" joined by "; ".
error_queue() {
    local entries
    entries=$(printf 'SYST:ERR?\n%.0s' $(seq 32) | scpi) || return 1
    grep -v '^0,' <<<"$entries" | paste -sd ';' - | sed 's/;/; /g' || true
}
# Whether the firmware still runs (a child that ended stays a zombie until
# it is waited for).
running() { local state; state=$(ps -o stat= -p "$pid") && [[ $state != Z* ]]; }
rss() { awk '/^VmRSS/ { print $2 }' "/proc/$pid/status"; }

# The flood of a seed: panel lines, then raw keys closed by Ctrl-D.
flood() {
    python3 - "$1" "$events" <<'EOF'
import random, sys
seed, events = int(sys.argv[1]), int(sys.argv[2])
legends = ["TONE", "SQU", "MGC", "AFC", "ATT", "BW", "DEMOD", "LEV", "STEPUP", "STEPDOWN", "STORE", "RCL",
           "LOCAL", "SK1", "SK2", "SK3", "SK4", "SK5", "SK6", "ESC", "ANT", "LOCK", "FREQ", "MEM", "ENTER", "."]
legends += [str(d) for d in range(10)]
raw = [str(d) for d in range(10)] + [".", "\r", "\x1b\x1b", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~",
       "\x1b[17~", "\x1b[[A", "\x1b[[E", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"]
r = random.Random(seed)
out = []
for _ in range(events):
    if r.randrange(100) < 15:
        out.append("knob %d %s%d" % (r.choice((1, 2)), r.choice("+-"), r.randint(1, 31)))
    else:
        out.append(r.choice(legends))
out.append("raw")
sys.stdout.write("\n".join(out) + "\n" + "".join(r.choice(raw) for _ in range(events)) + "\x04\n")
EOF
}

ask "FREQ:MODE CW" >/dev/null
identity=$(ask "*IDN?")
rss_first=$(rss)
failed=0
for seed in $(seq "$first" $((first + seeds - 1))); do
    flood "$seed" | type_lines || { echo "seed $seed: the panel did not take the flood" >&2; failed=1; }
    printf 'ESC\n%.0s' 1 2 3 4 5 6 7 8 | type_lines || true
    if ! running; then
        status=0
        wait "$pid" || status=$?
        pid=
        echo "seed $seed: the firmware ended with status $status" >&2
        exit 1
    fi
    # LOCAL among the keys may have locked the keyboard; LOCAL opens it.
    if [[ $(ask "SYST:KLOC?") == 1 ]]; then
        echo LOCAL | type_lines || { echo "seed $seed: the panel did not take LOCAL" >&2; failed=1; }
    fi
    errors=$(error_queue)
    now=$(ask "*IDN?")
    [[ $now == "$identity" ]] || { echo "seed $seed: *IDN? answers '$now', was '$identity'" >&2; failed=1; }
    ask "FREQ:MODE CW" >/dev/null
    echo 5 | type_lines && echo ESC | type_lines || { echo "seed $seed: the panel takes no key" >&2; failed=1; }
    echo "seed $seed: RSS $(rss) kB (before the first flood $rss_first kB), SCPI port $(scpi_port), error queue: ${errors:-empty}"
done
rss_last=$(rss)
# The stop is asked for as Ctrl-C does; a firmware that has not ended a
# minute later is killed, and that is a failure.
kill -INT "$pid"
for _ in $(seq 600); do running || break; sleep 0.1; done
! running || { echo "the firmware did not stop within a minute of SIGINT" >&2; kill -KILL "$pid"; failed=1; }
wait "$pid" || { echo "the firmware's stop failed with status $?" >&2; failed=1; }
pid=
# The error store, printed at the stop: the fresh memory's two 12481 are
# expected, anything else is a system error that a flood raised.
if grep "^firmware: error " "$work/firmware.log" | grep -v " 12481 NONVOLAT " >&2; then
    echo "system errors in the error store" >&2
    failed=1
fi
echo "RSS at the start $rss_first kB, at the end $rss_last kB"
exit "$failed"
