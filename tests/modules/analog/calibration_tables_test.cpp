// The interpolation shared by the pre-tune and tracking tables, and the
// correction-table builder with its capacity and a span of 0.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "modules/analog/calibration_tables.h"

namespace modules {
namespace {

TEST(CalibrationTablesTest, TrackInterpolationRisesAndFallsAlike) {
    struct Case {
        std::int32_t y0, y1, span, offset, value;
    };
    for (const Case c : {Case{24, 28, 4, 2, 26}, Case{0x1f, 0x25, 50, 10, 0x20}, Case{0x1f, 0x25, 50, 30, 0x23},
                         Case{200, 150, 50, 10, 190}, Case{200, 150, 50, 40, 160}, Case{28, 24, 4, 2, 26},
                         Case{5, 5, 7, 3, 5}}) {
        EXPECT_EQ(InterpolateTrack(c.y0, c.y1, c.span, c.offset), c.value) << c.y0 << " to " << c.y1 << " at " << c.offset;
    }
}

TEST(CalibrationTablesTest, ACorrectionTableInterpolatesEveryEntryAndClosesWithTheLastPoint) {
    const std::vector<std::int8_t> points = {0, 10, -10};
    std::array<std::int8_t, 100> table{};
    // 2 MHz between points in 100 kHz units, an entry every 500 kHz.
    EXPECT_EQ(BuildCorrectionTable(points, 20, 5, table), 9);
    EXPECT_EQ(std::vector<int>(table.begin(), table.begin() + 9), (std::vector<int>{0, 3, 5, 8, 10, 5, 0, -5, -10}));
}

TEST(CalibrationTablesTest, ACorrectionTableStopsAtItsCapacityAndASpanOfZeroAddsOnlyTheLastPoint) {
    const std::vector<std::int8_t> points(50, 7);
    std::array<std::int8_t, 30> table{};
    EXPECT_EQ(BuildCorrectionTable(points, 100, 10, table), 30);
    EXPECT_EQ(BuildCorrectionTable(points, 0, 10, table), 1);
    EXPECT_EQ(BuildCorrectionTable({}, 100, 10, table), 0);
}

}  // namespace
}  // namespace modules
