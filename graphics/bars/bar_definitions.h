#pragma once
// The fixed description of one level or time bar: which screen parameters
// it shows, where it stands in its window, how it draws and how it keeps
// itself current. The 24 bars of the front panel are ROM data
// (data/screens/objects/bar_definitions.cpp).

#include <array>
#include <cstdint>

namespace graphics {

inline constexpr std::int16_t kBars = 24;

// The value types a bar reads its scale and its values in.
namespace BarValueType {
enum : std::uint8_t { int32 = 0, real = 1, fixedPoint = 2, int16 = 3 };
}

namespace BarFlag {
enum : std::uint16_t {
    typeMask = 0x000F,
    imageType = 0x0008,
    directionMask = 0x00F0,
    upwards = 0x0010,
    downwards = 0x0020,
    rightwards = 0x0040,
    leftwards = 0x0080,
    referenceLine = 0x0100,
    inclusive = 0x0200,
    refused = 0x0400,
    exclusiveOr = 0x0800,
    neverCleared = 0x1000,
    timeBar = 0x2000,
    steadyReferenceLine = 0x4000,
};
}

// The drawing types (flag bits 0 to 3); the other accepted values draw
// nothing.
namespace BarType {
enum : std::uint8_t { filled = 1, line = 2, box = 4, image = 8 };
}

// A priority that registers no action on its parameter.
inline constexpr std::uint8_t kNoBarAction = 0xFF;

struct BarDefinition {
    std::int16_t scaleParameter;  // elements 0, 1, 2: low, high, reference; -6 none
    std::int16_t valueParameter;  // -6 none
    std::uint16_t count;          // elements shown; for a time bar the step per period
    std::int16_t firstElement;
    std::uint8_t valueType;  // BarValueType
    std::int16_t unit;       // -6 none
    std::int16_t defaultWindow;
    std::int16_t x;
    std::int16_t y;
    std::int16_t width;
    std::int16_t height;
    std::int16_t pitch;  // across the axis, from one element's origin to the next
    std::uint16_t flags;  // BarFlag
    std::uint8_t eraseColour;
    std::uint8_t colour;
    std::uint8_t fillStyle;
    std::uint32_t lineStyle;
    std::uint8_t lineWidth;
    std::uint16_t reserved;
    std::int16_t image;  // -6 none
    std::int16_t imageAlong;
    std::int16_t imageAcross;
    std::int16_t period;  // timer ticks; 0 none
    std::uint8_t scalePriority;
    std::uint8_t valuePriority;
};

using BarDefinitionTable = std::array<BarDefinition, kBars>;

}  // namespace graphics
