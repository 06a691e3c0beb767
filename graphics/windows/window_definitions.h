#pragma once
// The record type of the stored definitions of the 30 windows of the front
// panel (data/screens/objects/window_definitions.h) and the 13 partitions (stacking levels)
// that hold them, partition 0 lowest.

#include <cstdint>

#include "graphics/screen_rect.h"

namespace graphics {

inline constexpr std::int16_t kWindows = 30;
inline constexpr std::int16_t kPartitions = 13;

// Reserved link values.
inline constexpr std::int16_t kNoBitmap = -2500;
inline constexpr std::int16_t kNoWindowBelow = -2510;
inline constexpr std::int16_t kNoWindowAbove = -2511;
inline constexpr std::int16_t kNoParent = -2512;
inline constexpr std::int16_t kNoChild = -2513;
inline constexpr std::int16_t kNoTopWindow = -2520;
inline constexpr std::int16_t kEmptyPartition = -2521;

inline constexpr std::int16_t kNoHigherPartition = -2522;
inline constexpr std::int16_t kNoLowerPartition = -2523;

// Window kinds (bits 0 to 4 of the kind byte); bit 5 makes a window blink.
inline constexpr std::uint8_t kBitmapWindowKind = 16;
inline constexpr std::uint8_t kSetWindowKind = 19;
inline constexpr std::uint8_t kClearWindowKind = 20;
inline constexpr std::uint8_t kBackgroundWindowKind = 31;
inline constexpr std::uint8_t kWindowKindBits = 0x1F;
inline constexpr std::uint8_t kBlinkFlag = 0x20;

// A stacking level: its sheet and its neighbours, partition 0 lowest.
struct PartitionDefinition {
    std::int16_t sheet;
    std::int16_t higher;  // kNoHigherPartition for the highest
    std::int16_t lower;   // kNoLowerPartition for the lowest
};

struct WindowDefinition {
    std::int16_t number;
    std::int16_t partition;
    std::uint8_t kind;  // bits 0 to 4 the window kind, bit 5 blinking
    std::uint8_t backgroundColour;
    std::uint8_t blinkPhase;
    ScreenRect defaultRect;
    std::int16_t defaultParent;
    std::int16_t colour;
    std::uint8_t colourDepth;
    std::uint8_t extraPlanes;
    std::int16_t colourOwner;
    std::uint8_t planeOffset;
    std::int16_t reserved;
};

}  // namespace graphics
