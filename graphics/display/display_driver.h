#pragma once
// Dispvga4, framework driver 105: the display driver of the front panel's
// 240 by 64 pixel, one-bit display. It owns the processor's LCD controller
// and the display frame (LcdFrameBuffer, modules/board/lcd_frame.h), which
// it reaches through the uncached window 0x20000000. It reports the
// panel's size, writes rectangles into the frame (copied from a bitmap
// plane, whole bytes shifted into place under edge masks, or filled) and
// takes colour control requests (layers on and off, layer colours, the
// background colour), from which it sets the controller's sixteen-entry
// colour RAM: a set frame bit always shows the opposite of the background.
//
// The driver runs in the user-interface process only. Other threads read
// the frame through modules::SnapshotLcdFrame(), never through the driver.

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/drivers/driver_table.h"
#include "kernel/core/framework_call.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint16_t kPanelWidth = 240;
inline constexpr std::uint16_t kPanelHeight = 64;
inline constexpr std::uint16_t kFrameBytesPerRow = (kPanelWidth + 7) / 8;


// The LCD controller's registers, by their offsets in the processor's
// internal register block.
namespace LcdRegister {
enum : std::uint32_t {
    sdcr = 0x030,
    lccr = 0x840,
    lchcr = 0x844,
    lcvcr = 0x848,
    lcfaa = 0x850,
    pdpar = 0x972,
    colourRam = 0xE00,  // sixteen 16-bit entries
};
}
inline constexpr std::size_t kColourRamEntries = 16;

namespace DisplayCode {
enum : Result {
    notInitialised = 11500,
    badInstance = 11501,
    builtInRefused = 11502,
    badRequest = 11504,
    alreadyInstalled = 11505,
    notInstalled = 11506,
    noOperation = 11507,
};
}

// A colour value: components 0 to 255 and a flags byte.
struct ColourValue {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    std::uint8_t flags;
    bool operator==(const ColourValue&) const = default;
};

// Plane operations of an output request.
namespace PlaneOperation {
enum : std::uint8_t { fillZeros = 0, copyInverted = 3, copy = 12, fillOnes = 15, none = 0x40 };
}

struct DisplayPlaneRecord {
    const std::uint8_t* source;  // nullptr for fills and unused planes
    std::int16_t bitOffset;      // of the first source pixel from the source byte's top bit
    std::uint16_t rowSkip;       // source row length in bits minus the width
    std::uint8_t operation;
};

// One rectangle for the frame.
struct DisplayOutputRequest {
    std::int16_t firstLayer;  // plane records 0 to 3 - firstLayer take part
    std::uint16_t x;
    std::uint16_t y;
    std::uint16_t width;
    std::uint16_t height;
    std::array<DisplayPlaneRecord, 4> planes;
};

namespace LayerOperation {
enum : std::uint16_t { keep = 9998, on = 9995, off = 9994 };
}
inline constexpr std::uint16_t kSetColours = 9997;
inline constexpr std::uint16_t kBackgroundBits = 0;

// One colour control request.
struct DisplayControlRequest {
    std::uint16_t layerOperation;
    std::uint16_t layer;
    std::uint8_t reserved0;
    std::uint16_t reserved1;
    std::uint16_t reserved2;
    std::uint16_t paletteOperation;
    std::uint16_t bits;  // kBackgroundBits, 1 to 4, or LayerOperation::keep
    const ColourValue* colours;
};

// A panel description; install takes the built-in one for argument -1.
struct DisplayParameters {
    std::uint16_t width;
    std::uint16_t height;
    std::array<std::uint8_t, 4> unread;
    std::int8_t mode;  // 0 or 1
    std::uint32_t passThrough;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

struct DisplayInfo {
    std::int16_t installed;
    std::uint16_t width;
    std::uint16_t height;
    std::uint32_t frameAddress;
    std::uint16_t constant4;
    std::uint32_t passThrough;
    std::uint8_t constant4b;
    std::uint16_t constant9998a;
    std::uint16_t constant9998b;
    std::uint16_t constant1a;
    std::uint16_t constant1b;
    std::uint8_t constant1c;
};

Result dispvga4_initDriver(Instance instance, Argument argument);
Result dispvga4_test(Instance instance, Argument argument);
// Clears the five bytes of the caller's record after its first four.
Result dispvga4_input(Instance instance, Argument argument);
Result dispvga4_outputDriver(Instance instance, Argument argument);
Result dispvga4_getInfo(Instance instance, Argument argument);
Result displcd_outctlDriver(Instance instance, Argument argument);
Result dispvga4_installDriver(Instance instance, Argument argument);
Result dispvga4_removeDriver(Instance instance, Argument argument);
Result dispvga4_error(Instance instance, Argument argument);

extern const kernel::DriverTable displayDriverTable;

}  // namespace graphics
