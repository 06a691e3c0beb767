#!/usr/bin/env python3
"""Converts the public-domain misc-fixed bitmap fonts (BDF) into the
character art of the nine front-panel fonts (data/screens/fonts/fontN.txt).

It was run once to make the art; the art files are the source from then on
and may be edited by hand. Usage:

    bdf_to_font_art.py BDF_FOLDER OUTPUT_FOLDER

BDF_FOLDER holds 4x6.bdf, 5x7.bdf, 6x9.bdf, 7x13.bdf, 7x14.bdf and
10x20.bdf (the ISO 10646 misc-fixed fonts, "Public domain font. Share and
enjoy.", converted from PCF with pcf2bdf).

Codes 128 to 255 follow the display's code page 437 (0xE6 the micro sign).
Glyphs are cut to their ink across (the fonts are proportional), except in
the fixed-cell font 6.
"""

import os
import sys


def read_bdf(path):
    """Returns (ascent, descent, {codepoint: (bbx, rows as ints)})."""
    glyphs = {}
    ascent = descent = 0
    with open(path, encoding="latin-1") as source:
        lines = iter(source.read().splitlines())
    for line in lines:
        if line.startswith("FONT_ASCENT"):
            ascent = int(line.split()[1])
        elif line.startswith("FONT_DESCENT"):
            descent = int(line.split()[1])
        elif line.startswith("STARTCHAR"):
            code, bbx, rows = -1, None, []
            for line in lines:
                if line.startswith("ENCODING"):
                    code = int(line.split()[1])
                elif line.startswith("BBX"):
                    bbx = tuple(int(v) for v in line.split()[1:5])
                elif line.startswith("BITMAP"):
                    for line in lines:
                        if line.startswith("ENDCHAR"):
                            break
                        rows.append(int(line, 16) << (4 * (8 - len(line))))
                    break
            glyphs[code] = (bbx, rows)
    return ascent, descent, glyphs


class Source:
    """A source font placed into a target cell of `height` rows whose
    baseline lies `ascent` rows down."""

    def __init__(self, path, height, ascent, scale=1, bold=False):
        self.font_ascent, _, self.glyphs = read_bdf(path)
        self.height, self.ascent, self.scale, self.bold = height, ascent, scale, bold

    def cell(self, codepoint):
        """The glyph as rows of '#'/'.' over its full advance, or None."""
        if codepoint not in self.glyphs:
            return None
        (w, h, xoff, yoff), rows = self.glyphs[codepoint]
        s, left = self.scale, max(xoff, 0)
        width = (w + left + (1 if self.bold else 0)) * s
        grid = [["."] * width for _ in range(self.height)]
        top = self.ascent - (yoff + h) * s  # the target row of the glyph's top
        for r, bits in enumerate(rows[:h]):
            for c in range(w):
                if not bits & (1 << (31 - c)):
                    continue
                for dy in range(s):
                    y = top + r * s + dy
                    if not 0 <= y < self.height:
                        continue
                    for dx in range((2 if self.bold else 1) * s):
                        grid[y][(c + left) * s + dx] = "#"
        return ["".join(row) for row in grid]


def crop(rows, blank_width):
    """Cuts the glyph to its ink across; a glyph without ink keeps
    `blank_width` columns."""
    columns = [c for c in range(len(rows[0])) if any(row[c] == "#" for row in rows)] if rows and rows[0] else []
    if not columns:
        return ["." * blank_width for _ in rows]
    return [row[columns[0]:columns[-1] + 1] for row in rows]


def fixed(rows, width):
    rows = [row[:width] for row in rows]
    return [row + "." * (width - len(row)) for row in rows]


def unicode_of(code):
    if code < 32:
        return None
    if code < 127:
        return code
    if code == 127:
        return None
    return ord(bytes([code]).decode("cp437"))


FONTS = [
    # number, kind, height, ascent, descent, bands, line gap, nominal, maximum,
    # spacing, style, first, last, source, wanted codes
    dict(n=0, kind=1, h=7, a=6, d=1, bands=(1, 2, 3), gap=0, nominal=4, maximum=11, spacing=1, style=1,
         first=0, last=255, src=("4x6", 1, False), note="misc-fixed 4x6 under one blank row"),
    dict(n=1, kind=1, h=9, a=7, d=2, bands=(0, 2, 5), gap=1, nominal=5, maximum=9, spacing=1, style=1,
         first=0, last=255, src=("6x9", 1, False), note="misc-fixed 6x9"),
    dict(n=2, kind=1, h=14, a=12, d=2, bands=(2, 3, 7), gap=2, nominal=7, maximum=15, spacing=2, style=1,
         first=0, last=255, src=("7x14", 1, False), note="misc-fixed 7x14"),
    dict(n=3, kind=0, h=9, a=7, d=2, bands=(0, 2, 5), gap=1, nominal=9, maximum=12, spacing=2, style=1,
         first=0, last=255, src=("6x9", 1, True), note="misc-fixed 6x9, emboldened"),
    dict(n=4, kind=1, h=21, a=17, d=4, bands=(3, 4, 10), gap=0, nominal=13, maximum=18, spacing=2, style=1,
         first=0, last=255, src=("10x20", 1, False), note="misc-fixed 10x20 under one blank row"),
    dict(n=5, kind=1, h=27, a=22, d=5, bands=(4, 5, 13), gap=1, nominal=14, maximum=23, spacing=3, style=1,
         first=0, last=255, src=("7x13", 2, False), note="misc-fixed 7x13 at twice its size, figures only",
         only=" +,-.0123456789"),
    dict(n=6, kind=1, h=7, a=6, d=1, bands=(1, 2, 3), gap=0, nominal=6, maximum=6, spacing=0, style=2,
         first=0, last=255, src=("5x7", 1, False), note="misc-fixed 5x7 in fixed 6-column cells"),
    dict(n=7, kind=0, h=7, a=6, d=1, bands=(1, 2, 3), gap=0, nominal=4, maximum=11, spacing=1, style=1,
         first=32, last=33, src=("4x6", 1, False), note="misc-fixed 4x6 under one blank row"),
    dict(n=8, kind=0, h=9, a=7, d=2, bands=(0, 2, 5), gap=1, nominal=5, maximum=9, spacing=1, style=1,
         first=32, last=59, src=("6x9", 1, False), note="misc-fixed 6x9"),
]


def special_glyphs(font):
    h, a, d = font["h"], font["a"], font["d"]
    top, middle, _ = font["bands"]
    n = font["n"]
    if n == 3:
        cursor = ["##" if row >= top + middle and row < a else ".." for row in range(h)]
    elif n in (1, 2, 4, 8):
        cursor = ["###" if row in (0, h - 1) else ".#." for row in range(h)]
    else:
        cursor = ["#" for _ in range(h)]
    if n == 8:
        replacement = ["#" * 8 for _ in range(h)]
    elif n == 3:
        replacement = [""] * h
    else:
        width = max(font["nominal"] - 1, 3)
        replacement = ["#" * width if row in (max(top - 1, 0), a - 1) else "#" + "." * (width - 2) + "#"
                       for row in range(h)]
        replacement = [replacement[row] if max(top - 1, 0) <= row < a else "." * width for row in range(h)]
    fill_width = font["nominal"]
    if n == 6:
        fill = [("#." * 3) if row % 2 == 0 else (".#" * 3) for row in range(h)]
    else:
        fill = ["." * fill_width for _ in range(h)]
    return cursor, replacement, fill


def write_font(font, folder, bdf_folder):
    name, scale, bold = font["src"]
    source = Source(os.path.join(bdf_folder, name + ".bdf"), font["h"], font["a"], scale, bold)
    out = [f"# Font {font['n']}: {font['note']} (public-domain misc-fixed bitmap fonts).",
           "# '#' is ink, '.' blank; every glyph has the font's height in rows and its own width",
           "# in columns (without the spacing). 'none' marks a code without a glyph of its own.",
           f"font {font['n']}",
           f"kind {font['kind']}",
           f"height {font['h']}", f"ascent {font['a']}", f"descent {font['d']}",
           "bands {} {} {}".format(*font["bands"]), f"linegap {font['gap']}",
           f"nominal {font['nominal']}", f"maximum {font['maximum']}", f"spacing {font['spacing']}",
           "underline 1", f"style {font['style']}", f"first {font['first']}", f"last {font['last']}", ""]
    only = font.get("only")
    for code in range(font["first"], font["last"] + 1):
        codepoint = unicode_of(code)
        rows = None
        if codepoint is not None and (only is None or chr(codepoint) in only):
            rows = source.cell(codepoint)
        label = f"glyph 0x{code:02X}"
        if codepoint is not None and codepoint > 32:
            label += f" {chr(codepoint)}"
        if rows is None:
            out += [label + " none", ""]
            continue
        if font["style"] == 2:
            rows = fixed(rows, font["nominal"])
        else:
            rows = crop(rows, font["nominal"] if code == 32 else 0)
        if code != 32 and not any("#" in row for row in rows):
            out += [label + " none", ""]
            continue
        out += [label] + rows + [""]
    for label, rows in zip(("cursor", "replacement", "fill"), special_glyphs(font)):
        out += [f"glyph {label}"] + (rows if rows[0] else ["-"] * len(rows)) + [""]
    with open(os.path.join(folder, f"font{font['n']}.txt"), "w", encoding="utf-8") as target:
        target.write("\n".join(out))


def main():
    bdf_folder, folder = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    for font in FONTS:
        write_font(font, folder, bdf_folder)


if __name__ == "__main__":
    main()
