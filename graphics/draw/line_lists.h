#pragma once
// The segment and point lists that stored call sequences draw with Graphic
// - LineList and Graphic - PolyLine. A stored table cannot hold an address,
// so the sequences name a list by its number in the tables handed over at
// start-up (none until the screen pictures bring theirs).

#include <cstdint>
#include <span>

#include "graphics/raster/raster.h"

namespace graphics {

struct LineSegment {
    std::int16_t x1;
    std::int16_t y1;
    std::int16_t x2;
    std::int16_t y2;
};

using LineList = std::span<const LineSegment>;
using PointList = std::span<const RasterPoint>;

void graphic_useLineLists(std::span<const LineList> lists);
void graphic_usePointLists(std::span<const PointList> lists);

}  // namespace graphics
