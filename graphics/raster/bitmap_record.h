#pragma once
// An off-screen planar bitmap as drawing meets it: its own copy of the
// raster operation table of its format, its size, the list of rectangles
// that drawing changed since the sheet last took them, and its plane data.
//
// Planar layout: plane p starts p x plane size bytes into the data, row y
// of a plane y x bytes per row bytes into the plane, and pixel x of a row is
// bit 7 - (x mod 8) of byte x / 8. The colour of a pixel is the number
// whose bit p is its bit in plane p.

#include <array>
#include <cstddef>
#include <cstdint>

#include "graphics/addresses.h"
#include "graphics/screen_rect.h"

namespace graphics {

// A raster operation takes the address of its argument record, whose first
// field is the address of the BitmapRecord it draws on.
using RasterOperation = void (*)(void* record);
inline constexpr std::size_t kRasterOperations = 20;
using RasterOperationTable = std::array<RasterOperation, kRasterOperations>;

inline constexpr std::size_t kModifiedRectangles = 8;

struct BitmapRecord {
    RasterOperationTable operations;
    std::int16_t state;  // -1 installed, 0 free
    std::int8_t format;
    std::uint8_t planes;
    std::uint32_t dataSize;  // plane size x planes
    std::int16_t width;
    std::uint16_t bytesPerRow;
    std::uint16_t height;
    std::uint32_t planeSize;  // bytes per row x height
    std::array<ScreenRect, kModifiedRectangles> modified;
    std::int8_t lastModified;    // index of the newest, -1 for an empty list
    std::uint16_t recordingOff;  // 1: drawing records nothing
    std::array<std::int32_t, kModifiedRectangles> costs;
    // The plane data, which follow the record in the bitmap pool.
    std::uint8_t* data;

    std::uint8_t* plane(std::size_t p) const { return data + p * planeSize; }
};

// The bytes of a BitmapRecord in its 32-bit layout, by which the bitmap
// pool is reckoned: 20 operation addresses, the size fields, eight
// rectangles, the list's index and flag, and eight costs.
inline constexpr std::size_t kBitmapHeaderBytes =
    kRasterOperations * kAddressFieldBytes + 18 + kModifiedRectangles * 8 + 1 + 2 + kModifiedRectangles * 4;
static_assert(kBitmapHeaderBytes == 197);

// The cost the modified-rectangle lists weigh a rectangle by: 128 for the
// rectangle, 32 per row and 1 per pixel.
constexpr std::int32_t rectangleCost(const ScreenRect& rect) {
    return std::int32_t{rect.height} * (std::int32_t{rect.width} + 32) + 128;
}

// The bounding box of two rectangles, in 16-bit arithmetic.
constexpr ScreenRect boundingBox(const ScreenRect& a, const ScreenRect& b) {
    const auto left = static_cast<std::int16_t>(a.x < b.x ? a.x : b.x);
    const auto top = static_cast<std::int16_t>(a.y < b.y ? a.y : b.y);
    const int right = a.right() > b.right() ? a.right() : b.right();
    const int bottom = a.bottom() > b.bottom() ? a.bottom() : b.bottom();
    return {left, top, static_cast<std::int16_t>(right - left), static_cast<std::int16_t>(bottom - top)};
}

// Puts the bounding box `merged` of modified rectangles i < j, with its
// cost, into slot i, and fills slot j with the rectangle at `last`.
inline void mergeModifiedPair(BitmapRecord& bitmap, std::size_t i, std::size_t j, std::size_t last,
                              const ScreenRect& merged) {
    bitmap.modified[i] = merged;
    bitmap.costs[i] = rectangleCost(merged);
    if (j < last) {
        bitmap.modified[j] = bitmap.modified[last];
        bitmap.costs[j] = bitmap.costs[last];
    }
}

}  // namespace graphics
