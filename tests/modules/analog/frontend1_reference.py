#!/usr/bin/env python3
"""Writes frontend1_reference.inc: FRONTEND 1's register bytes and pre-tune
value for a spread of receive frequencies, and two sweep segments, worked
out here from the module's formulas and the ROM tables in data/modules, so
that the driver's arithmetic is checked against a second, independent
computation. Run it again after a change of the tables:

    python3 tests/modules/analog/frontend1_reference.py
"""

import math
import pathlib
import random
import re

ROOT = pathlib.Path(__file__).resolve().parents[3]
FIRST_IF = 3_466_700_000
U32 = 0xFFFFFFFF
U64 = 0xFFFFFFFFFFFFFFFF


def rom_table(name):
    text = (ROOT / "data/modules/synthesizer_tables.cpp").read_text()
    body = text[text.index(name):]
    body = body[:body.index("}};")]
    rows = [tuple(map(int, m)) for m in re.findall(r"\{(\d+), (\d+), (\d+)\}", body)]
    return [row for row in rows if row[0] != 0]


def pretune_defaults():
    text = (ROOT / "data/modules/analog_calibration_defaults.cpp").read_text()
    body = text[text.index("kFrontend1Pretune"):text.index("kPreselectorBands")]
    bands = []
    for first, step, values in re.findall(r"\{(\d+), (\d+), \{([^}]*)\}\}", body):
        bands.append((int(first), int(step), [int(v, 16) for v in values.split(",")]))
    return bands


def expand(rows):
    """One (N, R, band) per MHz from the first row, then the closing entry."""
    def band(mhz):
        return 2 if mhz >= 5600 else 1 if mhz >= 4600 else 0
    entries = []
    for (start, n, r), (following, _, _) in zip(rows, rows[1:]):
        entries += [(n, r, band(mhz)) for mhz in range(start, following)]
    last = rows[-1]
    entries.append((last[1], last[2], band(last[0])))
    return entries


def pretune_table(bands, edges):
    table = []
    for b, (first, step, values) in enumerate(bands):
        u, k = first, 0
        while u < edges[b]:
            u, k = u + step, k + 1
        while u < edges[b + 1]:
            y0, y1 = values[k], values[k + 1]
            slope = ((y1 - y0) * 65536 // step) & U32
            j = 0
            while 10 * j < step:
                table.append((y0 + (((32768 + j * slope * 10) & U32) >> 16)) & 0xFF)
                j += 1
            u, k = u + step, k + 1
    table.append(table[-1])
    return table


def word_of(s, n, r):
    f2 = s + 192_000_000 // r
    q = ((f2 << 6) & U64) // n
    return ((0xB71B000000000000 // (24_576_000_000 - q)) << 3) & U64


def r_term(r):
    return 192 // r // 9 - 6


def tuning(f, entries, pretune):
    s = f + FIRST_IF
    m = ((s >> 1) & U32) // 500_000
    idx = (m - 3400) & 0xFFFF
    n, r, band = entries[idx]
    c1 = 0x01 | 0x08 | 0x10 | ((r - 4) << 5)
    c2 = 0x01 | 0x02 | 0x08 | (0x60, 0x50, 0x30)[band]
    w = word_of(s, n, r)
    reg5 = [(w >> 40) & 0xFF, (w >> 32) & 0xFF, (w >> 24) & 0xFF]
    reg4 = [(w >> 16) & 0xFF, (w >> 8) & 0xFF, w & 0xFF]
    dac = (pretune[idx // 10] + r_term(r)) & 0xFF
    return n, r, band, c1, c2, reg5, reg4, dac


def sweep(start, end, h, s, k, entries):
    def entry(mhz):
        return entries[(mhz - 3400) & 0xFFFF]
    a = start + FIRST_IF
    n, r, _ = entry(((a >> 1) & U32) // 500_000)
    p = n * r * 768_000_000
    q = float(p) / float(p - 384_000_000 - 2 * r * (a - h))
    t = float(s) / float(k)
    x = float(a) + t
    n2, r2, _ = entry(math.floor(x / 1_000_000.0))
    p2 = float(n2 * r2 * 768_000_000)
    v = p2 / (p2 - 384_000_000.0 - 2.0 * r2 * (x - float(h)))
    ramp = math.trunc((v - q) * 1099511627776.0)
    count = math.trunc(float(2 * (end - start + h)) / t)
    word = math.trunc(q * 4294967296.0)
    return word, ramp, count, n, r2


def main():
    entries = expand(rom_table("kNormalSynthesizerTable"))
    pretune = pretune_table(pretune_defaults(), [3400, 4600, 5600, 6600])
    # The range's ends, the oscillator's band edges (and just below them),
    # the places where N changes, the rows the module gives at the top, and
    # a spread of frequencies between.
    frequencies = [0, 10_000, 3_000_000_000, 1_133_300_000, 1_133_299_999, 2_133_300_000, 2_133_299_999]
    frequencies += [mhz * 1_000_000 - FIRST_IF for mhz in
                    (3469, 3782, 4176, 4499, 4827, 5132, 5135, 5141, 5468, 5796, 6121, 6441,
                     6577, 6582, 6586, 6593, 6600)]
    spread = random.Random(19)
    frequencies += sorted(spread.randrange(10_000, 3_000_000_000) for _ in range(24))
    lines = []
    for f in frequencies:
        n, r, band, c1, c2, reg5, reg4, dac = tuning(f, entries, pretune)
        lines.append("    {%du, %d, %d, %d, 0x%02X, 0x%02X, {0x%02X, 0x%02X, 0x%02X}, {0x%02X, 0x%02X, 0x%02X}, %d},"
                     % (f, n, r, band, c1, c2, *reg5, *reg4, dac))
    segments = []
    for start, end, h, s, k in ((98_500_000, 118_500_000, 20_000_000, 3_000_000, 1_000),
                                (1_500_000_000, 1_551_500_000, 51_500_000, 7_500_000, 2_500)):
        word, ramp, count, n, r = sweep(start, end, h, s, k, entries)
        assert -2**31 <= ramp < 2**31 and 0 <= count < 2**31
        segments.append("    {%du, %du, %du, %du, %du, %du, %d, %d, %d, %d}," % (start, end, h, s, k, word, ramp, count, n, r))
    out = ["// Written by frontend1_reference.py from the module's formulas and the ROM",
           "// tables; do not edit.", "",
           "// frequency, N, R, band, register 3 bytes, register 5 bytes, register 4",
           "// bytes, pre-tune DAC value (defaults, 25 degrees).",
           "inline constexpr ReferenceTuning kReferenceTunings[] = {"] + lines + ["};", "",
           "// start, end, h, s, k, word, ramp, count, N, R.",
           "inline constexpr ReferenceSegment kReferenceSegments[] = {"] + segments + ["};", ""]
    (pathlib.Path(__file__).parent / "frontend1_reference.inc").write_text("\n".join(out))


main()
