#pragma once
// The per-pixel reference model of planar bitmaps and write modes, against
// which the raster operations (which work on whole bytes under masks) and
// the display driver's copies are checked, and measured in the benchmark.
// It knows nothing of bytes but where a pixel's bit lies.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "graphics/raster/bitmap_record.h"
#include "graphics/raster/raster.h"

namespace graphics::reference {

// The truth table of a write mode: bit 2s + d of the code is the result;
// codes other than the eight implemented ones leave the destination.
inline bool writeModeResult(std::uint8_t mode, bool source, bool destination) {
    switch (mode) {
        case 1: case 3: case 6: case 7: case 8: case 9: case 12: case 14:
            return ((mode >> ((source ? 2 : 0) + (destination ? 1 : 0))) & 1) != 0;
        default:
            return destination;
    }
}

inline bool bitAt(const std::uint8_t* row, int x) { return ((row[x / 8] >> (7 - x % 8)) & 1) != 0; }

inline void setBitAt(std::uint8_t* row, int x, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (7 - x % 8));
    row[x / 8] = static_cast<std::uint8_t>(value ? row[x / 8] | mask : row[x / 8] & ~mask);
}

// A bitmap of its own for drawing without the Bitmap module: the format-0
// table, the sizes, and plane data in a vector.
class TestBitmap {
public:
    TestBitmap(int width, int height, int planes) {
        record_.operations = raster_getOperationTable();
        record_.state = -1;
        record_.format = 0;
        record_.planes = static_cast<std::uint8_t>(planes);
        record_.width = static_cast<std::int16_t>(width);
        record_.bytesPerRow = static_cast<std::uint16_t>((width + 7) / 8);
        record_.height = static_cast<std::uint16_t>(height);
        record_.planeSize = std::uint32_t{record_.bytesPerRow} * record_.height;
        record_.dataSize = record_.planeSize * record_.planes;
        record_.lastModified = -1;
        record_.recordingOff = 1;
        data_.assign(record_.dataSize, 0);
        record_.data = data_.data();
    }
    TestBitmap(const TestBitmap&) = delete;
    TestBitmap& operator=(const TestBitmap&) = delete;

    BitmapRecord* record() { return &record_; }
    std::vector<std::uint8_t>& data() { return data_; }

    void randomise(std::mt19937& random) {
        for (std::uint8_t& byte : data_) byte = static_cast<std::uint8_t>(random());
    }

private:
    BitmapRecord record_{};
    std::vector<std::uint8_t> data_;
};

// A copy of a bitmap's planes, drawn into one pixel at a time.
class PixelModel {
public:
    explicit PixelModel(const BitmapRecord& bitmap)
        : bytes_(bitmap.data, bitmap.data + bitmap.dataSize),
          bytesPerRow_(bitmap.bytesPerRow),
          planeSize_(bitmap.planeSize),
          planes_(bitmap.planes) {}

    bool bit(int plane, int x, int y) const { return bitAt(row(plane, y), x); }

    int colour(int x, int y) const {
        int colour = 0;
        for (int plane = 0; plane < planes_; ++plane) colour |= (bit(plane, x, y) ? 1 : 0) << plane;
        return colour;
    }

    // Combines bit p of `colour` into pixel (x, y) of plane p, every plane.
    void draw(std::uint8_t mode, int x, int y, int colour) {
        for (int plane = 0; plane < planes_; ++plane) {
            const bool result = writeModeResult(mode, ((colour >> plane) & 1) != 0, bit(plane, x, y));
            setBitAt(row(plane, y), x, result);
        }
    }

    template <typename ColourAt>
    void fill(std::uint8_t mode, int x, int y, int width, int height, ColourAt colourAt) {
        for (int row = y; row < y + height; ++row) {
            for (int column = x; column < x + width; ++column) draw(mode, column, row, colourAt(column, row));
        }
    }

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::uint8_t* row(int plane, int y) {
        return bytes_.data() + static_cast<std::size_t>(plane) * planeSize_ + static_cast<std::size_t>(y) * bytesPerRow_;
    }
    const std::uint8_t* row(int plane, int y) const {
        return bytes_.data() + static_cast<std::size_t>(plane) * planeSize_ + static_cast<std::size_t>(y) * bytesPerRow_;
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t bytesPerRow_;
    std::size_t planeSize_;
    int planes_;
};

// A rectangle of one-bit source rows copied into a one-bit destination,
// pixel by pixel: destination pixel (x + i, y + j) takes source bit
// bitOffset + i of source row j, inverted when asked.
inline void copyBitsPerPixel(std::uint8_t* destination, std::size_t destinationStride, int x, int y, int width,
                             int height, const std::uint8_t* source, int bitOffset, std::size_t sourceStride,
                             bool invert) {
    for (int j = 0; j < height; ++j) {
        const std::uint8_t* sourceRow = source + static_cast<std::size_t>(j) * sourceStride;
        std::uint8_t* destinationRow = destination + static_cast<std::size_t>(y + j) * destinationStride;
        for (int i = 0; i < width; ++i) setBitAt(destinationRow, x + i, bitAt(sourceRow, bitOffset + i) != invert);
    }
}

}  // namespace graphics::reference
