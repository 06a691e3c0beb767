#pragma once
// Bitmap (module 31): the 23 off-screen planar bitmaps into which
// everything on the display is drawn, one per window that shows graphics.
// All of them live in one static pool laid out at Init from the table of
// 23 slot sizes; an install takes the free slot that fits best (the least
// spare room, the lower number on a tie) and copies the raster operation
// table of the bitmap's format into its record. Drawing does not go
// through these methods: a graphic context fetches the record once with
// GetHandle and calls the record's own table.
//
// Each bitmap keeps up to eight rectangles that drawing changed while
// recording is on; the sheet merges them where one bounding box costs no
// more than the two it replaces, and takes them off newest first.
//
// An explicitly numbered instance becomes the current bitmap before the
// other checks, so it stays current when the method then fails; a number
// above 22 fails with 10907 and leaves the previous current bitmap.

#include <cstdint>

#include "graphics/raster/bitmap_record.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kBitmapModule = 31;
inline constexpr std::int16_t kBitmapSlots = 23;
inline constexpr Instance kNewBitmap = -3;

namespace BitmapCode {
enum : Result {
    notReady = 4100,
    poolTooSmall = 4101,
    badInstance = 4102,
    noArgument = 4109,
    argumentGiven = 4110,
    noOperation = 4111,
    formatWithoutTable = 4112,
    operationMissing = 4113,
    noPoolMemory = 4117,
    badFormat = 4118,
    formatNotLoaded = 4119,
    noCurrentBitmap = 4121,
    notInstalled = 4124,
    badControlCode = 4133,
    noRoom = 4150,
    beyondTable = 10907,
};
}

// Control codes of bitmap_controlModifiedRectangle.
namespace ModifiedRectangleControl {
enum : std::int8_t { empty = 0, merge = 1, recordOn = 2, recordOff = 3 };
}

struct BitmapInstallRecord {
    std::int16_t width;
    std::uint16_t height;
    std::int8_t format;
    std::uint8_t planes;
    std::int16_t number;  // out
};

struct BitmapClearRecord {
    std::uint8_t colour;
};

struct ModifiedRectangleAnswer {
    std::uint8_t valid;  // out: 0 when the list was empty
    ScreenRect rectangle;
};

struct ModifiedRectangleControlRecord {
    std::int8_t code;
};

struct BitmapPhysicalInfo {
    std::uint8_t* data;        // out: the first byte of plane 0
    std::uint16_t unusedBits;  // out: at the end of each row
    std::uint32_t planeSize;   // out
};

struct BitmapLogicalInfo {
    std::uint8_t format;
    std::uint8_t planes;
    std::int16_t width;
    std::uint16_t height;
};

struct BitmapHandleRecord {
    BitmapRecord* record;  // out: valid while the bitmap is installed
};

Result bitmap_init(Instance instance, Argument argument);
// Instance -3; argument: BitmapInstallRecord. Answers 1.
Result bitmap_install(Instance instance, Argument argument);
// Instance n or -1, no argument.
Result bitmap_remove(Instance instance, Argument argument);
Result bitmap_error(Instance instance, Argument argument);
// Plane p all ones where bit p of the colour is set, else all zeros.
Result bitmap_clear(Instance instance, Argument argument);
// Takes the newest modified rectangle off the list. Answers 1.
Result bitmap_getModifiedRectangle(Instance instance, Argument argument);
Result bitmap_controlModifiedRectangle(Instance instance, Argument argument);
Result bitmap_getPhysicalInfo(Instance instance, Argument argument);  // answers 1
Result bitmap_getLogicalInfo(Instance instance, Argument argument);   // answers 1
Result bitmap_getHandle(Instance instance, Argument argument);        // answers 1

extern const kernel::ModuleDescriptor bitmapDescriptor;

}  // namespace graphics
