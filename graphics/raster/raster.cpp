#include "graphics/raster/raster.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>

namespace graphics {
namespace {

// Segments of a polyline that turn back are compared with the previous
// segment, whose pixels are kept; no bitmap is wider or higher than this.
constexpr std::size_t kSegmentStore = 240;

[[maybe_unused]] bool inside(const BitmapRecord& bitmap, int x, int y) {
    return x >= 0 && x < bitmap.width && y >= 0 && y < bitmap.height;
}

std::uint8_t* rowOf(const BitmapRecord& bitmap, std::size_t plane, int y) {
    return bitmap.plane(plane) + static_cast<std::size_t>(y) * bitmap.bytesPerRow;
}

// The source byte of one plane for a one-colour operation.
std::uint8_t colourByte(std::uint8_t colour, std::size_t plane) {
    return ((colour >> plane) & 1) != 0 ? 0xFF : 0x00;
}

template <std::uint8_t Mode>
void pixel(const BitmapRecord& bitmap, int x, int y, std::uint8_t colour) {
    assert(inside(bitmap, x, y));
    const std::uint8_t mask = pixelMask(x);
    const std::size_t offset = static_cast<std::size_t>(y) * bitmap.bytesPerRow + static_cast<std::size_t>(x >> 3);
    for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
        std::uint8_t& byte = bitmap.plane(plane)[offset];
        byte = combineByte<Mode>(byte, mask, colourByte(colour, plane) & mask);
    }
}

// A run of n pixels from (x, y) in every plane; `source(plane)` is the
// source byte of the plane, whose bit 7 - (x mod 8) stands for pixel x.
template <std::uint8_t Mode, typename Source>
void span(const BitmapRecord& bitmap, int x, int y, int n, Source source) {
    assert(n >= 1 && inside(bitmap, x, y) && inside(bitmap, x + n - 1, y));
    const RunMasks masks = runMasks(x, n);
    for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
        const std::uint8_t bits = source(plane);
        forEachRunByte(rowOf(bitmap, plane, y), masks, [bits](std::uint8_t& byte, std::uint8_t mask, std::size_t) {
            byte = combineByte<Mode>(byte, mask, bits & mask);
        });
    }
}

template <std::uint8_t Mode>
void colourSpan(const BitmapRecord& bitmap, int x, int y, int n, std::uint8_t colour) {
    span<Mode>(bitmap, x, y, n, [colour](std::size_t plane) { return colourByte(colour, plane); });
}

// Draws in the record's mode; does nothing for the codes not implemented.
template <typename Record, typename Draw>
void drawInMode(Record& record, std::uint8_t mode, Draw draw) {
    withWriteMode(mode, [&](auto constant) { draw.template operator()<decltype(constant)::value>(*record.bitmap); });
}

// The four cases of a thin line from its left end; see LineRecord.
template <std::uint8_t Mode>
void thinLine(const BitmapRecord& bitmap, int x, int y, std::uint8_t colour, int dx, int dy, int direction) {
    if (dy == 0) return;
    if (dx == dy) {
        for (int k = 0; k <= dx; ++k) pixel<Mode>(bitmap, x + k, y + direction * k, colour);
    } else if (dx < dy) {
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
            const int run = std::min(remainder == 0 ? quotient + 1 : quotient + 2, remaining);
            colourSpan<Mode>(bitmap, x, y, run, colour);
            error = remainder == 0 ? 2 * (dx - dy) : remainder + 2 * (dx - dy) - 2 * dy;
            x += run;
            remaining -= run;
        }
    }
}

// A polyline segment stepped from its start point (which is not part of
// it): octant, major and minor steps and the starting error of its table.
class Segment {
public:
    Segment(RasterPoint from, RasterPoint to) : x_(from.x), y_(from.y) {
        const int dx = to.x - from.x;
        const int dy = to.y - from.y;
        const int ax = std::abs(dx);
        const int ay = std::abs(dy);
        xMajor_ = ay <= ax;
        stepX_ = dx >= 0 ? 1 : -1;
        stepY_ = dy >= 0 ? 1 : -1;
        major_ = xMajor_ ? ax : ay;
        minor_ = xMajor_ ? ay : ax;
        octant_ = octantOf(dx, dy, xMajor_);
        const bool minorBackwards = xMajor_ ? dy < 0 : dx < 0;
        error_ = 2 * minor_ - major_ - (minorBackwards ? 1 : 0);
    }

    int octant() const { return octant_; }
    int pixels() const { return major_; }

    RasterPoint next() {
        const bool minorStep = error_ >= 0;
        error_ += minorStep ? -2 * (major_ - minor_) : 2 * minor_;
        if (xMajor_ || minorStep) x_ += stepX_;
        if (!xMajor_ || minorStep) y_ += stepY_;
        return {static_cast<std::int16_t>(x_), static_cast<std::int16_t>(y_)};
    }

private:
    static int octantOf(int dx, int dy, bool xMajor) {
        if (dy < 0) return dx >= 0 ? (xMajor ? 0 : 1) : (xMajor ? 3 : 2);
        return dx < 0 ? (xMajor ? 4 : 5) : (xMajor ? 7 : 6);
    }

    int x_;
    int y_;
    bool xMajor_;
    int stepX_;
    int stepY_;
    int major_;
    int minor_;
    int octant_;
    int error_;
};

bool drawsTwiceHarmlessly(std::uint8_t mode) {
    using namespace WriteMode;
    return mode == copy || mode == notSource || mode == conjunction || mode == disjunction;
}

// The new segment turns back over the previous one: the previous octant is
// the opposite of the new one or next to it.
bool turnsBack(int previousOctant, int octant) {
    const int difference = (previousOctant - octant + 8) % 8;
    return difference >= 3 && difference <= 5;
}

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
            if (!drawnBefore) pixel<Mode>(bitmap, at.x, at.y, colour);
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
    for (int row = y; row < y + height; ++row) {
        span<Mode>(bitmap, x, row, width, [&](std::size_t plane) { return rowSource(row, plane); });
    }
}

bool monoSourceBit(const MonoImageRecord& record, int column, int row) {
    const int x = record.sourceX + column;
    const std::size_t offset = static_cast<std::size_t>(record.sourceY + row) * static_cast<std::size_t>(record.stride) +
                               static_cast<std::size_t>(x >> 3);
    return (record.source[offset] & pixelMask(x)) != 0;
}

template <typename Record, void (*Routine)(Record&)>
void entry(void* record) {
    Routine(*static_cast<Record*>(record));
}

void raster_none(void*) {}

// The block operations of entries 13, 14 and 17 are not built yet: they
// draw nothing.
void raster_blockNotBuilt(void*) {}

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
    raster_none,
    entry<FillRectangleRecord, raster_fillRectangle>,
    entry<PatternFillRecord, raster_patternFillRectangle>,
    raster_blockNotBuilt,
    raster_blockNotBuilt,
    raster_none,
    entry<MonoImageRecord, raster_putMonoImage>,
    raster_blockNotBuilt,
    raster_none,
    raster_none,
};

}  // namespace

const RasterOperationTable& raster_getOperationTable() { return kFormat0Table; }

void raster_byteOffset(ByteOffsetRecord& record) {
    record.byteOffset = std::int32_t{record.y} * record.bitmap->bytesPerRow + (record.x >> 3);
}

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
        colourSpan<Mode>(bitmap, record.x, record.y, record.lengthMinusOne + 1, record.colour);
    });
}

void raster_verticalLine(VerticalLineRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        for (int y = record.y; y <= record.y + record.lengthMinusOne; ++y) pixel<Mode>(bitmap, record.x, y, record.colour);
    });
}

void raster_line(LineRecord& record) {
    assert(record.dx >= 0 && record.dy >= 0 && (record.direction == 1 || record.direction == -1));
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        thinLine<Mode>(bitmap, record.x, record.y, record.colour, record.dx, record.dy, record.direction);
    });
}

void raster_polyLine(PolyLineRecord& record) {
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
            const std::uint8_t pattern = record.pattern[row & 7];
            return static_cast<std::uint8_t>((colourByte(record.foreground, plane) & pattern) |
                                             (colourByte(record.background, plane) & ~pattern));
        });
    });
}

void raster_putMonoImage(MonoImageRecord& record) {
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        for (int row = 0; row < record.height; ++row) {
            for (int column = 0; column < record.width; ++column) {
                const bool set = monoSourceBit(record, column, row);
                pixel<Mode>(bitmap, record.x + column, record.y + row, set ? record.foreground : record.background);
            }
        }
    });
}

}  // namespace graphics
