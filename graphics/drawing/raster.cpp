/*
 * Draws into planar bitmaps by reading, combining and writing back one bit per plane. Rectangle,
 * pattern and one-bit image fills share fillWith and differ only in the function that picks a
 * colour for each position; points and lines use applyPixel directly, except that very shallow
 * lines are built from one-row rectangles. The write mode is checked before any byte is touched.
 * Nothing here clips, so coordinates must already lie inside the bitmap.
 */
#include "graphics/drawing/raster.h"

#include <algorithm>
#include <cstddef>

namespace graphics {
namespace {

bool combine(std::uint8_t mode, bool source, bool destination) {
    // Source and destination form the number of the mode bit to read: for exclusiveOr (6, binary
    // 0110), 1 and 0 select bit 2, giving 1, while 1 and 1 select bit 3, giving 0.
    const int bit = (source ? 2 : 0) + (destination ? 1 : 0);
    return ((mode >> bit) & 1) != 0;
}

std::uint8_t& byteOf(BitmapRecord& bitmap, std::uint8_t plane, int x, int y) {
    return bitmap.data[std::size_t{plane} * bitmap.planeSize + static_cast<std::size_t>(y) * bitmap.bytesPerRow +
                       static_cast<std::size_t>(x / 8)];
}

std::uint8_t maskOf(int x) { return static_cast<std::uint8_t>(0x80 >> (x % 8)); }

// Applies the mode at one pixel in every plane, with bit p of `colour` as
// the source of plane p.
void applyPixel(BitmapRecord& bitmap, int x, int y, std::uint8_t mode, std::uint8_t colour) {
    // The same mask serves all planes, as a pixel has the same place in each; x = 13 gives 0x04 in
    // byte 1 of its row.
    const std::uint8_t mask = maskOf(x);
    for (std::uint8_t plane = 0; plane < bitmap.planes; ++plane) {
        std::uint8_t& byte = byteOf(bitmap, plane, x, y);
        const bool result = combine(mode, ((colour >> plane) & 1) != 0, (byte & mask) != 0);
        byte = static_cast<std::uint8_t>(result ? byte | mask : byte & ~mask);
    }
}

bool sourceBit(const std::uint8_t* bits, std::size_t stride, int x, int y) {
    return (bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x / 8)] & maskOf(x)) != 0;
}

// Calls colourAt with bitmap coordinates, row by row from the top and left to right; an area
// without width or height draws nothing.
template <typename ColourAt>
void fillWith(BitmapRecord& bitmap, const ScreenRect& area, std::uint8_t mode, ColourAt colourAt) {
    if (!isImplementedWriteMode(mode)) return;
    for (int y = area.y; y < area.bottom(); ++y) {
        for (int x = area.x; x < area.right(); ++x) applyPixel(bitmap, x, y, mode, colourAt(x, y));
    }
}

}  // namespace

bool isImplementedWriteMode(std::uint8_t mode) {
    using namespace WriteMode;
    switch (mode) {
        case nor: case notSource: case exclusiveOr: case nand: case conjunction: case equivalence: case copy:
        case disjunction:
            return true;
        default:
            return false;
    }
}

std::uint8_t raster_getPixel(const BitmapRecord& bitmap, int x, int y) {
    std::uint8_t colour = 0;
    for (std::uint8_t plane = 0; plane < bitmap.planes; ++plane) {
        const std::uint8_t* data = bitmap.data + std::size_t{plane} * bitmap.planeSize;
        // Plane p supplies bit p of the answer, so two planes yield 0 to 3.
        if (sourceBit(data, bitmap.bytesPerRow, x, y)) colour = static_cast<std::uint8_t>(colour | (1 << plane));
    }
    return colour;
}

void raster_putPixel(BitmapRecord& bitmap, int x, int y, std::uint8_t mode, std::uint8_t colour) {
    if (isImplementedWriteMode(mode)) applyPixel(bitmap, x, y, mode, colour);
}

void raster_fillRectangle(BitmapRecord& bitmap, const ScreenRect& area, std::uint8_t mode, std::uint8_t colour) {
    fillWith(bitmap, area, mode, [colour](int, int) { return colour; });
}

void raster_line(BitmapRecord& bitmap, int x, int y, std::uint8_t mode, std::uint8_t colour, int dx, int dy,
                 int direction) {
    // The run branch below divides by 2 * dy, so dy must not be zero there. Each branch visits a
    // pixel only once, which matters for exclusiveOr, where a second visit would undo the first.
    if (dy == 0 || !isImplementedWriteMode(mode)) return;
    if (dx == dy) {
        for (int k = 0; k <= dx; ++k) applyPixel(bitmap, x + k, y + direction * k, mode, colour);
    } else if (dx < dy) {
        // Steep lines advance one row per pixel, and x moves when the error reaches zero or more.
        // With dx = 0 the error stays negative, giving a vertical line.
        for (int i = 0, error = 2 * dx - dy; i <= dy; ++i, y += direction) {
            applyPixel(bitmap, x, y, mode, colour);
            if (error < 0) {
                error += 2 * dx;
            } else {
                error -= 2 * (dy - dx);
                ++x;
            }
        }
    } else if (dx < 4 * dy) {
        // The extra 1 for upward lines settles ties, so that a point halfway between two rows
        // takes the lower row in both directions. For dx = 2, dy = 1 the middle pixel lies on y +
        // 1 going down and on y going up.
        for (int i = 0, error = 2 * dy - dx - (direction < 0 ? 1 : 0); i <= dx; ++i, ++x) {
            applyPixel(bitmap, x, y, mode, colour);
            if (error >= 0) {
                error -= 2 * (dx - dy);
                y += direction;
            } else {
                error += 2 * dy;
            }
        }
    } else {
        // Each pass draws one row's run, its length found by division instead of pixel by pixel.
        // For dx = 8, dy = 2 downwards the error starts at 5 and the runs are 3, 4 and 2 pixels,
        // together dx + 1. Here a halfway point takes the upper row.
        int error = dx - 2 * dy + (direction > 0 ? 1 : 0);
        for (int remaining = dx + 1; remaining > 0; y += direction) {
            const int quotient = error / (2 * dy);
            const int remainder = error % (2 * dy);
            // The last run is cut to what remains, so the line ends exactly at x + dx.
            const int run = std::min(remainder == 0 ? quotient + 1 : quotient + 2, remaining);
            raster_fillRectangle(bitmap, ScreenRect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                                                    static_cast<std::int16_t>(run), 1},
                                 mode, colour);
            error = remainder == 0 ? 2 * (dx - dy) : remainder + 2 * (dx - dy) - 2 * dy;
            x += run;
            remaining -= run;
        }
    }
}

void raster_patternFillRectangle(BitmapRecord& bitmap, const ScreenRect& area, std::uint8_t mode,
                                 std::uint8_t foreground, std::uint8_t background, const FillPattern& pattern) {
    fillWith(bitmap, area, mode, [&](int x, int y) {
        // The pattern is a one-byte-wide source: the pixel at x = 10, y = 17 reads mask 0x20 of
        // byte 1.
        return sourceBit(pattern.data(), 1, x % 8, y % 8) ? foreground : background;
    });
}

void raster_putMonoImage(BitmapRecord& bitmap, const ScreenRect& area, const MonoSource& source, std::uint8_t mode,
                         std::uint8_t foreground, std::uint8_t background) {
    fillWith(bitmap, area, mode, [&](int x, int y) {
        // Shifts the bitmap position into the source: with area.x = 10 and source.x = 3, column 12
        // reads source column 5.
        const bool set = sourceBit(source.bits, source.stride, source.x + x - area.x, source.y + y - area.y);
        return set ? foreground : background;
    });
}

}  // namespace graphics
