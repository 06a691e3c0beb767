#!/usr/bin/env bash
# Floods the front panel of a running firmware, seed after seed, as the
# front-panel tests do with a few seeds: for each seed EVENTS random keys,
# knob steps (every legend of the panel, knobs turned 1 to 31 steps either
# way) and held keys with their release, written to the panel socket as fast
# as it takes them, then the same count of raw terminal keys. Meanwhile a
# remote watcher connects afresh every two seconds, asks *IDN? and drains
# the SCPI error queue: an answer that takes more than five seconds, or none,
# fails the soak. After each flood the firmware must still run, answer *IDN?
# as before and still take a key; the resident memory is printed beside its
# size before the first flood, with the slowest answer the watcher had and
# the errors it drained. The firmware is stopped in order at the end (with
# --fresh after each seed, each seed then running on a firmware of its own):
# the error store it prints must hold nothing but the fresh memory's 12481.
#
# Unless --no-netns is given, the soak runs in a network namespace of its
# own where it can have one: the keys may move the SCPI server (SETUP,
# REMOTE), and there the moved port meets no other program.
#
# With --for SECONDS no seed starts once that long has passed since the
# first, so that the soak's work fits the time it has on a slow or loaded
# host; the seeds left out are named at the end.
#
# usage: scripts/panel-soak.sh [--fresh] [--no-netns] [--for SECONDS] [FIRST_SEED] [SEEDS] [EVENTS] [FIRMWARE]
#   --fresh     a new firmware for each seed, so that a seed's outcome is its own
#   --for       start no seed after SECONDS (default: every seed runs)
#   FIRST_SEED  the first seed (default 1)
#   SEEDS       how many seeds (default 20)
#   EVENTS      keys and knob steps a flood (default 10000)
#   FIRMWARE    the program (default build/release/programs/firmware)
set -euo pipefail
# A command that fails ends the script: say which, so that the end is never
# silent.
trap 'echo "panel-soak.sh: line $LINENO: \"$BASH_COMMAND\" failed with status $?" >&2' ERR
self=$(readlink -f "$0")
given=("$@")
fresh=0
netns=1
time_limit=
while [[ ${1:-} == --* ]]; do
    case $1 in
        --fresh) fresh=1 ;;
        --no-netns) netns=0 ;;
        --for) time_limit=${2:?panel-soak.sh: --for needs SECONDS}; shift ;;
        *) echo "panel-soak.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
if [[ $netns == 1 && -z ${PANEL_SOAK_NETNS:-} ]] && command -v unshare >/dev/null && unshare -n true 2>/dev/null; then
    PANEL_SOAK_NETNS=1 exec unshare -n -- "$self" "${given[@]}"
fi
[[ -z ${PANEL_SOAK_NETNS:-} ]] || ip link set lo up
source "$(dirname "$self")/await-receiver.sh"
cd "$(dirname "$self")/.."
first=${1:-1}
seeds=${2:-20}
events=${3:-10000}
firmware=${4:-build/release/programs/firmware}
[[ -x $firmware ]] || { echo "no $firmware: build it first (cmake --build build/release)" >&2; exit 2; }
command -v socat >/dev/null || { echo "socat is missing: scripts/install-packages.sh" >&2; exit 2; }

work=$(mktemp -d)
pid=
watcher=
stop_watcher() {
    if [[ -n $watcher ]]; then
        kill "$watcher" 2>/dev/null || true
        wait "$watcher" 2>/dev/null || true
        watcher=
    fi
}
finish() {
    local status=$?
    if [[ $status != 0 && -f $work/firmware.log ]]; then
        echo "the end of the firmware's output:" >&2
        tail -30 "$work/firmware.log" >&2
    fi
    stop_watcher
    if [[ -n $pid ]]; then
        kill -INT "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap finish EXIT

# The helper that types on the panel and watches SCPI (see the end of this
# script), written out once.
helper=$work/soak-helper.py
sed -n '/^# ---- helper ----$/,$p' "$self" | tail -n +2 >"$helper"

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
# Lines from standard input to the panel, or with a seed that seed's flood
# (then ESC eight times); true once the panel has played them all.
type_lines() { python3 "$helper" type "$work/panel" "$events" "$@"; }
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

# The remote watcher's faults since it was last asked: they fail the seed.
watcher_faults() {
    local faults
    faults=$(cat "$work/watch.faults")
    : >"$work/watch.faults"
    [[ -z $faults ]] || { sed "s/^/seed $1: the remote watcher: /" <<<"$faults" >&2; return 1; }
}
drained_errors() {
    sort "$work/watch.errors" | uniq -c | sed 's/^ *//' | paste -sd ';' - | sed 's/;/; /g'
    : >"$work/watch.errors"
}

# Three ports the host has free now (SCPI, web files, display picture), so
# that the soak meets no other program on them; each firmware of the run
# takes the same.
read -r -a ports < <(python3 -c '
import socket
held = [socket.socket() for _ in range(3)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(*(s.getsockname()[1] for s in held))
')
start_firmware() {
    rm -f "$work/soak.nvram" "$work/soak.files"
    : >"$work/firmware.log"
    "$firmware" --clock fast --rack data/racks/display-panel.rack --nvram "$work/soak.nvram" --files "$work/soak.files" \
        --scpi-bind 127.0.0.1 --scpi-port "${ports[0]}" --web-port "${ports[1]}" --picture-port "${ports[2]}" \
        --panel "$work/panel" >"$work/firmware.log" 2>&1 &
    pid=$!
    await_receiver "$work/firmware.log" "$pid"
    await_scpi "$work/firmware.log" "$pid"
    ask "FREQ:MODE CW" >/dev/null
    identity=$(ask "*IDN?")
    rss_first=$(rss)
    : >"$work/watch.faults"
    : >"$work/watch.errors"
    echo 0 >"$work/watch.slowest"
    python3 "$helper" watch "$work" &
    watcher=$!
}

# The stop is asked for as Ctrl-C does; a firmware that has not ended a
# minute later is killed, and that is a failure. The error store, printed at
# the stop: the fresh memory's two 12481 are expected, anything else is a
# system error that a flood raised.
stop_firmware() {
    local status=0
    stop_watcher
    kill -INT "$pid"
    for _ in $(seq 600); do running || break; sleep 0.1; done
    ! running || { echo "the firmware did not stop within a minute of SIGINT" >&2; kill -KILL "$pid"; status=1; }
    wait "$pid" || { echo "the firmware's stop failed with status $?" >&2; status=1; }
    pid=
    if grep "^firmware: error " "$work/firmware.log" | grep -v " 12481 NONVOLAT " >&2; then
        echo "system errors in the error store" >&2
        status=1
    fi
    return "$status"
}

# One seed's flood and the checks after it; answers 1 when the seed failed,
# 2 when the firmware has ended.
run_seed() {
    local seed=$1 failed=0 errors now
    type_lines "$seed" || { echo "seed $seed: the panel did not take the flood" >&2; failed=1; }
    if ! running; then
        local status=0
        wait "$pid" || status=$?
        pid=
        echo "seed $seed: the firmware ended with status $status" >&2
        return 2
    fi
    # LOCAL among the keys may have locked the keyboard; LOCAL opens it.
    if [[ $(ask "SYST:KLOC?") == 1 ]]; then
        echo LOCAL | type_lines || { echo "seed $seed: the panel did not take LOCAL" >&2; failed=1; }
    fi
    errors=$(error_queue)
    now=$(ask "*IDN?")
    [[ $now == "$identity" ]] || { echo "seed $seed: *IDN? answers '$now', was '$identity'" >&2; failed=1; }
    ask "FREQ:MODE CW" >/dev/null
    printf '5\nESC\n' | type_lines || { echo "seed $seed: the panel takes no key" >&2; failed=1; }
    watcher_faults "$seed" || failed=1
    echo "seed $seed: RSS $(rss) kB (before the first flood $rss_first kB), SCPI port $(scpi_port)," \
        "slowest watched answer $(cat "$work/watch.slowest") s, error queue: ${errors:-empty}," \
        "drained by the watcher: $(drained_errors)"
    return "$failed"
}

failed=0
[[ $fresh == 1 ]] || start_firmware
started=$SECONDS
for seed in $(seq "$first" $((first + seeds - 1))); do
    if [[ -n $time_limit ]] && ((SECONDS - started >= time_limit)); then
        echo "the soak's $time_limit s were up after $((seed - first)) seeds: seeds $seed to $((first + seeds - 1)) left out"
        break
    fi
    [[ $fresh == 0 ]] || start_firmware
    outcome=0
    run_seed "$seed" || outcome=$?
    [[ $outcome == 0 ]] || failed=1
    [[ $outcome != 2 ]] || exit 1
    if [[ $fresh == 1 ]]; then
        stop_firmware || { echo "seed $seed: the stop failed" >&2; failed=1; }
    fi
done
if [[ $fresh == 0 ]]; then
    rss_last=$(rss)
    stop_firmware || failed=1
    echo "RSS at the start $rss_first kB, at the end $rss_last kB"
fi
exit "$failed"

# ---- helper ----
# type PANEL EVENTS [SEED]: lines from standard input to the panel, or the
#   seed's flood: EVENTS panel lines (keys, knob steps, held keys and their
#   release), then as many raw terminal keys closed by Ctrl-D, then ESC
#   eight times. The panel answers the last line ("unknown key
#   soak-played") once it has played every line before it. After a flood
#   the connection stays open a while, as a person stays at the panel: while
#   one is connected the firmware's time keeps to the wall clock, so that
#   what the flood left the receiver doing takes its real time before the
#   watcher's eyes.
# watch WORK: the remote watcher. Every two seconds a new connection to the
#   port the firmware last announced, *IDN?, then SYST:ERR? until "No
#   error". An answer slower than five seconds, or none, is a line in
#   WORK/watch.faults; the slowest answer stands in WORK/watch.slowest, the
#   errors drained in WORK/watch.errors. A refused connection is tried again
#   once the port may have moved: the keys move the server as a person may.
import os, random, re, socket, sys, time

LEGENDS = ["TONE", "SQU", "MGC", "AFC", "ATT", "BW", "DEMOD", "LEV", "STEPUP", "STEPDOWN", "STORE", "RCL", "LOCAL",
           "SK1", "SK2", "SK3", "SK4", "SK5", "SK6", "ESC", "ANT", "LOCK", "FREQ", "MEM", "ENTER", "."] + \
          [str(d) for d in range(10)]
HELD = ["STEPUP", "STEPDOWN", "ANT", "BW", "SK1", "5"]
RAW = [str(d) for d in range(10)] + [".", "\r", "\x1b\x1b", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~",
                                     "\x1b[17~", "\x1b[[A", "\x1b[[E", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"]
LIMIT, WAIT = 5.0, 20.0
# Longer than the limit and the watcher's period together: a look that
# starts while the panel is still connected waits out a stall before the
# connection goes.
LINGER = 8.0


def flood(seed, events):
    r = random.Random(seed)
    lines = []
    for _ in range(events):
        roll = r.randrange(100)
        if roll < 15:
            lines.append("knob %d %s%d" % (r.choice((1, 2)), r.choice("+-"), r.randint(1, 31)))
        elif roll < 17:
            lines.append("hold " + r.choice(HELD))
        elif roll < 19:
            lines.append("release")
        else:
            lines.append(r.choice(LEGENDS))
    lines += ["release", "raw"]
    raw = "".join(r.choice(RAW) for _ in range(events))
    return ("\n".join(lines) + "\n" + raw + "\x04\n" + "ESC\n" * 8).encode()


def type_lines(panel, events, seed=None):
    lines = flood(int(seed), events) if seed is not None else sys.stdin.buffer.read()
    mark = b"unknown key soak-played"
    s = socket.socket(socket.AF_UNIX)
    s.connect(panel)
    s.sendall(lines + b"soak-played\n")
    s.settimeout(1)
    heard, deadline = b"", time.time() + 120
    while mark not in heard and time.time() < deadline:
        try:
            got = s.recv(4096)
        except socket.timeout:
            continue
        if not got:
            break
        heard += got
    if seed is not None:
        time.sleep(LINGER)
    return mark in heard


class Watcher:
    def __init__(self, work):
        self.work = work
        self.slowest = 0.0

    def port(self):
        with open(os.path.join(self.work, "firmware.log"), errors="replace") as log:
            lines = re.findall(r"SCPI at 127\.0\.0\.1:(\d+)|SCPI server (cannot listen)", log.read())
        return int(lines[-1][0]) if lines and lines[-1][0] else None

    def note(self, name, line):
        with open(os.path.join(self.work, name), "a") as out:
            out.write(line + "\n")

    def timed(self, what, action):
        started = time.time()
        result = action()
        took = time.time() - started
        if took > self.slowest:
            self.slowest = took
            slowest = os.path.join(self.work, "watch.slowest")
            with open(slowest + ".new", "w") as out:
                out.write("%.2f\n" % took)
            os.replace(slowest + ".new", slowest)
        if took > LIMIT:
            self.note("watch.faults", "%s answered after %.1f s (more than %.0f s)" % (what, took, LIMIT))
        return result

    @staticmethod
    def answer(s, query):
        s.sendall(query)
        heard = b""
        while not heard.endswith(b"\n"):
            got = s.recv(4096)
            if not got:
                raise ConnectionError("the connection closed")
            heard += got
        return heard.decode("latin-1").strip()

    def look(self, port):
        with self.timed("the connection", lambda: socket.create_connection(("127.0.0.1", port), timeout=WAIT)) as s:
            s.settimeout(WAIT)
            self.timed("*IDN?", lambda: self.answer(s, b"*IDN?\n"))
            for _ in range(32):
                entry = self.timed("SYST:ERR?", lambda: self.answer(s, b"SYST:ERR?\n"))
                if entry.startswith("0,"):
                    break
                self.note("watch.errors", entry)

    def run(self):
        while True:
            port = self.port()
            if port is not None:
                try:
                    self.look(port)
                except ConnectionRefusedError:
                    time.sleep(1)
                    if self.port() == port:
                        self.note("watch.faults", "port %d refused a connection" % port)
                except OSError as failure:
                    self.note("watch.faults", "no answer on port %d within %.0f s: %r" % (port, WAIT, failure))
            time.sleep(2)


if sys.argv[1] == "type":
    sys.exit(0 if type_lines(sys.argv[2], int(sys.argv[3]), *sys.argv[4:]) else 1)
Watcher(sys.argv[2]).run()
