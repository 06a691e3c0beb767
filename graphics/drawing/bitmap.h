#pragma once
// Bitmap (module 31): the 23 off-screen planar bitmaps into which the
// windows draw. All of them live in one static pool laid out at Init from
// the table of 23 slot sizes; an install takes the free slot that fits best
// (the smallest spare room, the lower number on a tie). Rows are whole
// bytes, pixel x in bit 7 - (x mod 8) of byte x / 8; plane p follows plane
// p - 1.
//
// Built: bitmap_init (slot 0) and the Error slots. Windows install, clear
// and remove their bitmaps, and graphic contexts reach them, through the
// library's own functions below. Not built: the other methods and the
// modified-rectangle lists (the sheet recomposes the whole display).

#include <cstdint>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kBitmapModule = 31;
inline constexpr std::int16_t kBitmapSlots = 23;

namespace BitmapCode {
enum : Result {
    notReady = 4100,
    badInstance = 4102,
    argumentGiven = 4110,
    noOperation = 4111,
    noRoom = 4150,
};
}

struct BitmapRecord {
    std::int16_t state;  // -1 installed, 0 free
    std::uint8_t planes;
    std::int16_t width;
    std::uint16_t bytesPerRow;
    std::uint16_t height;
    std::uint32_t planeSize;
    std::uint8_t* data;  // plane 0 first
};

Result bitmap_init(Instance instance, Argument argument);
Result bitmap_error(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor bitmapDescriptor;

// Takes the best-fitting free slot for a bitmap of that size; answers its
// number in `number`. The plane data is not cleared.
Result installBitmap(std::int16_t width, std::uint16_t height, std::uint8_t planes, std::int16_t& number);
void removeBitmap(std::int16_t number);
// The record of an installed bitmap, or nullptr.
BitmapRecord* bitmapRecord(std::int16_t number);
// Fills plane p with ones where bit p of the colour is set, else zeros.
void clearBitmap(BitmapRecord& bitmap, std::uint8_t colour);

}  // namespace graphics
