#pragma once
// The PRESELECTOR's tables built at start from its calibration: the
// tracking-filter value per MHz, the test points grouped by filter path,
// and the sweep segments the filter allows.

#include <array>
#include <cstdint>
#include <span>

#include "data/modules/analog_calibration_defaults.h"

namespace modules {

inline constexpr std::int32_t kTrackingEntries = 1600;

// From 0 Hz (when band 0 starts at 30 MHz or below: zeros up to its
// start), then band after band, each interval between neighbouring values
// interpolated every MHz, and the band's last value after it (where the
// next band starts writing). Bands with fewer than two values, or a step
// below 1 MHz, add nothing; the table stops at its capacity. Answers the
// position after the last band's last interval.
std::int32_t BuildTrackingTable(std::span<const romdata::TrackingBand, 4> bands, std::span<std::uint8_t> table);

inline constexpr std::int32_t kGroupLimits = 7;
inline constexpr std::int32_t kGroups = 7;
inline constexpr std::int32_t kGroupPoints = 30;

struct TestPoint {
    std::uint32_t frequency;
    std::int32_t expected;
};

struct TestPointGroups {
    std::array<std::uint32_t, kGroupLimits> limits{};
    std::array<std::uint16_t, kGroups + 1> counts{};
    std::array<std::array<TestPoint, kGroupPoints>, kGroups> points{};
};

// Points in order, starting with group 0, those from 20 to 63.999999 MHz
// left out: a point below the group's upper limit joins it, any other
// closes it and opens the next group. A group keeps its first 30 points;
// the last group takes every point that follows.
void GroupTestPoints(std::span<const TestPoint> points, TestPointGroups& groups);

inline constexpr std::int32_t kMaxSegments = 100;

struct SweepSegment {
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t middle;
};

// Segments over each interval between neighbouring limits, each as wide as
// its start frequency allows and cut at the interval's end; at most 100.
// Answers how many.
std::int32_t BuildSweepSegments(const std::array<std::uint32_t, kGroupLimits>& limits,
                                std::span<SweepSegment, kMaxSegments> segments);

}  // namespace modules
