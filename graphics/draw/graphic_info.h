#pragma once
// The information record of a graphic context, as Graphic - GetInfo (module
// 14, slot 6) fills it for other modules. Callers reach Graphic through the
// module registry, so this header needs no library of its own.

#include <cstdint>

namespace graphics {

inline constexpr std::uint8_t kGraphicModule = 14;
inline constexpr std::uint8_t kGraphicGetInfo = 6;

struct GraphicInfo {
    std::int16_t originX;
    std::int16_t originY;
    std::int16_t positionX;
    std::int16_t positionY;
    std::uint8_t writeMode;
    std::uint8_t foregroundColour;
    std::uint8_t backgroundColour;
    std::int16_t lineWidth;
    std::uint32_t lineStyle;
    std::uint8_t fillStyle;
    std::uint8_t clipMode;
    std::int16_t boundsX;
    std::int16_t boundsY;
    std::int16_t boundsWidth;
    std::int16_t boundsHeight;
    std::uint8_t coordinateType;
    std::int16_t window;
    std::int16_t parent;  // kernel::kNone for a root context
};

}  // namespace graphics
