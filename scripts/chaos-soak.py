#!/usr/bin/env python3
"""Everything at once against a running firmware, seed after seed.

For each seed a firmware starts on the rack with a display panel and, for
DURATION seconds, takes at the same time: random front-panel keys, knob
steps, held keys and raw terminal keys on its panel socket (a connection
taken over now and then); SCPI clients on the LAN port sending random
messages made from the command tree's own tables (valid commands with
arguments in and out of range, keywords, MINimum and MAXimum, queries,
*RST, INIT and ABORt, mode changes, DISP:MENU, UDP trace subscriptions to
a socket this script reads), clients that disconnect in the middle of a
command, reset the connection or pipeline messages and leave; a tester
that asks for a built-in test (TEST?, *TST?) now and then and waits for
its answer; GETs (and the odd partial request) to the web file server and
the display-picture server. A watch connects afresh every two seconds,
asks *IDN? and drains the session's error queue: an answer later than
ANSWER_SECONDS fails the seed and none within LOCK_SECONDS is a lock,
unless commands that hold every session while they run explain the whole
wait, one after the other, the first sent before the wait began: a
built-in test (the receiver runs it within the call) from its sending to
its answer, and a CW measurement (INIT, *TRG) for as long as its measure
time lets it run, waited out for up to MEASUREMENT_SECONDS. While the
watch waits for an answer, the firmware is asked (SIGUSR1) every second
(less often after LOCK_SECONDS) to print its processes, what each waits
for and since when, into its log, after a line with this script's time;
those lists show whether the receiver object measures and when the
measurement's time-out falls due (the keys may set any measure time, the
clients set it back in the commands that wait behind it, and
measurements that several clients started at once run one after the
other). When a measurement still holds every
session after the chaos, the checks that need SCPI are left out.

Afterwards the firmware must still run, answer *IDN? as before, drain its
SCPI error queue, and a key on the panel must still change the display;
then it is stopped with SIGINT, which must end it with status 0 within
STOP_SECONDS, and its error store (printed at the stop) must hold nothing
but the fresh memory's 12481. The resident memory before and after is
printed. A firmware found silent, or whose panel takes no key, has its
processes (SIGUSR1) and its framework's state (scripts/framework-state.gdb:
memory blocks, associations, queues, who holds the keys, the menus' orders,
the choice list's time-out) printed into its log at once; one whose seed
failed otherwise, before the stop. The state is read from debug
information: the firmware is the RelWithDebInfo build (the Release code
with it) unless --firmware names another. RAM_BLOCKS_TAKEN=N in the
environment reaches the firmware, which then runs with N of its message
blocks taken. What each peer sent and when, with the answers it
waited for, is kept in the seed's folder (kept when the seed fails, or
with --keep) for reducing a fault.

Unless --no-netns is given, the script runs in a network namespace of its
own (it needs root or user namespaces): the keys and commands may move the
SCPI server to any port, and there the moved port meets no other program.
Outside one, no command that moves the port is sent, and a port moved by
the keys outside the first five ports is not followed.

usage: scripts/chaos-soak.py [--first-seed N] [--seeds N] [--duration S] [--firmware PATH] ...
"""

import argparse
import contextlib
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
# The Release code with debug information, which the state dump of a failed seed reads.
BUILD = "cmake -S . -B build/relwithdebinfo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && " \
        "cmake --build build/relwithdebinfo --target firmware"
LOCK_SECONDS = 20.0
# The longest CW measurement the soak waits out: the panel may set any measure time.
MEASUREMENT_SECONDS = 120.0
ANSWER_SECONDS = 5.0
STOP_SECONDS = 5.0

# ---------------------------------------------------------------------------
# The command tree, read from the tables the firmware is built from.


def read_tables():
    """The leaves of the main command set: (path, flags, parameter type)."""
    text = open(os.path.join(ROOT, "data/scpi/scpi_header_tables.cpp")).read()
    node = re.compile(r'\{"([^"]*)",\s*(-?\d+),\s*(\d+),\s*0,\s*0x([0-9A-Fa-f]+),\s*(\w+),\s*(-?\d+)\},\s*//\s*(\S+)')
    table, leaves = None, []
    for line in text.splitlines():
        start = re.match(r"constexpr ScpiNode kTable(\d+)\[\]", line)
        if start:
            table = int(start.group(1))
            continue
        found = node.search(line)
        if not found or table is None or table >= 105:
            continue
        keyword, _, _, flags, ptype, _, path = found.groups()
        flags = int(flags, 16)
        ptype = -1 if ptype == "kNoType" else int(ptype)
        if flags & 0xF0:
            leaves.append((path, flags, ptype))
    return leaves


def read_parameter_types():
    text = open(os.path.join(ROOT, "data/scpi/scpi_parameter_types.cpp")).read()
    types = {}
    row = re.compile(r"\{0x([0-9A-F]+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+),\s*(\w+)\},\s*//\s*(\d+)")
    for found in row.finditer(text):
        mask, _, count, units, enum, following, index = found.groups()
        types[int(index)] = (int(mask, 16), int(count), int(units), int(enum),
                             -1 if following == "kNone" else int(following))
    return types


def read_enumerations():
    text = open(os.path.join(ROOT, "data/scpi/scpi_enumerations.cpp")).read()
    enums = {}
    for found in re.finditer(r"kEnum(\d+)\[\] = \{(.*?)\};", text, re.S):
        enums[int(found.group(1))] = [name for name in re.findall(r'\{"([^"]+)"', found.group(2))]
    return enums


def short_form(keyword):
    return "".join(c for c in keyword if c.isupper() or c.isdigit() or c == "*")


# Paths whose settings a generic generator must not make up: the UDP trace
# destinations get addresses from this script only (the receiver would send
# to whatever address it is given), and the LAN port moves the server.
UDP_PATHS = ("TRACe:UDP",)
PORT_PATHS = ("SYSTem:COMMunicate:LAN:PORT",)
# The built-in tests: the tester asks for them, with its own timing.
TEST_PATHS = ("TEST", "*TST")
# Names that keyword parameters of enumeration 9 (handed on as names) take.
NAMES = ["MTRACE", "ITRACE", "IFPAN", "SSTART", "SSTOP", "ALL", "DC", "V1", "Z1", "SU", "S1", "P1", "MEM1",
         "MEM5", "MEM9999", "RX", "LONG", "SHORT", "REP", "QUI", "ALW", "NEV", "SQU", "VOLT:AC", "FREQ:OFFS",
         "BOGUS", "DEF", "ON", "OFF", "IFPAN", "LEVEL", "MVALUE"]
STRINGS = ["'A'", "'TEST LABEL'", "'10.0.0.7'", "'10.0.0'", "'255.255.255.0'", "'0.0.0.0'", "''",
           "'VOLT:AC'", "'FREQ:OFFS'", "'a.bin'", "'index.html'", "'x/../y'", "'" + "L" * 70 + "'",
           "'ovs.jar'", "'ant01.bin'", "\"PATH1\""]
EXPRESSIONS = ["(@1)", "(@2)", "(@1,3)", "(@1:4)", "(@0)", "(@99)", "(@)", "(1)"]
UNIT_SUFFIXES = {1: ["", " S", " MS", " US"], 2: ["", " HZ", " KHZ", " MHZ", " GHZ"],
                 3: ["", " DBM", " DBUV"], 4: ["", " DB"], 5: ["", " PCT"], 6: ["", " DBUV"]}
NUMBERS = {
    0: [0, 1, 2, 3, 5, 7, 10, 13, 50, 99, 100, 127, 255, 256, 1000, 65535, 70000, -1, -100, 2.5, 1e10],
    1: [0, 0.0005, 0.001, 0.01, 0.1, 0.25, 0.5, 1, 2, -1, 1e6],
    2: [0, 9e3, 1e5, 98.5e6, 1e8, 145.5e6, 1e9, 2e9, 3e9, 5e9, -1, 1e12, 10.7e6],
    3: [-200, -30, 0, 10, 30, 60, 100, 130, 200], 4: [-50, 0, 3, 10, 30, 100], 5: [0, 1, 50, 100, 101, -1],
    6: [-20, 0, 10, 40, 75, 110, 200],
}
# Number values read in the unit's default, so that a suffix needs scaling.
SCALE = {" MS": 1e3, " US": 1e6, " KHZ": 1e-3, " MHZ": 1e-6, " GHZ": 1e-9}


class Commands:
    """Random program messages from the command tree."""

    def __init__(self, rng, udp_port, may_move_port):
        self.rng = rng
        self.udp_port = udp_port
        self.types = read_parameter_types()
        self.enums = read_enumerations()
        self.leaves = [leaf for leaf in read_tables()
                       if not leaf[0].startswith(UDP_PATHS) and leaf[0] not in TEST_PATHS and
                       (may_move_port or not leaf[0].startswith(PORT_PATHS))]
        self.may_move_port = may_move_port

    def header(self, path):
        words = []
        for keyword in path.split(":"):
            optional = keyword.startswith("[")
            keyword = keyword.strip("[]")
            if optional and self.rng.random() < 0.6:
                continue
            word = keyword if self.rng.random() < 0.3 else short_form(keyword)
            words.append(word.upper() if self.rng.random() < 0.7 else word.lower())
        return ":".join(words)

    def number(self, units):
        value = self.rng.choice(NUMBERS.get(units, NUMBERS[0]))
        if self.rng.random() < 0.2:
            value = self.rng.uniform(-10, 10) * 10 ** self.rng.randint(0, 9)
        suffix = self.rng.choice(UNIT_SUFFIXES.get(units, [""]))
        value *= SCALE.get(suffix, 1)
        text = ("%d" % value) if float(value).is_integer() and abs(value) < 1e15 else ("%g" % value)
        return text + suffix

    def argument(self, index):
        mask, _, units, enum, _ = self.types[index]
        kinds = []
        if mask & 0x2:
            kinds.append("keyword")
        if mask & 0xF00:
            kinds += ["number"] * 3
        if mask & 0x20000:
            kinds.append("string")
        if mask & 0x40000:
            kinds.append("expression")
        if mask & 0x2000:
            kinds.append("block")
        if mask & 0xC000:
            kinds.append("based")
        kind = self.rng.choice(kinds) if kinds else "number"
        if kind == "keyword":
            words = self.enums.get(enum) or NAMES
            if mask & 0xF00:
                words = words + ["MIN", "MAX", "UP", "DOWN", "DEF", "INF"]
            word = self.rng.choice(words)
            return word if self.rng.random() < 0.3 else short_form(word) or word
        if kind == "string":
            return self.rng.choice(STRINGS)
        if kind == "expression":
            return self.rng.choice(EXPRESSIONS)
        if kind == "block":
            data = "".join(self.rng.choice("abcdef0123") for _ in range(self.rng.randint(0, 20)))
            length = len(data) + self.rng.choice([0, 0, 0, 1, -1])
            return "#%d%d%s" % (len(str(max(length, 0))), max(length, 0), data)
        if kind == "based":
            return self.rng.choice(["#H1F", "#B101", "#Q17", "#HFFFFFFFF"])
        return self.number(units)

    def arguments(self, index):
        out, seen = [], set()
        while index != -1 and index in self.types and len(out) < 12:
            _, count, _, _, following = self.types[index]
            out.append(self.argument(index))
            if index in seen or following == index:
                if self.rng.random() < 0.5:
                    break
            seen.add(index)
            index = following if following != -1 else (index if count > 1 and self.rng.random() < 0.3 else -1)
        return ",".join(out)

    def udp(self):
        """A UDP trace subscription, always to this script's own socket (or a port out of range)."""
        port = self.rng.choice([self.udp_port] * 6 + [self.udp_port + 1, 70000, -1])
        address = self.rng.choice(['"127.0.0.1"'] * 8 + ['"127.0.0"', '"999.1.1.1"', "'localhost'"])
        tags = ",".join(self.rng.sample(["FSC", "MSC", "DSC", "AUD", "IFP", "FAST", "LIST", "CW", "BOGUS"],
                                        self.rng.randint(1, 3)))
        flags = ",".join(self.rng.sample(['"VOLT:AC"', '"FREQ:RX"', '"FREQ:OFFS"', '"CHAN"', '"SWAP"', '"SQU"',
                                          '"OPT"', '"FSTR"', '"BOGUS"'], self.rng.randint(1, 3)))
        return self.rng.choice([
            "TRAC:UDP:TAG %s,%s,%s" % (address, port, tags),
            "TRAC:UDP:TAG:OFF %s,%s,%s" % (address, port, tags),
            "TRAC:UDP:FLAG %s,%s,%s" % (address, port, flags),
            "TRAC:UDP:FLAG:OFF %s,%s,%s" % (address, port, flags),
            "TRAC:UDP:DEF:TAG %s,%s,%s" % (address, port, tags),
            "TRAC:UDP:DEF:FLAG %s,%s,%s" % (address, port, flags),
            "TRAC:UDP:DEL %s,%s" % (address, port),
            "TRAC:UDP:DEL ALL", "TRAC:UDP:DEF:DEL", "TRAC:UDP?", "TRAC:UDP? %d" % self.rng.randint(-1, 4),
        ])

    # What a busy remote program does most: modes, scans, measurements.
    FAVOURITES = [
        "*RST", "INIT", "ABOR", "INIT:CONM", "*OPC?", "*IDN?", "SYST:ERR?", "*CLS",
        "FREQ:MODE CW", "FREQ:MODE SWE", "FREQ:MODE MSC", "FREQ:MODE DSC", "FREQ:MODE FASTLEVCW",
        "FREQ:MODE LIST", "FREQ:MODE?", "DISP:MENU DEFAULT", "DISP:MENU IFPAN", "DISP:MENU LEVEL",
        "DISP:MENU TONE", "DISP:MENU FREQ", "DISP:MENU BANDW", "DISP:MENU MVALUE", "DISP:MENU?",
        "DISP:ENAB ON", "DISP:ENAB OFF", "SYST:KLOC ON", "SYST:KLOC OFF", "MEAS:MODE CONT", "MEAS:MODE PER",
        "MEAS:TIME 0.01", "MEAS:TIME DEF", "SENS:DATA?", "FUNC 'VOLT:AC'", "FUNC:OFF 'FREQ:OFFS'", "TRAC:FEED:CONT MTRACE,ALW",
        "TRAC:FEED:CONT ITRACE,SQU", "TRAC:FEED:CONT MTRACE,NEV", "TRAC? MTRACE", "TRAC:DATA? ITRACE",
        "TRAC? IFPAN", "FREQ 100 MHz", "FREQ 145.5 MHz", "FREQ?", "FREQ:STAR 99.6 MHz;STOP 100.4 MHz",
        "SWE:STEP 200 kHz", "SWE:DWEL INF", "SWE:DWEL 0.1", "OUTP:SQU ON;SQU:THR 40", "OUTP:SQU OFF",
        "MEM:CONT MEM1,100000000,70,FM,120000,(@2),0,0,1,0,1", "MEM:CONT MEM2,145500000,20,FM,15000,(@2),0,0,1,0,1",
        "MEM:COPY RX,MEM5", "MEM:COPY MEM5,RX", "MEM:EXCH RX,MEM2", "MEM:CLE MEM1", "MEM:CONT? MEM1",
        "MSC:DWEL INF", "MSC:CHAN?", "FREQ:DSC:STAR 99.05 MHz;STOP 100.95 MHz;SPE MTIM", "DSC:COUN 1",
        "CALC:DSC:MARK:MAX", "CALC:IFP:MARK:MAX", "DEM USB", "DEM FM", "DEM CW;:BAND 15000", "BAND 120 kHz",
        "LIST:FREQ 100 MHz,145.5 MHz", "TRIG:SOUR TIM", "TRIG:TIM 0.1", "*TRG", "MMEM:DATA 'a.bin',#14abcd",
        "MMEM:DATA? 'a.bin'", "MMEM:DEL 'a.bin'", "MMEM:CAT?", "DIAG:MON? ALL", "DIAG:MOD:STAT? ALL",
        "STAT:EXT:ENAB 65535", "*SRE 32;*ESE 1;*OPC", "&POL", "FORM:BORD SWAP", "FORM PACK", "FORM ASC",
        "ROUT:PATH:CAT?", "SYST:COMM:LAN:ADDR '10.0.0.7'", "SYST:COMM:SER:BAUD 9600", "ROSC:SOUR EXT",
        "DISP:CMAP INV", "DISP:CMAP NORM", "SYST:AUD:VOL 0.3", "INP:ATT:STAT ON", "INP:ATT:AUTO ON",
    ]

    def command(self):
        roll = self.rng.random()
        if roll < 0.35:
            return self.rng.choice(self.FAVOURITES)
        if roll < 0.42:
            return self.udp()
        if roll < 0.425 and self.may_move_port:
            return "SYST:COMM:LAN:PORT %d" % self.rng.randint(4990, 10010)
        path, flags, ptype = self.rng.choice(self.leaves)
        head = self.header(path)
        if not head:
            head = short_form(path.split(":")[-1].strip("[]"))
        can_query, can_set, bare = flags & 0x10, flags & 0x20 and ptype != -1, flags & 0xC0
        choices = (["query"] if can_query else []) + (["set"] * 2 if can_set else []) + (["bare"] if bare else [])
        what = self.rng.choice(choices or ["query"])
        if what == "query":
            if ptype != -1 and self.rng.random() < 0.4:
                return head + "? " + self.arguments(ptype)
            return head + "?"
        if what == "set":
            return head + " " + self.arguments(ptype)
        return head

    def message(self):
        parts = [self.command() for _ in range(self.rng.choice([1, 1, 1, 2, 3]))]
        return ";:".join(part.lstrip("&") if i else part for i, part in enumerate(parts))


# ---------------------------------------------------------------------------
# The firmware and its peers.


class Firmware:
    def __init__(self, args, folder, ports):
        self.folder = folder
        self.log_path = os.path.join(folder, "firmware.log")
        self.panel = os.path.join(folder, "panel")
        self.display = os.path.join(folder, "display.png")
        self.ports = ports
        command = [args.firmware, "--clock", args.clock, "--rack", os.path.join(ROOT, "data/racks/display-panel.rack"),
                   "--nvram", os.path.join(folder, "n.nvram"), "--files", os.path.join(folder, "f.files"),
                   "--scpi-bind", "127.0.0.1", "--scpi-port", str(ports[0]), "--web-port", str(ports[1]),
                   "--picture-port", str(ports[2]), "--panel", self.panel, "--display", self.display]
        self.log = open(self.log_path, "wb")
        self.log_lock = threading.Lock()
        self.capture_lock = threading.Lock()
        self.captured = False
        self.process = subprocess.Popen(command, stdout=self.log, stderr=subprocess.STDOUT, cwd=folder)

    def has_debug_information(self):
        """Whether the program running (firmware-core, which the firmware starts) carries the debug information
        that scripts/framework-state.gdb reads; True when readelf cannot tell."""
        try:
            sections = subprocess.run(["readelf", "-S", "-W", "/proc/%d/exe" % self.process.pid],
                                      capture_output=True, text=True).stdout
        except OSError:
            return True
        return not sections or ".debug_info" in sections

    def text(self):
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def await_line(self, pattern, seconds=120):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if re.search(pattern, self.text()):
                return True
            if not self.running():
                return False
            time.sleep(0.1)
        return False

    def scpi_port(self):
        found = re.findall(r"firmware: SCPI at 127\.0\.0\.1:(\d+)", self.text())
        return int(found[-1]) if found else self.ports[0]

    def rss(self):
        try:
            with open("/proc/%d/status" % self.process.pid) as f:
                return int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
        except (OSError, AttributeError):
            return 0

    def measurements_reported(self, start, end):
        """The CW measurements that the firmware's process reports between start and end show its receiver object
        measuring, as (when a report first showed it measuring, the latest it ends), one for each run of reports
        that show it. A synchronous measurement waits for the IF signal processor twice the measure time, at least
        5 s: one that runs at a report ends, unless it fails, by the middle between then and the wait's time-out.
        Times are this script's."""
        return [(seen, ends) for seen, ends, _ in self.measurement_runs(start, end)]

    def measurement_runs(self, start, end):
        """As measurements_reported, each with whether the last report between start and end still shows it."""
        runs, measuring = [], False
        for found in REPORT.finditer(self.text()):
            asked, kernel, table = float(found.group(1)), float(found.group(2)), found.group(3)
            if not start <= asked <= end:
                continue
            waiting = MEASURING.search(table)
            if waiting:
                ends = (asked + asked + float(waiting.group(1)) - kernel) / 2
                if measuring:
                    runs[-1] = (runs[-1][0], ends, True)
                else:
                    runs.append((asked, ends, True))
            elif measuring:
                runs[-1] = (runs[-1][0], runs[-1][1], False)
            measuring = bool(waiting)
        return runs

    def measuring_until(self, since):
        """The latest a CW measurement that the firmware's last report since `since` shows ends, or None."""
        runs = self.measurement_runs(since, time.time())
        return runs[-1][1] if runs and runs[-1][2] else None

    def held_until(self):
        """The latest a CW measurement the firmware is measuring now ends, when that is further off than a lock's
        wait; else None."""
        asked = self.await_report(LOCK_SECONDS)
        held = self.measuring_until(asked)
        return held if held is not None and held > time.time() + LOCK_SECONDS else None

    def report_processes(self):
        """Has the firmware print its processes (SIGUSR1), after a line with this script's time; answers that time
        as the line has it, to the millisecond, which is what the report is found by."""
        with self.log_lock:
            line = b"%.3f" % time.time()
            self.log.write(b"chaos-soak: processes asked for at %s\n" % line)
            self.log.flush()
            self.process.send_signal(signal.SIGUSR1)
        return float(line)

    def await_report(self, seconds):
        """Has the firmware print its processes and waits up to `seconds` for that report; answers the time it was
        asked for at, as report_processes."""
        asked = self.report_processes()
        deadline = time.time() + seconds
        while time.time() < deadline and not any(float(found.group(1)) >= asked for found in
                                                  REPORT.finditer(self.text())):
            time.sleep(0.1)
        return asked

    @contextlib.contextmanager
    def processes_reported_while_waiting(self, every=1.0, steady=LOCK_SECONDS, longest=16.0):
        """Has the firmware print its processes (SIGUSR1), with a line of this script's time before, every `every`
        seconds of waiting for the first `steady` seconds and then twice as long each time up to `longest`, until
        the block is left. Measurements of a second or two that several clients started at once hold the sessions
        one after the other: a report each second sees each of them."""
        done = threading.Event()

        def report():
            waited, wait = 0.0, every
            while not done.wait(wait) and self.running():
                self.report_processes()
                waited += wait
                if waited >= steady:
                    wait = min(2 * wait, longest)

        reporter = threading.Thread(target=report, daemon=True)
        reporter.start()
        try:
            yield
        finally:
            done.set()
            reporter.join()

    def capture_state(self, why):
        """Once a seed, as soon as the firmware is seen silent or its panel lost (or at the end of a seed that failed
        otherwise): its processes (SIGUSR1) and then its framework's state (scripts/framework-state.gdb) into the
        log, after a line that says why, and what its display showed into display-when-captured.png, so that a rare
        seed's cause can be read afterwards."""
        with self.capture_lock:
            if self.captured or not self.running():
                return
            self.captured = True
            asked = time.time()
            with contextlib.suppress(OSError):
                shutil.copy(self.display, os.path.join(self.folder, "display-when-captured.png"))
            with self.log_lock:
                self.log.write(b"chaos-soak: state captured at %.3f: %s\n" % (asked, why.encode()))
                self.log.flush()
            self.await_report(10)
            if not shutil.which("gdb"):
                with self.log_lock:
                    self.log.write(b"chaos-soak: no gdb here to read the framework's state\n")
                return
            script = os.path.join(ROOT, "scripts/framework-state.gdb")
            with self.log_lock:
                self.log.flush()
                try:
                    subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-x", script],
                                   stdout=self.log, stderr=subprocess.STDOUT, timeout=120)
                except subprocess.TimeoutExpired:
                    self.log.write(b"chaos-soak: gdb read nothing within 120 s\n")

    def stop(self, seconds=60):
        """SIGINT; the exit status, or None when it had to be killed (after its stack went to the log, with gdb).
        self.stop_seconds is how long the stop took."""
        started = time.time()
        if self.running():
            self.process.send_signal(signal.SIGINT)
        try:
            status = self.process.wait(seconds)
            self.stop_seconds = time.time() - started
            return status
        except subprocess.TimeoutExpired:
            if shutil.which("gdb"):
                subprocess.run(["gdb", "-p", str(self.process.pid), "-batch", "-ex", "thread apply all bt"],
                               stdout=self.log, stderr=subprocess.STDOUT, timeout=120)
            self.process.kill()
            self.process.wait()
            return None


class Peer(threading.Thread):
    """A peer that runs until the deadline, logging what it sends."""

    def __init__(self, name, seed, folder, deadline, report):
        super().__init__(name=name, daemon=True)
        self.rng = random.Random("%s-%d" % (name, seed))
        self.log = open(os.path.join(folder, name + ".log"), "w")
        self.deadline = deadline
        self.report = report
        self.count = 0

    def note(self, line):
        self.log.write("%.3f %s\n" % (time.time(), line))
        self.log.flush()

    def alive(self):
        return time.time() < self.deadline

    def run(self):
        try:
            while self.alive():
                self.step()
        except Exception as failure:  # a peer's own failure is the harness's, not the firmware's
            self.report.harness("%s: %r" % (self.name, failure))
        finally:
            self.log.close()


# A command that holds every session is done with a moment after it ends: the sessions queued behind it are
# answered then.
HOLD_GRACE_SECONDS = 1.0
# A CW measurement: INITiate (or INIT:CONM), each unit as the generator writes it, or *TRG.
# A process report the script asked for, and a receiver object waiting in one for the IF signal processor to end
# a measurement.
REPORT = re.compile(r"^chaos-soak: processes asked for at ([\d.]+)\n(?:(?!chaos-soak:).*\n)*?"
                    r"firmware: processes at ([\d.]+) s of the kernel's clock:\n((?:  .*\n)*)", re.M)
MEASURING = re.compile(r"^  enterusb_loopReceive \(.*waits for receive \{0x[0-9a-f]{0,2}150000[,}].* with time-out "
                       r"at ([\d.]+) s", re.M)
MEASUREMENT_START = re.compile(r"(?:^|;):?(?:init(?:iate)?(?::imm(?:ediate)?)?|init(?:iate)?:conm(?::imm(?:ediate)?)?"
                               r"|\*trg)\s*(?=;|$)", re.I)


class Report:
    def __init__(self):
        self.lock = threading.Lock()
        self.faults, self.notes = [], []
        # [sent, answered] of each built-in test the tester asked for; answered None while it runs
        self.tests = []
        # (sent, peer) of each message that starts a CW measurement
        self.measurements = []

    def test_began(self):
        with self.lock:
            self.tests.append([time.time(), None])
            return len(self.tests) - 1

    def test_ended(self, index):
        with self.lock:
            self.tests[index][1] = time.time()

    def sent(self, peer, message, at):
        if MEASUREMENT_START.search(message):
            with self.lock:
                self.measurements.append((at, peer))

    def measurement_sent_before(self, moment):
        with self.lock:
            return any(sent <= moment for sent, _ in self.measurements)

    def excuse(self, start, end, measurements):
        """What held every session through the silence from start to end, or None: commands that hold every
        session (by the receiver's design) for as long as they take, one after the other, the first sent before the
        silence began and each sent before the one before it ended. A built-in test holds them from its sending to
        its answer; a CW measurement that the firmware's reports show it measuring during the silence
        (`measurements`: when a report first showed it, the latest its measure time lets it end) from the last
        message that started a measurement before it was seen to that end. Each ends a moment later, while the
        sessions queued behind it are served."""
        with self.lock:
            holds = [(sent, answered or time.time(), "a built-in test") for sent, answered in self.tests]
            for seen, ends in measurements:
                started = [(sent, peer) for sent, peer in self.measurements if sent <= seen]
                if started:
                    holds.append((started[-1][0], ends, "a CW measurement started by " + started[-1][1]))
        explained, used = start, []
        while explained < end:
            began, ended, what = max(((b, e, w) for b, e, w in holds if b <= explained), key=lambda h: h[1],
                                     default=(0, 0, ""))
            if ended + HOLD_GRACE_SECONDS <= explained:
                return None
            used.append("%s (%.1f s to %.1f s)" % (what, began - start, ended - start))
            explained = ended + HOLD_GRACE_SECONDS
        return ", then ".join(used)

    def fault(self, text):
        with self.lock:
            self.faults.append(text)

    def harness(self, text):
        with self.lock:
            self.notes.append("harness: " + text)

    def noted(self, text):
        with self.lock:
            if text not in self.notes:
                self.notes.append(text)


def silent(fault, report, firmware):
    """A firmware that answers nobody, or a panel that takes no key: the fault, with the state it was found in."""
    report.fault(fault)
    firmware.capture_state(fault)


def connect(port, timeout=5.0):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return s


def read_until(s, ending, seconds, anywhere=False):
    """What the socket brings until it ends with `ending` (or holds it); None when it does not within `seconds`."""
    heard, deadline = b"", time.time() + seconds
    while not (ending in heard if anywhere else heard.endswith(ending)):
        left = deadline - time.time()
        if left <= 0:
            return None
        s.settimeout(left)
        try:
            got = s.recv(65536)
        except socket.timeout:
            return None
        if not got:
            return None
        heard += got
    return heard


def await_answer(s, report, firmware, sent, ending=b"\r\n", anywhere=False):
    """The answer to what was sent at `sent`, as read_until, while the firmware's processes are reported: within
    LOCK_SECONDS, or, when the reports show a CW measurement that a message sent before started, by the end its
    measure time allows, within MEASUREMENT_SECONDS (the panel may set up to 900 s)."""
    with firmware.processes_reported_while_waiting():
        heard = read_until(s, ending, LOCK_SECONDS, anywhere)
        held = firmware.measuring_until(sent) if heard is None and report.measurement_sent_before(sent) else None
        if held is not None:
            heard = read_until(s, ending, min(held + HOLD_GRACE_SECONDS, sent + MEASUREMENT_SECONDS) - time.time(),
                               anywhere)
    return heard


def ask(port, message, seconds=10.0):
    """One message on a connection of its own; its answer without CR LF, or None."""
    try:
        with connect(port) as s:
            s.sendall(message.encode() + b"\n")
            heard = read_until(s, b"\r\n", seconds)
            return None if heard is None else heard.decode("latin-1")[:-2]
    except OSError:
        return None


KEYS = ["TONE", "SQU", "MGC", "AFC", "ATT", "BW", "DEMOD", "LEV", "STEPUP", "STEPDOWN", "STORE", "RCL", "LOCAL",
        "SK1", "SK2", "SK3", "SK4", "SK5", "SK6", "SK1", "SK2", "SK3", "SK4", "SK5", "SK6", "ESC", "ANT", "LOCK",
        "FREQ", "MEM", "ENTER", "ENTER", "."] + [str(d) for d in range(10)]
RAW = [str(d) for d in range(10)] + [".", "\r", "\x1b\x1b", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS", "\x1b[15~",
                                     "\x1b[17~", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D"]


class Panel(Peer):
    """A busy user at the front panel: bursts of keys, knob turns, held keys, raw keys; a new connection now and then."""

    def __init__(self, firmware, *rest):
        super().__init__("panel", *rest)
        self.firmware = firmware
        self.socket = None

    def open(self):
        if self.socket:
            self.socket.close()
        self.socket = socket.socket(socket.AF_UNIX)
        self.socket.connect(self.firmware.panel)
        self.socket.setblocking(False)
        self.note("connect")

    def send(self, text):
        self.note(repr(text))
        self.socket.setblocking(True)
        self.socket.settimeout(10)
        self.socket.sendall(text.encode())
        self.socket.setblocking(False)
        try:
            while self.socket.recv(65536):
                pass
        except (BlockingIOError, InterruptedError):
            pass

    def line(self):
        roll = self.rng.random()
        if roll < 0.15:
            return "knob %d %s%d" % (self.rng.choice((1, 2)), self.rng.choice("+-"), self.rng.randint(1, 31))
        if roll < 0.17:
            return "hold " + self.rng.choice(["STEPUP", "STEPDOWN", "ANT", "BW", "SK1", "5"])
        if roll < 0.19:
            return "release"
        return self.rng.choice(KEYS)

    def step(self):
        roll = self.rng.random()
        if self.socket is None or roll < 0.01:
            self.open()
        if roll < 0.05:
            keys = "".join(self.rng.choice(RAW) for _ in range(self.rng.randint(1, 30)))
            self.send("raw\n" + keys + "\x04\n")
        else:
            self.send("".join(self.line() + "\n" for _ in range(self.rng.choice([1, 1, 2, 3, 5, 20, 100]))))
        self.count += 1
        time.sleep(self.rng.choice([0, 0.01, 0.05, 0.1, 0.3, 0.8]))


class ScpiClient(Peer):
    """A remote program: messages, each with a check that the session still answers, and rude endings."""

    def __init__(self, name, firmware, commands_for, *rest):
        super().__init__(name, *rest)
        self.firmware = firmware
        self.commands = commands_for(self.rng)
        self.socket = None
        self.identity = None

    def close(self, how="close"):
        if self.socket is None:
            return
        self.note(how)
        if how == "reset":
            self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        elif how == "half":
            try:
                self.socket.shutdown(socket.SHUT_WR)
                time.sleep(self.rng.choice([0, 0.05, 0.3]))
            except OSError:
                pass
        self.socket.close()
        self.socket = None

    def step(self):
        if self.socket is None:
            try:
                self.socket = connect(self.firmware.scpi_port())
                self.note("connect %d" % self.firmware.scpi_port())
            except OSError:
                time.sleep(0.2)
                return
        roll = self.rng.random()
        try:
            if roll < 0.04:
                message = self.commands.message()
                cut = self.rng.randint(0, len(message))
                self.note("partial " + message[:cut])
                self.report.sent(self.name, message[:cut], time.time())
                self.socket.sendall(message[:cut].encode())
                self.close(self.rng.choice(["close", "reset", "half"]))
            elif roll < 0.06:
                messages = [self.commands.message() for _ in range(self.rng.randint(5, 200))]
                self.note("pipeline " + " | ".join(messages))
                for message in messages:
                    self.report.sent(self.name, message, time.time())
                self.socket.sendall(("\n".join(messages) + "\n").encode())
                self.close(self.rng.choice(["close", "reset", "half"]))
            else:
                message = self.commands.message()
                self.note(message)
                self.report.sent(self.name, message, time.time())
                self.socket.sendall(message.encode() + b"\n")
                if self.rng.random() < 0.4:
                    self.sync(message)
            self.count += 1
        except OSError as failure:
            self.note("lost: %r" % failure)
            self.socket.close()
            self.socket = None
        time.sleep(self.rng.choice([0, 0, 0.01, 0.05, 0.2]))

    def sync(self, after):
        """*IDN? behind the messages: the session must answer it in order, after what came before."""
        started = time.time()
        self.socket.sendall(b"*IDN?\n")
        # Unasked lines (&SRQ) may follow the answer.
        heard = read_until(self.socket, self.identity.encode() + b"\r\n", LOCK_SECONDS, anywhere=True)
        self.note("*IDN? %s" % ("answered after %.3f s" % (time.time() - started) if heard else "not answered"))
        if heard is None:
            # Output the client left unread beyond the session's buffers is dropped (-430), the
            # answer too; settings a message left uncommitted when its last unit failed are
            # committed before this query, and a commit that fails (-221, -222) ends the query
            # without an answer; a measurement the client asked for may hold its own session
            # (INIT with a long measure time): none is a lock, which the watch judges. The
            # client goes.
            self.socket.sendall(b"SYST:ERR?\n" * 64)
            queue = read_until(self.socket, b'0,"No error"\r\n', 5, anywhere=True) or b""
            if re.search(rb'(^|\n)-\d+,', queue) is None:
                self.report.noted("%s: no *IDN? within %.0f s after '%s' (the session waits; see the watch), "
                                  "then SYST:ERR? %r" % (self.name, LOCK_SECONDS, after[:120], queue[-80:]))
            self.close("reset")


class Watch(Peer):
    """A fresh connection every two seconds with *IDN? and SYST:ERR? until "No error": a receiver whose answer
    takes longer than ANSWER_SECONDS is too slow, one that does not answer is locked."""

    def __init__(self, firmware, identity, *rest):
        super().__init__("watch", *rest)
        self.firmware = firmware
        self.identity = identity
        self.worst = 0.0

    def answer(self, s, query):
        """The answer to one query; None when none came within LOCK_SECONDS. A slow or missing answer is a fault
        unless a command that holds every session explains it."""
        what = query.decode().strip()
        self.note("ask " + what)
        started = time.time()
        s.sendall(query)
        heard = await_answer(s, self.report, self.firmware, started)
        took = time.time() - started
        self.note("%s after %.3f s" % ("answered" if heard else "not answered", took))
        self.worst = max(self.worst, took)
        if not self.firmware.running() or took <= ANSWER_SECONDS:
            return None if heard is None else heard.decode("latin-1")[:-2]
        # The panel may set any measure time and the clients set it back in the commands that wait behind a
        # measurement: the firmware's own reports show what it measures.
        measurements = self.firmware.measurements_reported(started, started + took)
        excuse = self.report.excuse(started, started + took, measurements)
        where = "(at %.1f s before the end; the firmware's processes are in its log)" % (self.deadline - time.time())
        if excuse:
            self.report.noted("%s %s %.1f s on a new connection: it waited behind %s"
                              % (what, "answered after" if heard else "unanswered for", took, excuse))
        elif heard is None:
            silent("lock: a new SCPI connection got no answer to %s within %.0f s %s" % (what, took, where),
                   self.report, self.firmware)
        else:
            self.report.fault("slow: %s answered after %.1f s on a new connection %s" % (what, took, where))
        return None if heard is None else heard.decode("latin-1")[:-2]

    def look(self, port):
        """*IDN? and the error queue on a connection of its own; the identity, or None."""
        try:
            with connect(port, LOCK_SECONDS) as s:
                identity = self.answer(s, b"*IDN?\n")
                for _ in range(32 if identity is not None else 0):
                    entry = self.answer(s, b"SYST:ERR?\n")
                    if entry is None or entry.startswith("0,"):
                        break
                return identity
        except OSError as failure:
            # The server may be moving to a port the firmware has not announced yet.
            time.sleep(1)
            if self.firmware.running() and self.firmware.scpi_port() == port:
                silent("lock: no new SCPI connection on port %d: %r (at %.1f s before the end)"
                       % (port, failure, self.deadline - time.time()), self.report, self.firmware)
            return None

    def step(self):
        started = time.time()
        answer = self.look(self.firmware.scpi_port())
        took = time.time() - started
        if answer is not None and answer != self.identity and self.firmware.running():
            self.report.fault("wrong answer: *IDN? on a new connection gave %r" % answer[:200])
        self.note("%.3f s %r" % (took, answer and answer[:40]))
        self.count += 1
        time.sleep(2)


class Tester(Peer):
    """A built-in test now and then, on a connection of its own, waited for: none may take LOCK_SECONDS, but for
    the wait behind a CW measurement asked for before.

    A test whose commit failed answers nothing by the SCPI rule; the session's error queue, asked on the same
    connection, tells that from a lock."""

    TESTS = ["*TST?", "TEST? SHORT,REP", "TEST? SHORT,QUI", "TEST? LONG,REP", "TEST? LONG,QUI"]

    def __init__(self, firmware, *rest):
        super().__init__("tester", *rest)
        self.firmware = firmware

    def run_test(self, s, test):
        sent = time.time()
        s.sendall(test.encode() + b"\n")
        answer = await_answer(s, self.report, self.firmware, sent)
        waited = time.time() - sent
        if answer is not None:
            self.note("answer after %.3f s %r" % (waited, answer))
            return
        if self.firmware.measuring_until(sent) is not None:
            self.note("no answer after %.3f s behind a CW measurement" % waited)
            self.report.noted("%s unanswered for %.0f s: a CW measurement still holds every session" % (test, waited))
            return
        s.sendall(b"SYST:ERR?\n")
        error = read_until(s, b"\r\n", ANSWER_SECONDS)
        self.note("no answer; SYST:ERR? %r" % error)
        if not self.firmware.running():
            return
        if error is None:
            silent("lock: %s not answered within %.0f s, nor SYST:ERR? after it" % (test, waited), self.report,
                   self.firmware)
        else:
            self.report.noted("%s answered nothing; its session's error queue held %r" % (test, error.strip()))

    def step(self):
        time.sleep(self.rng.uniform(3, 12))
        if not self.alive():
            return
        test = self.rng.choice(self.TESTS)
        self.note(test)
        index = self.report.test_began()
        try:
            with connect(self.firmware.scpi_port()) as s:
                self.run_test(s, test)
        except OSError as failure:
            # The port may have moved; the watch tells a receiver that takes no connection.
            self.note("lost: %r" % failure)
        finally:
            self.report.test_ended(index)
        self.count += 1


class Web(Peer):
    """GETs to both web servers, a partial request now and then; every answer must be HTTP."""

    PAGES = ["/", "/index.html", "/dir.cgi", "/ovs.jar", "/ant01.bin", "/a.bin", "/missing", "/service.html",
             "/del.cgi?0", "/../etc/passwd", "/%00", "/" + "x" * 300]
    PICTURES = ["/", "/big-picture", "/Test.bmp", "/Test.bmp", "/nothing"]

    def __init__(self, firmware, *rest):
        super().__init__("web", *rest)
        self.firmware = firmware

    def step(self):
        server = self.rng.choice([1, 2])
        path = self.rng.choice(self.PAGES if server == 1 else self.PICTURES)
        port = self.firmware.ports[server]
        roll = self.rng.random()
        method = "POST" if path.startswith("/del.cgi") and roll < 0.5 else "GET"
        request = "%s %s HTTP/1.0\r\nHost: 127.0.0.1:%d\r\n\r\n" % (method, path, port)
        try:
            with connect(port, 10) as s:
                if roll < 0.1:
                    cut = self.rng.randint(0, len(request) - 1)
                    self.note("partial %r" % request[:cut])
                    s.sendall(request[:cut].encode())
                    return
                self.note(request.split("\r\n")[0])
                s.sendall(request.encode())
                s.settimeout(15)
                heard = b""
                while True:
                    got = s.recv(65536)
                    if not got:
                        break
                    heard += got
        except socket.timeout:
            self.report.fault("web: %s on port %d not answered within 15 s" % (path, port))
            return
        except OSError as failure:
            self.note("lost: %r" % failure)
            return
        finally:
            self.count += 1
            time.sleep(self.rng.choice([0, 0.05, 0.2]))
        if not heard.startswith(b"HTTP/1.0 "):
            self.report.fault("web: %s %s on port %d answered %r" % (method, path, port, heard[:80]))
        elif path == "/Test.bmp" and re.split(rb"\r?\n\r?\n", heard, 1)[-1][:2] != b"BM":
            self.report.fault("web: /Test.bmp is no BMP: %r" % heard[:120])


class Datagrams(Peer):
    """The UDP trace destination: every datagram must carry the trace header's magic."""

    def __init__(self, port, *rest):
        super().__init__("udp", *rest)
        self.socket = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.socket.bind(("127.0.0.1", port))
        self.socket.settimeout(0.5)
        self.bad = 0

    def step(self):
        try:
            data = self.socket.recv(65536)
        except socket.timeout:
            return
        self.count += 1
        if len(data) < 16 or data[:4] not in (b"\x00\x07\xc3\xa5", b"\xa5\xc3\x07\x00"):
            self.bad += 1
            if self.bad == 1:
                self.report.fault("udp: a datagram without the trace header: %r" % data[:32])


# ---------------------------------------------------------------------------
# One seed.


def display_changes_on(firmware, key, seconds=60.0):
    """Whether a key on the panel changes the display within `seconds`."""
    def picture():
        try:
            with open(firmware.display, "rb") as f:
                return f.read()
        except OSError:
            return b""
    time.sleep(1.0)  # the picture follows at most four times a second
    before = picture()
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(firmware.panel)
        s.sendall(key.encode() + b"\n")
        deadline = time.time() + seconds
        while time.time() < deadline:
            if picture() != before:
                return True
            time.sleep(0.1)
    return False


def restore_for_the_checks(firmware, report):
    """Back to the main screen with the panel handed back from SCPI and the keyboard lock; answer what stands on it."""
    port = firmware.scpi_port()
    for message in ("ABOR;:FREQ:MODE CW", "DISP:ENAB ON", "SYST:KLOC OFF"):
        with firmware.processes_reported_while_waiting():
            answer = ask(port, message + ";*OPC?", MEASUREMENT_SECONDS)
        if answer is None:
            silent("no answer to %s" % message, report, firmware)
    with socket.socket(socket.AF_UNIX) as s:
        s.connect(firmware.panel)
        s.sendall(b"release\n" + b"ESC\n" * 8)
    time.sleep(3)  # notices and choice lists go


def error_queue(port):
    entries = []
    try:
        with connect(port) as s:
            for _ in range(64):
                s.sendall(b"SYST:ERR?\n")
                heard = read_until(s, b"\r\n", 10)
                if heard is None:
                    return entries + ["(no answer)"]
                entry = heard.decode("latin-1").strip()
                if entry.startswith("0,"):
                    break
                entries.append(entry)
    except OSError as failure:
        entries.append("(%r)" % failure)
    return entries


def run_seed(args, seed, ports):
    folder = tempfile.mkdtemp(prefix="seed%d-" % seed, dir=args.work)
    report = Report()
    firmware = Firmware(args, folder, ports)
    summary = {}
    try:
        if not firmware.await_line(r"receiver running") or not firmware.await_line(r"firmware: SCPI at"):
            report.fault("the firmware did not start")
            return report, summary, folder
        if not args.debug_information_told and not firmware.has_debug_information():
            args.debug_information_told = True
            print("chaos-soak: %s has no debug information, so a failed seed's framework state cannot be read; "
                  "build the Release code with it: %s" % (args.firmware, BUILD), file=sys.stderr, flush=True)
        port = firmware.scpi_port()
        ask(port, "FREQ:MODE CW")
        identity = ask(port, "*IDN?")
        if not identity:
            report.fault("no *IDN? at the start")
            return report, summary, folder
        rss_before = firmware.rss()
        deadline = time.time() + args.duration
        udp_port = ports[3]
        watch = Watch(firmware, identity, seed, folder, deadline, report)
        peers = [watch]
        if "panel" in args.peers:
            peers.append(Panel(firmware, seed, folder, deadline, report))
        if "web" in args.peers:
            peers.append(Web(firmware, seed, folder, deadline, report))
        if "scpi" in args.peers:
            peers.append(Datagrams(udp_port, seed, folder, deadline + 1, report))
        if "scpi" in args.peers:
            peers.append(Tester(firmware, seed, folder, deadline, report))
        for n in range(args.clients if "scpi" in args.peers else 0):
            client = ScpiClient("scpi%d" % n, firmware, lambda rng: Commands(rng, udp_port, args.netns),
                                seed, folder, deadline, report)
            client.identity = identity
            peers.append(client)
        for peer in peers:
            peer.start()
        while time.time() < deadline and firmware.running():
            time.sleep(0.2)
        for peer in peers:
            peer.join(MEASUREMENT_SECONDS + 20)
        summary["sent"] = ", ".join("%s %d" % (peer.name, peer.count) for peer in peers)
        summary["watch"] = "slowest watched answer %.2f s" % watch.worst
        if not firmware.running():
            report.fault("the firmware ended with status %s" % firmware.process.returncode)
            return report, summary, folder
        held = firmware.held_until()
        if held is not None:
            report.noted("the checks after the chaos are left out: a CW measurement holds every session for up to "
                         "%.0f s more" % (held - time.time()))
            return report, summary, folder
        restore_for_the_checks(firmware, report)
        port = firmware.scpi_port()
        summary["error queue"] = "; ".join(error_queue(port)) or "empty"
        now = ask(port, "*IDN?", LOCK_SECONDS)
        if now is None:
            silent("no answer to *IDN? after the chaos", report, firmware)
        elif now != identity:
            report.fault("*IDN? answers %r, was %r" % (now, identity))
        with firmware.processes_reported_while_waiting():
            unchanged = next((key for key in ("5", "ESC") if not display_changes_on(firmware, key)), None)
        if unchanged:
            silent("the panel takes no key: the display did not change on %s%s"
                   % (unchanged, " (it did on 5)" if unchanged == "ESC" else ""), report, firmware)
        summary["rss"] = "RSS %d kB before, %d kB after" % (rss_before, firmware.rss())
    finally:
        if report.faults:
            firmware.capture_state(report.faults[0])
        status = firmware.stop()
        firmware.log.close()
        text = firmware.text()
        if status is None:
            report.fault("the firmware did not stop within a minute of SIGINT")
        elif status != 0 and not any(f.startswith("the firmware ended") for f in report.faults):
            report.fault("the firmware's stop ended with status %s" % status)
        elif firmware.stop_seconds > STOP_SECONDS:
            report.fault("the firmware took %.1f s to stop" % firmware.stop_seconds)
        for line in text.splitlines():
            if (line.startswith("firmware: error ") and " 12481 NONVOLAT " not in line) or \
                    re.search(r"Sanitizer|runtime error:|deadlock|dispatcher loop", line):
                report.fault("log: " + line)
    return report, summary, folder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--seeds", type=int, default=5)
    parser.add_argument("--duration", type=float, default=30, help="seconds of chaos a seed")
    parser.add_argument("--clients", type=int, default=3, help="SCPI clients at once")
    parser.add_argument("--firmware", default=os.path.join(ROOT, "build/relwithdebinfo/programs/firmware"),
                        help="the program (default: the Release code with the debug information the state dump reads)")
    parser.add_argument("--clock", choices=["fast", "real"], default="fast")
    parser.add_argument("--port-base", type=int, default=15900, help="five ports from here")
    parser.add_argument("--work", default=tempfile.gettempdir(), help="where the seeds' folders go")
    parser.add_argument("--keep", action="store_true", help="keep every seed's folder")
    parser.add_argument("--peers", default="panel,scpi,web", help="which peers take part (for reducing a fault)")
    parser.add_argument("--no-netns", dest="netns", action="store_false")
    args = parser.parse_args()
    if not os.access(args.firmware, os.X_OK):
        sys.exit("no %s: build it first (%s)" % (args.firmware, BUILD))
    args.firmware = os.path.abspath(args.firmware)
    args.debug_information_told = False
    if args.netns and not os.environ.get("CHAOS_SOAK_NETNS"):
        environment = dict(os.environ, CHAOS_SOAK_NETNS="1")
        inner = ["unshare", "-n", "--", sys.executable, os.path.abspath(__file__)] + sys.argv[1:]
        if shutil.which("unshare") and subprocess.run(["unshare", "-n", "true"], capture_output=True).returncode == 0:
            os.execvpe("unshare", inner, environment)
        print("chaos-soak: no network namespace to be had; running without one", file=sys.stderr)
        args.netns = False
    if os.environ.get("CHAOS_SOAK_NETNS"):
        subprocess.run(["ip", "link", "set", "lo", "up"], check=True)
    os.makedirs(args.work, exist_ok=True)
    ports = [args.port_base + i for i in range(5)]
    failed = 0
    for seed in range(args.first_seed, args.first_seed + args.seeds):
        report, summary, folder = run_seed(args, seed, ports)
        state = "FAILED" if report.faults else "ok"
        print("seed %d: %s; %s" % (seed, state, "; ".join("%s: %s" % item for item in summary.items())), flush=True)
        for line in report.faults:
            print("  fault: " + line, flush=True)
        for line in report.notes:
            print("  note: " + line, flush=True)
        failed += 1 if report.faults else 0
        if report.faults or report.notes:
            print("  what each peer sent: " + folder, flush=True)
        elif not args.keep:
            shutil.rmtree(folder, ignore_errors=True)
    print("%d passed, %d failed" % (args.seeds - failed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
