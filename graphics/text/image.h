#pragma once
// Image (module 10): the 20 built-in pictures of the front panel (icons,
// marks and rulers), installed at start-up and drawn by Graphic -
// PutImage. The module answers an image's size and format, where the data
// of one of its planes lies, and the value of one pixel; it never draws.
//
// A definition allows up to 8 planes, one bit per pixel per plane or one
// value per pixel, and run-length packed planes; the built-in images
// (data/screens/images, made into ROM tables at build time) are all one
// plain plane. Packed planes are decoded incrementally: pixels asked for
// in increasing order cost one pass over the data.

#include <array>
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
inline constexpr std::size_t kMostPlanes = 8;

namespace ImageCode {
enum : Result {
    notInitialised = 2000,
    notInstalled = 2001,
    badInstance = 2003,
    alreadyInstalled = 2005,
    packedValuePlane = 2065,
    badPlane = 2066,
    pixelOutside = 2067,
    badOrganisation = 2068,
    badInstallInstance = 2081,
    noArgument = 2082,
    argumentGiven = 2087,
    noOperation = 2099,
};
}

namespace PlaneContent {
enum : std::uint8_t { allOnes = 0, allZeros = 1, data = 2 };
}

struct ImagePlane {
    std::uint8_t packed;     // 0 plain bits, otherwise run-length packed
    std::uint8_t codeWidth;  // bits of a packed plane's codes, 1 to 7
    std::uint32_t offset;    // of the plane's data from the image data
    std::uint32_t size;
    std::uint8_t content;    // PlaneContent
};
// An unused plane entry.
inline constexpr ImagePlane kNoPlane{0xFF, 0xFF, 0, 0, 0};

struct ImageDefinition {
    std::uint16_t width;
    std::uint16_t height;
    std::uint8_t organisation;  // 0 planar, 1 one value per pixel
    std::uint8_t planes;
    std::uint16_t pixelWidth;  // in sheet units
    std::uint16_t pixelHeight;
    std::uint32_t dataSize;
    std::array<ImagePlane, kMostPlanes> planeEntries;
    const std::uint8_t* data;
};

// The GetInfo record: 10 bytes {u16 width; u16 height; u8 organisation;
// u8 planes; u16 pixel width; u16 pixel height}.
inline constexpr std::size_t kImageInfoBytes = 10;

// The GetImage record.
struct ImagePlaneRequest {
    std::uint8_t plane;
    const std::uint8_t* data;  // out: nullptr unless the content is data
    std::uint8_t content;      // out
};

Result image_init(Instance instance, Argument argument);
Result image_install(Instance instance, Argument argument);
Result image_remove(Instance instance, Argument argument);
Result image_error(Instance instance, Argument argument);
Result image_getInfo(Instance instance, Argument argument);   // answers 1
Result image_getImage(Instance instance, Argument argument);  // ImagePlaneRequest; answers 1
// {i16 x; i16 y; u8 value (out)}; answers 1.
Result image_getPixel(Instance instance, Argument argument);

extern const kernel::ModuleDescriptor imageDescriptor;

// The 20 built-in images.
std::span<const ImageDefinition> image_builtInDefinitions();
// Replaces the table of images (at most 20) before Init; tests hand over
// their own.
void image_useDefinitions(std::span<const ImageDefinition> definitions);
// An installed picture, or nullptr.
const ImageDefinition* installedImage(std::int16_t image);

}  // namespace graphics
