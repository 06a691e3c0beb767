// The block entries of the planar format: polygon fills between two edge
// chains (13), copies within a bitmap (14), one-bit sources into every
// plane (16) and into one plane (17). Copies and one-bit sources move whole
// bytes, shifting a window of source bytes onto each destination byte and
// masking only the first and last byte of a row.

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "graphics/raster/plane_drawing.h"
#include "graphics/raster/raster.h"

namespace graphics {
namespace {

using namespace plane_drawing;

// The bytes of a run of n >= 1 pixels from x in its row, by their index
// from the run's first byte: the edge masks on the first and last.
class RunBytes {
public:
    RunBytes(int x, int n) : masks_(runMasks(x, n)) {
        count_ = (masks_.left != 0 ? 1 : 0) + masks_.wholeBytes + (masks_.right != 0 ? 1 : 0);
    }

    int count() const { return count_; }
    std::size_t byteAt(int k) const { return masks_.firstByte + static_cast<std::size_t>(k); }
    std::uint8_t maskAt(int k) const {
        if (k == 0 && masks_.left != 0) return masks_.left;
        if (k == count_ - 1 && masks_.right != 0) return masks_.right;
        return 0xFF;
    }

private:
    RunMasks masks_;
    int count_;
};

// Combines a run of source bits into a destination row: destination pixel
// x + i takes source pixel sourceX + i. Right to left when asked, so that a
// source further left in the same row is read before it is overwritten.
template <std::uint8_t Mode>
void combineRun(std::uint8_t* destination, const std::uint8_t* source, int x, int sourceX, int width,
                bool rightToLeft, bool invert) {
    const RunBytes run(x, width);
    const int lastSourceByte = (sourceX + width - 1) >> 3;
    const auto combineAt = [&](int k) {
        const std::size_t index = run.byteAt(k);
        const int firstBit = static_cast<int>(index) * 8 + sourceX - x;
        std::uint8_t bits = sourceBitsAt(source, firstBit, lastSourceByte);
        if (invert) bits = static_cast<std::uint8_t>(~bits);
        const std::uint8_t mask = run.maskAt(k);
        destination[index] = combineByte<Mode>(destination[index], mask, bits & mask);
    };
    if (rightToLeft) {
        for (int k = run.count() - 1; k >= 0; --k) combineAt(k);
    } else {
        for (int k = 0; k < run.count(); ++k) combineAt(k);
    }
}

// A run of one constant source bit in a plane's row.
template <std::uint8_t Mode>
void constantRun(std::uint8_t* row, int x, int width, bool set) {
    const std::uint8_t bits = set ? 0xFF : 0x00;
    forEachRunByte(row, runMasks(x, width), [bits](std::uint8_t& byte, std::uint8_t mask, std::size_t) {
        byte = combineByte<Mode>(byte, mask, bits & mask);
    });
}

// ---- entry 13: polygon fill ----

// The pixels of a chain of polyline segments, row by row from its start
// down: each edge is stepped from its upper vertex, one pixel at a time.
class ChainWalker {
public:
    ChainWalker(RasterPoint start, const PolygonEdge* edges, int count)
        : edges_(edges), count_(count), at_(start), vertex_(start), segment_(start, start) {}

    // The smallest (or, for a right chain, the largest) x of the chain's
    // pixels on row y; false when the chain has none there. Rows are asked
    // for from the top down.
    bool extremeOnRow(int y, bool leftmost, int& x) {
        bool found = false;
        while (!done_ && at_.y <= y) {
            if (at_.y == y) {
                x = !found ? at_.x : (leftmost ? std::min<int>(x, at_.x) : std::max<int>(x, at_.x));
                found = true;
            }
            advance();
        }
        return found;
    }

private:
    void advance() {
        while (remaining_ == 0) {
            if (edge_ == count_) {
                done_ = true;
                return;
            }
            const PolygonEdge& edge = edges_[edge_++];
            const RasterPoint end{edge.x, edge.y};
            segment_ = Segment(vertex_, end);
            remaining_ = segment_.pixels();
            vertex_ = end;
        }
        at_ = segment_.next();
        --remaining_;
    }

    const PolygonEdge* edges_;
    int count_;
    int edge_ = 0;
    RasterPoint at_;      // the next pixel not yet taken
    RasterPoint vertex_;  // the end of the edge being stepped
    Segment segment_;
    int remaining_ = 0;
    bool done_ = false;
};

template <std::uint8_t Mode>
void fillPolygon(const BitmapRecord& bitmap, const PolygonFillRecord& record) {
    ChainWalker left(record.leftStart, record.edges, record.leftEdges);
    ChainWalker right(record.rightStart, record.edges + record.leftEdges, record.rightEdges);
    const int bottom = record.leftEdges == 0 ? record.leftStart.y : record.edges[record.leftEdges - 1].y;
    for (int y = record.leftStart.y; y <= bottom; ++y) {
        int l = 0;
        int r = 0;
        const bool hasLeft = left.extremeOnRow(y, true, l);
        const bool hasRight = right.extremeOnRow(y, false, r);
        // Chains of a convex polygon reach every row; a row one of them
        // misses gets the other's pixel alone.
        if (!hasLeft && !hasRight) continue;
        if (!hasLeft) l = r;
        if (!hasRight || r < l) r = l;
        colourSpan<Mode>(bitmap, l, y, r - l + 1, record.colour);
    }
}

// ---- entry 16: one-bit source into every plane ----

// A source that starts on a byte boundary and is at most 24 pixels wide
// (every glyph): one 32-bit word per row, shifted onto the destination.
template <std::uint8_t Mode>
void putNarrowMonoImage(const BitmapRecord& bitmap, const MonoImageRecord& record) {
    const int shift = record.x & 7;
    const int sourceBytes = (record.width + 7) / 8;
    const std::uint32_t widthMask = ~std::uint32_t{0} << (32 - record.width);
    const std::uint32_t mask = widthMask >> shift;
    for (int row = 0; row < record.height; ++row) {
        const std::uint8_t* source =
            record.source + static_cast<std::size_t>(record.sourceY + row) * static_cast<std::size_t>(record.stride) +
            static_cast<std::size_t>(record.sourceX >> 3);
        std::uint32_t word = 0;
        for (int k = 0; k < sourceBytes; ++k) word |= std::uint32_t{source[k]} << (24 - 8 * k);
        const std::uint32_t bits = (word & widthMask) >> shift;
        for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
            const bool fg = ((record.foreground >> plane) & 1) != 0;
            const bool bg = ((record.background >> plane) & 1) != 0;
            // The source bits where the foreground has this plane set, their
            // complement where the background has. Written as one or of two
            // terms because GCC 12's value range pass turns the nested choice
            // between mask, 0, bits and ~bits into mask alone at -O2 and up.
            const std::uint32_t planeBits = (fg ? bits : 0) | (bg ? ~bits & mask : 0);
            std::uint8_t* destination = rowOf(bitmap, plane, record.y + row) + (record.x >> 3);
            for (int k = 0; k < 4; ++k) {
                const auto byteMask = static_cast<std::uint8_t>(mask >> (24 - 8 * k));
                if (byteMask == 0) continue;
                const auto byteBits = static_cast<std::uint8_t>(planeBits >> (24 - 8 * k));
                destination[k] = combineByte<Mode>(destination[k], byteMask, byteBits & byteMask);
            }
        }
    }
}

template <std::uint8_t Mode>
void putMonoImage(const BitmapRecord& bitmap, const MonoImageRecord& record) {
    if ((record.sourceX & 7) == 0 && record.width <= 24) {
        putNarrowMonoImage<Mode>(bitmap, record);
        return;
    }
    for (int row = 0; row < record.height; ++row) {
        const std::uint8_t* source =
            record.source + static_cast<std::size_t>(record.sourceY + row) * static_cast<std::size_t>(record.stride);
        for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
            const bool fg = ((record.foreground >> plane) & 1) != 0;
            const bool bg = ((record.background >> plane) & 1) != 0;
            std::uint8_t* destination = rowOf(bitmap, plane, record.y + row);
            if (fg == bg) {
                constantRun<Mode>(destination, record.x, record.width, fg);
            } else {
                combineRun<Mode>(destination, source, record.x, record.sourceX, record.width, false, !fg);
            }
        }
    }
}

}  // namespace

void raster_fillPolygon(PolygonFillRecord& record) {
    drawInMode(record, record.mode,
               [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) { fillPolygon<Mode>(bitmap, record); });
}

void raster_copyRectangle(CopyRectangleRecord& record) {
    if (record.width <= 0 || record.height == 0) return;
    [[maybe_unused]] const BitmapRecord& target = *record.bitmap;
    assert(inside(target, record.x, record.y) && inside(target, record.sourceX, record.sourceY) &&
           inside(target, record.x + record.width - 1, record.y + record.height - 1) &&
           inside(target, record.sourceX + record.width - 1, record.sourceY + record.height - 1));
    const bool rightToLeft = record.sourceX < record.x;
    const bool upwards = record.sourceY < record.y;
    drawInMode(record, record.mode, [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) {
        for (int k = 0; k < record.height; ++k) {
            const int row = upwards ? record.height - 1 - k : k;
            for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
                combineRun<Mode>(rowOf(bitmap, plane, record.y + row), rowOf(bitmap, plane, record.sourceY + row),
                                 record.x, record.sourceX, record.width, rightToLeft, false);
            }
        }
    });
}

void raster_putMonoImage(MonoImageRecord& record) {
    if (record.width <= 0 || record.height <= 0) return;
    drawInMode(record, record.mode,
               [&]<std::uint8_t Mode>(const BitmapRecord& bitmap) { putMonoImage<Mode>(bitmap, record); });
}

void raster_putImagePlane(ImagePlaneRecord& record) {
    if (record.width <= 0 || record.height == 0) return;
    const BitmapRecord& bitmap = *record.bitmap;
    assert(record.plane < bitmap.planes);
    const auto rowAt = [&](int row) { return rowOf(bitmap, record.plane, record.y + row); };
    if (isSourceFreeCode(record.mode)) {
        for (int row = 0; row < record.height; ++row) {
            forEachRunByte(rowAt(row), runMasks(record.x, record.width),
                           [&](std::uint8_t& byte, std::uint8_t mask, std::size_t) {
                               byte = combineSourceFree(record.mode, byte, mask);
                           });
        }
        return;
    }
    withWriteMode(record.mode, [&](auto constant) {
        constexpr std::uint8_t Mode = decltype(constant)::value;
        for (int row = 0; row < record.height; ++row) {
            const std::uint8_t* source = record.source + static_cast<std::size_t>(record.sourceY + row) * record.stride;
            combineRun<Mode>(rowAt(row), source, record.x, record.sourceX, record.width, false, false);
        }
    });
}

}  // namespace graphics
