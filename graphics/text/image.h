#pragma once
// Image (module 10): the built-in pictures of the front panel, installed at
// start-up and drawn by Graphic - PutImage. The table of pictures is ROM
// data handed over at start-up; their artwork is not in the firmware yet,
// so the built-in table is empty and every picture number is refused.
//
// Built: Init, Install, the Error slots and GetInfo (slot 7), for pictures
// of one plain plane. Not built: Remove, GetImage, GetPixel, several
// planes, the one-value-per-pixel organisation and run-length packing.

#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace graphics {

using kernel::Argument;
using kernel::Instance;
using kernel::Result;

inline constexpr std::uint8_t kImageModule = 10;
inline constexpr std::size_t kMostImages = 20;

namespace ImageCode {
enum : Result {
    notInitialised = 2000,
    notInstalled = 2001,
    badInstance = 2003,
    alreadyInstalled = 2005,
    badInstallInstance = 2081,
    noArgument = 2082,
    argumentGiven = 2087,
    noOperation = 2099,
};
}

// A picture of one plain plane: rows of (width + 7) / 8 bytes, top row
// first, the most significant bit the leftmost pixel.
struct ImageDefinition {
    std::uint16_t width;
    std::uint16_t height;
    std::uint16_t pixelWidth;  // in sheet units
    std::uint16_t pixelHeight;
    const std::uint8_t* bits;
};

// The GetInfo record: 10 bytes {u16 width; u16 height; u8 organisation;
// u8 planes; u16 pixel width; u16 pixel height}.
inline constexpr std::size_t kImageInfoBytes = 10;

Result image_init(Instance instance, Argument argument);
Result image_install(Instance instance, Argument argument);
Result image_error(Instance instance, Argument argument);
Result image_getInfo(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor imageDescriptor;

// Hands over the table of pictures (at most 20); before Init.
void image_useDefinitions(std::span<const ImageDefinition> definitions);
// An installed picture, or nullptr.
const ImageDefinition* installedImage(std::int16_t image);

}  // namespace graphics
