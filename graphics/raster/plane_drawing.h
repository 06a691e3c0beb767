#pragma once
// The inner pieces of the raster operations of the planar format: rows of
// a plane, single pixels, runs under their edge masks, the choice of the
// write mode once per call, and the stepping of a polyline segment. Only
// the raster operations include this.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "graphics/raster/bitmap_record.h"
#include "graphics/raster/raster.h"
#include "graphics/raster/write_mode.h"

namespace graphics::plane_drawing {

[[maybe_unused]] inline bool inside(const BitmapRecord& bitmap, int x, int y) {
    return x >= 0 && x < bitmap.width && y >= 0 && y < bitmap.height;
}

inline std::uint8_t* rowOf(const BitmapRecord& bitmap, std::size_t plane, int y) {
    return bitmap.plane(plane) + static_cast<std::size_t>(y) * bitmap.bytesPerRow;
}

// The source byte of one plane for a one-colour operation.
inline std::uint8_t colourByte(std::uint8_t colour, std::size_t plane) {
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

// A polyline segment stepped from its start point (which is not part of
// it): octant, major and minor steps and the starting error of its table.
// It covers the same pixels whichever end it starts from.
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
    // The pixels after the start point, the last of them the end point.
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

}  // namespace graphics::plane_drawing
