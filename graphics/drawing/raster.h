#pragma once
// The pixel work of bitmap format 0: every drawing combines a source bit s
// with the destination bit d by a write mode, a 4-bit logic code whose bit
// 3 is the result for s = 1, d = 1, bit 2 for 1 and 0, bit 1 for 0 and 1 and
// bit 0 for 0 and 0. Eight codes are implemented (NOR, NOT source, XOR,
// NAND, AND, EQUIV, COPY, OR); every other code leaves the bitmap alone.
// A one-colour operation takes bit p of the colour as the source of plane
// p. The routines trust their caller: coordinates lie inside the bitmap.

#include <array>
#include <cstdint>

#include "graphics/drawing/bitmap.h"
#include "graphics/screen_rect.h"

namespace graphics {

namespace WriteMode {
enum : std::uint8_t {
    nor = 1,
    notSource = 3,
    exclusiveOr = 6,
    nand = 7,
    conjunction = 8,
    equivalence = 9,
    copy = 12,
    disjunction = 14
};
}

bool isImplementedWriteMode(std::uint8_t mode);

using FillPattern = std::array<std::uint8_t, 8>;

// A one-bit source: rows of `stride` bytes, the most significant bit leftmost.
struct MonoSource {
    const std::uint8_t* bits;
    std::uint16_t stride;
    std::int16_t x;  // the source pixel drawn at the rectangle's top-left corner
    std::int16_t y;
};

std::uint8_t raster_getPixel(const BitmapRecord& bitmap, int x, int y);
void raster_putPixel(BitmapRecord& bitmap, int x, int y, std::uint8_t mode, std::uint8_t colour);
void raster_fillRectangle(BitmapRecord& bitmap, const ScreenRect& area, std::uint8_t mode, std::uint8_t colour);
// Fills with an 8 by 8 pattern anchored to the bitmap: foreground where
// the pattern bit is 1, background where it is 0.
void raster_patternFillRectangle(BitmapRecord& bitmap, const ScreenRect& area, std::uint8_t mode,
                                 std::uint8_t foreground, std::uint8_t background, const FillPattern& pattern);
// A thin line from (x, y) to (x + dx, y + direction * dy), from its left
// end (dx and dy not negative, direction +1 downwards and -1 upwards);
// dy = 0 draws nothing. Shallow lines (dx >= 4 dy) are drawn as runs.
void raster_line(BitmapRecord& bitmap, int x, int y, std::uint8_t mode, std::uint8_t colour, int dx, int dy,
                 int direction);
// Draws a one-bit source: foreground where it is 1, background where it is 0.
void raster_putMonoImage(BitmapRecord& bitmap, const ScreenRect& area, const MonoSource& source, std::uint8_t mode,
                         std::uint8_t foreground, std::uint8_t background);

}  // namespace graphics
