#pragma once
// The segment lists that stored call sequences draw with Graphic -
// LineList. A stored table cannot hold an address, so the sequences name a
// list by its number in the table handed over at start-up (none until the
// screen pictures bring theirs).

#include <cstdint>
#include <span>

namespace graphics {

struct LineSegment {
    std::int16_t x1;
    std::int16_t y1;
    std::int16_t x2;
    std::int16_t y2;
};

using LineList = std::span<const LineSegment>;

void graphic_useLineLists(std::span<const LineList> lists);

}  // namespace graphics
