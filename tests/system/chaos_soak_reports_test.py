#!/usr/bin/env python3
"""scripts/chaos-soak.py finds the process report it asked for, though its log line gives the asking time to the
millisecond: a CW measurement that report shows holding the sessions after the chaos leaves the checks out."""

import importlib.util
import math
import os
import sys
import tempfile
import textwrap
import time
import types
import unittest

SOAK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "chaos-soak.py")

# Stands in for the firmware: on SIGUSR1 it reports the receiver object waiting for the IF signal processor,
# 1000 s of its clock before the wait times out.
MEASURING_FIRMWARE = textwrap.dedent("""\
    #!%s
    import signal, sys, time
    def report(*_):
        sys.stdout.write("firmware: processes at 100.000 s of the kernel's clock:\\n"
                         "  enterusb_loopReceive (0x1000d, priority 4): blocked, waits for receive "
                         "{0xc150000,0x10d0000} with time-out at 1100.000 s since 100.000 s\\n")
        sys.stdout.flush()
    signal.signal(signal.SIGUSR1, report)
    print("ready", flush=True)
    while True:
        time.sleep(1)
    """) % sys.executable


class Clock:
    """Stands still between sleeps, 0.4 ms past a millisecond: written to the millisecond, its time rounds down."""

    def __init__(self):
        self.now = math.floor(time.time() * 1000) / 1000 + 0.0004

    def time(self):
        return self.now

    def sleep(self, seconds):
        time.sleep(seconds)
        self.now += seconds


class HeldUntil(unittest.TestCase):
    def setUp(self):
        spec = importlib.util.spec_from_file_location("chaos_soak", SOAK)
        self.soak = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(self.soak)
        self.folder = tempfile.TemporaryDirectory()
        program = os.path.join(self.folder.name, "firmware.py")
        with open(program, "w") as f:
            f.write(MEASURING_FIRMWARE)
        os.chmod(program, 0o755)
        args = types.SimpleNamespace(firmware=program, clock="fast")
        self.firmware = self.soak.Firmware(args, self.folder.name, [0] * 5)
        self.addCleanup(self.folder.cleanup)
        self.addCleanup(self.firmware.log.close)
        self.addCleanup(self.firmware.process.wait)
        self.addCleanup(self.firmware.process.kill)
        self.assertTrue(self.firmware.await_line("ready", 60))
        self.soak.time = Clock()

    def test_a_measurement_its_own_report_shows_holds_the_checks(self):
        held = self.firmware.held_until()
        self.assertIsNotNone(held)
        self.assertGreater(held, self.soak.time.time() + self.soak.LOCK_SECONDS)


if __name__ == "__main__":
    unittest.main()
