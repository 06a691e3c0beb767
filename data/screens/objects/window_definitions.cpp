// The windows' stored definitions.

#include "data/screens/objects/window_definitions.h"

namespace romdata {
namespace {

using graphics::kBitmapWindowKind;
using graphics::kNoParent;
using graphics::kPartitions;
using graphics::kWindows;
using graphics::ScreenRect;
using graphics::WindowDefinition;

// Every window of the front panel is a one-plane bitmap window with its own
// colours; they differ in partition and default rectangle.
constexpr WindowDefinition bitmapWindow(std::int16_t number, std::int16_t partition, ScreenRect rect) {
    // The arguments are the only parts that vary; the fixed values hold for all windows, so a
    // change here reaches each row of the table below.
    return {number, partition, kBitmapWindowKind, 0, 0, rect, kNoParent, 0, 1, 0, -6, 0, -6};
}

}  // namespace

// Row n holds window number n, so a new window goes at the end, with kWindows raised to match; a
// missing row would be silently zero-filled. Rectangles read x, y, width, height and stay inside
// 240 by 64: window 23 starts at 119, 30 and is 121 by 34, ending exactly at 240 and 64.
const std::array<WindowDefinition, kWindows> WindowDefinitions{{
    bitmapWindow(0, 0, {0, 0, 240, 64}),
    bitmapWindow(1, 4, {0, 0, 240, 64}),
    bitmapWindow(2, 5, {134, 1, 63, 7}),
    bitmapWindow(3, 5, {201, 31, 39, 9}),
    bitmapWindow(4, 5, {126, 45, 47, 9}),
    bitmapWindow(5, 5, {126, 45, 59, 9}),
    bitmapWindow(6, 2, {0, 0, 240, 11}),
    bitmapWindow(7, 2, {0, 11, 26, 43}),
    bitmapWindow(8, 3, {73, 0, 41, 10}),
    bitmapWindow(9, 3, {118, 0, 41, 10}),
    bitmapWindow(10, 3, {160, 0, 41, 10}),
    bitmapWindow(11, 5, {201, 0, 39, 10}),
    bitmapWindow(12, 7, {201, 0, 39, 10}),
    bitmapWindow(13, 8, {201, 0, 39, 10}),
    bitmapWindow(14, 6, {31, 23, 70, 31}),
    bitmapWindow(15, 3, {116, 21, 80, 7}),
    bitmapWindow(16, 8, {0, 34, 205, 30}),
    bitmapWindow(17, 7, {0, 0, 50, 62}),
    bitmapWindow(18, 7, {40, 0, 42, 62}),
    bitmapWindow(19, 7, {0, 10, 52, 32}),
    bitmapWindow(20, 7, {0, 21, 52, 24}),
    bitmapWindow(21, 7, {0, 21, 52, 32}),
    bitmapWindow(22, 8, {40, 32, 200, 32}),
    bitmapWindow(23, 8, {119, 30, 121, 34}),
    bitmapWindow(24, 8, {38, 12, 160, 40}),
    bitmapWindow(25, 11, {0, 54, 240, 10}),
    bitmapWindow(26, 11, {0, 0, 240, 64}),
    bitmapWindow(27, 10, {0, 54, 240, 10}),
    bitmapWindow(28, 12, {0, 5, 200, 49}),
    bitmapWindow(29, 9, {0, 54, 240, 10}),
}};

// Every partition lies on sheet 0, each directly above the one numbered
// below it.
const std::array<graphics::PartitionDefinition, kPartitions> PartitionDefinitions = [] {
    std::array<graphics::PartitionDefinition, kPartitions> rows{};
    // A row does not store its own partition number; its index is the number.
    for (std::int16_t p = 0; p < kPartitions; ++p) {
        // Higher neighbour comes first, then lower. Partition 0 gets {0, 1, kNoLowerPartition},
        // and the last one gets kNoHigherPartition and kPartitions - 2. The casts are needed
        // because p + 1 and p - 1 are computed as int, which braces refuse to narrow.
        rows[static_cast<std::size_t>(p)] = {0, p + 1 < kPartitions ? static_cast<std::int16_t>(p + 1) : graphics::kNoHigherPartition,
                                             p > 0 ? static_cast<std::int16_t>(p - 1) : graphics::kNoLowerPartition};
    }
    return rows;
}();

}  // namespace romdata
