/*
 * Draws points, lines, polylines and filled rectangles into planar bitmaps and keeps each bitmap's
 * list of changed rectangles. Callers reach the routines through a table of 20 functions, whose
 * wrappers turn an untyped address into the routine's own record type. A drawing routine picks its
 * write mode once through drawInMode and then runs code compiled for that mode, which ends in
 * pixel or span. Nothing is clipped: coordinates must already lie inside the bitmap, which only
 * assertions check. The drawing routines here do not record what they changed; adding a modified
 * rectangle is a separate operation.
 */
#include "graphics/raster/raster.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

#include "graphics/raster/plane_drawing.h"

namespace graphics {
namespace {

using namespace plane_drawing;

// Segments of a polyline that turn back are compared with the previous
// segment, whose pixels are kept; no bitmap is wider or higher than this.
constexpr std::size_t kSegmentStore = 240;

// The four cases of a thin line from its left end; see LineRecord.
template <std::uint8_t Mode>
void thinLine(const BitmapRecord& bitmap, int x, int y, std::uint8_t colour, int dx, int dy, int direction) {
    // A line with dy 0 draws nothing here. The return also protects the shallow case below, which
    // divides by 2 * dy.
    if (dy == 0) return;
    if (dx == dy) {
        for (int k = 0; k <= dx; ++k) pixel<Mode>(bitmap, x + k, y + direction * k, colour);
    } else if (dx < dy) {
        // Steep lines take one pixel per row and move right when the error reaches zero. With dx 1
        // and dy 3 the error runs -1, 1, -3, -1, giving x offsets 0, 0, 1, 1.
        for (int i = 0, error = 2 * dx - dy; i <= dy; ++i, y += direction) {
            pixel<Mode>(bitmap, x, y, colour);
            if (error < 0) {
                error += 2 * dx;
            } else {
                error -= 2 * (dy - dx);
                ++x;
            }
        }
    } else if (dx < 4 * dy) {
        // The extra 1 for upward lines settles ties between two rows. With dx 2 and dy 1 the
        // middle pixel lies half-way: downwards the rows are 0, 1, 1 and upwards 0, 0, -1, so the
        // tie goes to the larger y both times.
        for (int i = 0, error = 2 * dy - dx - (direction < 0 ? 1 : 0); i <= dx; ++i, ++x) {
            pixel<Mode>(bitmap, x, y, colour);
            if (error >= 0) {
                error -= 2 * (dx - dy);
                y += direction;
            } else {
                error += 2 * dy;
            }
        }
    } else {
        // Shallow: one run per row, drawn with the byte masks.
        int error = dx - 2 * dy + (direction > 0 ? 1 : 0);
        for (int remaining = dx + 1; remaining > 0; y += direction) {
            const int quotient = error / (2 * dy);
            const int remainder = error % (2 * dy);
            // With dx 8, dy 1 and direction 1 the error starts at 7, so quotient 3 and remainder 1
            // give a run of 5; the next run works out as 8 and is cut to the 4 pixels left. The
            // cut makes the runs total exactly dx + 1.
            const int run = std::min(remainder == 0 ? quotient + 1 : quotient + 2, remaining);
            colourSpan<Mode>(bitmap, x, y, run, colour);
            error = remainder == 0 ? 2 * (dx - dy) : remainder + 2 * (dx - dy) - 2 * dy;
            x += run;
            remaining -= run;
        }
    }
}

// In these modes a second write of the same colour leaves the pixel as the first did, so polyLine
// need not remember what it drew.
bool drawsTwiceHarmlessly(std::uint8_t mode) {
    using namespace WriteMode;
    return mode == copy || mode == notSource || mode == conjunction || mode == disjunction;
}

// The new segment turns back over the previous one: the previous octant is
// the opposite of the new one or next to it.
bool turnsBack(int previousOctant, int octant) {
    // Adding 8 keeps the remainder from going negative. Octants 0 and 4 differ by 4 and turn back;
    // 7 and 0 differ by 7 and do not.
    const int difference = (previousOctant - octant + 8) % 8;
    return difference >= 3 && difference <= 5;
}

// Draws the first point alone and then each segment without its start, so a vertex shared by two
// segments is written once. In modes where a second write matters, pixels retraced straight after
// a turn are skipped too.
template <std::uint8_t Mode>
void polyLine(const BitmapRecord& bitmap, std::uint8_t colour, std::int16_t count, const RasterPoint* points) {
    pixel<Mode>(bitmap, points[0].x, points[0].y, colour);
    const bool keepsSegments = !drawsTwiceHarmlessly(Mode);
    std::array<RasterPoint, kSegmentStore> previous{};
    std::size_t previousPixels = 0;
    int previousOctant = -1;
    for (std::int16_t i = 1; i < count; ++i) {
        const RasterPoint from = points[i - 1];
        const RasterPoint to = points[i];
        // A repeated point is passed over without touching the stored segment, so the next real
        // segment is still compared with the last one drawn.
        if (from.x == to.x && from.y == to.y) continue;
        Segment segment(from, to);
        const auto pixels = static_cast<std::size_t>(segment.pixels());
        assert(!keepsSegments || pixels <= kSegmentStore);
        const bool compare = keepsSegments && previousOctant >= 0 && turnsBack(previousOctant, segment.octant());
        std::array<RasterPoint, kSegmentStore> current{};
        for (std::size_t k = 1; k <= pixels; ++k) {
            const RasterPoint at = segment.next();
            // The previous segment's pixel k steps back from the shared
            // vertex; its own start point is not among them.
            const bool drawnBefore = compare && k < previousPixels && previous[previousPixels - 1 - k].x == at.x &&
                                     previous[previousPixels - 1 - k].y == at.y;
            // If the previous segment had 5 pixels, its index 4 is the shared vertex, and pixel 1
            // of the new segment is compared with index 3. The bound on k keeps the index from
            // falling below 0.
            if (!drawnBefore) pixel<Mode>(bitmap, at.x, at.y, colour);
            // Skipped pixels are stored as well, because the next segment has to be compared with
            // the whole path of this one.
            if (keepsSegments) current[k - 1] = at;
        }
        previous = current;
        previousPixels = pixels;
        previousOctant = segment.octant();
    }
}

template <std::uint8_t Mode, typename RowSource>
void fillRows(const BitmapRecord& bitmap, int x, int y, int width, int height, RowSource rowSource) {
    assert(width >= 1 && height >= 1);
    // The source receives the row's position in the bitmap, not its distance from the top of the
    // rectangle; the pattern fill depends on this.
    for (int row = y; row < y + height; ++row) {
        span<Mode>(bitmap, x, row, width, [&](std::size_t plane) { return rowSource(row, plane); });
    }
}

// Gives a typed routine the signature the table needs. The cast is unchecked, so the caller must
// pass the record type that belongs to the table position.
template <typename Record, void (*Routine)(Record&)>
void entry(void* record) {
    Routine(*static_cast<Record*>(record));
}

// Stands at positions 2, 15, 18 and 19, since loading a format fails on a null entry.
void raster_none(void*) {}

// The position is the operation's number, so entries must keep their order.
constexpr RasterOperationTable kFormat0Table{
    entry<ByteOffsetRecord, raster_byteOffset>,
    entry<ModifiedRectangleRecord, raster_addModifiedRectangle>,
    raster_none,
    entry<GetPixelRecord, raster_getPixel>,
    entry<PutPixelRecord, raster_putPixel>,
    entry<PutPixelListRecord, raster_putPixelList>,
    entry<HorizontalLineRecord, raster_horizontalLine>,
    entry<VerticalLineRecord, raster_verticalLine>,
    entry<LineRecord, raster_line>,
    entry<PolyLineRecord, raster_polyLine>,
    entry<CircleRecord, raster_circle>,
    entry<FillRectangleRecord, raster_fillRectangle>,
    entry<PatternFillRecord, raster_patternFillRectangle>,
    entry<PolygonFillRecord, raster_fillPolygon>,
    entry<CopyRectangleRecord, raster_copyRectangle>,
    raster_none,
    entry<MonoImageRecord, raster_putMonoImage>,
    entry<ImagePlaneRecord, raster_putImagePlane>,
    raster_none,
    raster_none,
};

}  // namespace

const RasterOperationTable& raster_getOperationTable() { return kFormat0Table; }

void raster_byteOffset(ByteOffsetRecord& record) {
    // The offset counts from the start of a plane and so serves all planes: x 19, y 3 with 13
    // bytes per row gives 39 + 2 = 41.
    record.byteOffset = std::int32_t{record.y} * record.bitmap->bytesPerRow + (record.x >> 3);
}

// Appends a rectangle with its cost, first making room by a merge when all eight places are taken,
// so no change is dropped while recording is on.
void raster_addModifiedRectangle(ModifiedRectangleRecord& record) {
    BitmapRecord& bitmap = *record.bitmap;
    if (bitmap.recordingOff == 1) return;
    constexpr auto last = static_cast<std::int8_t>(kModifiedRectangles - 1);
    if (bitmap.lastModified == last) {
        // Room for the new rectangle: merge at once the first pair whose
        // bounding box costs less than the two, else the pair whose
        // bounding box adds the least.
        std::size_t bestI = 0;
        std::size_t bestJ = 1;
        std::int64_t bestExcess = 0;
        bool found = false;
        for (std::size_t i = 0; i < kModifiedRectangles - 1 && !(found && bestExcess < 0); ++i) {
            for (std::size_t j = i + 1; j < kModifiedRectangles; ++j) {
                const std::int64_t excess = std::int64_t{rectangleCost(boundingBox(bitmap.modified[i], bitmap.modified[j]))} -
                                            bitmap.costs[i] - bitmap.costs[j];
                // The first negative excess is always below the best so far, so it is stored here
                // before the break ends the search.
                if (!found || excess < bestExcess) {
                    bestI = i;
                    bestJ = j;
                    bestExcess = excess;
                    found = true;
                }
                if (excess < 0) break;
            }
        }
        mergeModifiedPair(bitmap, bestI, bestJ, kModifiedRectangles - 1,
                          boundingBox(bitmap.modified[bestI], bitmap.modified[bestJ]));
        // The merge leaves entries 0 to 6 in use; the increment below then puts the new rectangle
        // at 7. On an empty list the same increment goes from -1 to 0.
        bitmap.lastModified = last - 1;
    }
    const auto index = static_cast<std::size_t>(++bitmap.lastModified);
    bitmap.modified[index] = record.rectangle;
    bitmap.costs[index] = rectangleCost(record.rectangle);
}

void raster_getPixel(GetPixelRecord& record) {
    const BitmapRecord& bitmap = *record.bitmap;
    assert(inside(bitmap, record.x, record.y));
    const std::uint8_t mask = pixelMask(record.x);
    record.colour = 0;
    for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
        // Gathers one bit from each plane: a pixel set in planes 0 and 2 only reads as colour 5.
        if ((rowOf(bitmap, plane, record.y)[record.x >> 3] & mask) != 0) {
            record.colour = static_cast<std::uint8_t>(record.colour | (1u << plane));
        }
    }
}

void raster_putPixel(PutPixelRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        pixel<Mode>(bitmap, record.x, record.y, record.colour);
    });
}

// Each entry has its own colour, but the mode is shared by the list. A count of zero draws
// nothing.
void raster_putPixelList(PutPixelListRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        for (std::int16_t i = 0; i < record.count; ++i) {
            const PixelListEntry& entry = record.entries[i];
            pixel<Mode>(bitmap, entry.x, entry.y, entry.colour);
        }
    });
}

void raster_horizontalLine(HorizontalLineRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        // The record holds the length less one, so 0 draws a single pixel and span's minimum of
        // one is met.
        colourSpan<Mode>(bitmap, record.x, record.y, record.lengthMinusOne + 1, record.colour);
    });
}

void raster_verticalLine(VerticalLineRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        for (int y = record.y; y <= record.y + record.lengthMinusOne; ++y) pixel<Mode>(bitmap, record.x, y, record.colour);
    });
}

// The line must be given from its left end, with dx and dy as distances; direction alone says
// whether it runs down (1) or up (-1).
void raster_line(LineRecord& record) {
    assert(record.dx >= 0 && record.dy >= 0 && (record.direction == 1 || record.direction == -1));
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        thinLine<Mode>(bitmap, record.x, record.y, record.colour, record.dx, record.dy, record.direction);
    });
}

void raster_polyLine(PolyLineRecord& record) {
    // At least one point is needed because polyLine draws points[0] before it looks at the count.
    assert(record.count >= 1);
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        polyLine<Mode>(bitmap, record.colour, record.count, record.points);
    });
}

void raster_fillRectangle(FillRectangleRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        fillRows<Mode>(bitmap, record.x, record.y, record.width, record.height,
                       [&](int, std::size_t plane) { return colourByte(record.colour, plane); });
    });
}

void raster_patternFillRectangle(PatternFillRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        fillRows<Mode>(bitmap, record.x, record.y, record.width, record.height, [&](int row, std::size_t plane) {
            // The pattern row follows the bitmap row, and its bits follow x within each byte, so
            // neighbouring fills with one pattern join without a seam.
            const std::uint8_t pattern = record.pattern[row & 7];
            // Set pattern bits take the foreground and clear ones the background. Foreground 1,
            // background 2 and pattern byte 0xF0 give 0xF0 in plane 0 and 0x0F in plane 1.
            return static_cast<std::uint8_t>((colourByte(record.foreground, plane) & pattern) |
                                             (colourByte(record.background, plane) & ~pattern));
        });
    });
}

}  // namespace graphics
