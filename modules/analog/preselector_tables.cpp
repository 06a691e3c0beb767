/*
 * Turns calibration data into lookup arrays: a filter value per MHz, test points in groups, and
 * sweep segments. The builders keep no state between calls and write to the caller's storage,
 * dropping what does not fit. Grouping reads the limits already stored in the groups, so these
 * must be filled in first.
 */
#include "modules/analog/preselector_tables.h"

#include <algorithm>

#include "modules/analog/calibration_tables.h"

namespace modules {
namespace {

constexpr std::uint32_t kMhz = 1'000'000;
constexpr std::uint32_t kZerosUpToHz = 30'000'000;
constexpr std::uint32_t kLeftOutFrom = 20'000'000;
constexpr std::uint32_t kLeftOutTo = 63'999'999;

struct SegmentWidth {
    std::uint64_t from;
    std::uint64_t width;
};

// By the segment's start frequency.
constexpr SegmentWidth kWidths[] = {
    {1'500'000'000, 1'500'000'000}, {1'100'000'000, 51'500'000}, {700'000'000, 30'900'000},
    {450'000'000, 36'000'000},      {200'000'000, 25'800'000},   {140'000'000, 18'500'000},
    {80'000'000, 15'400'000},       {50'000'000, 9'400'000},     {20'000'000, 4'500'000},
    {0, 20'000'000},
};

// The first match wins, so the rows must stay in descending order: 60 MHz passes the 80 MHz row
// and gets 9.4 MHz.
std::uint64_t widthAt(std::uint64_t start) {
    for (const SegmentWidth& w : kWidths) {
        if (start >= w.from) return w.width;
    }
    return kWidths[std::size(kWidths) - 1].width;
}

}  // namespace

std::int32_t BuildTrackingTable(std::span<const romdata::TrackingBand, 4> bands, std::span<std::uint8_t> table) {
    const auto capacity = static_cast<std::int32_t>(table.size());
    std::int32_t position = 0;
    if (bands[0].start <= kZerosUpToHz) {
        position = std::min(static_cast<std::int32_t>(bands[0].start / kMhz), capacity);
        std::fill_n(table.begin(), position, std::uint8_t{0});
    }
    // Only band 0's start is read, so an index equals its MHz only while each band begins where
    // the one before ended.
    for (const romdata::TrackingBand& band : bands) {
        const std::int32_t count = std::min<std::int32_t>(band.count, romdata::kTrackingValues);
        const auto stepMhz = static_cast<std::int32_t>(band.step / kMhz);
        if (count < 2 || stepMhz == 0) continue;
        for (std::int32_t k = 0; k + 1 < count && position < capacity; ++k) {
            for (std::int64_t j = 0; j * kMhz < band.step && position < capacity; ++j) {
                table[static_cast<std::size_t>(position++)] = static_cast<std::uint8_t>(
                    InterpolateTrack(band.values[static_cast<std::size_t>(k)],
                                     band.values[static_cast<std::size_t>(k + 1)], stepMhz, static_cast<std::int32_t>(j)));
            }
        }
        // The position does not advance: a first band from 20 MHz with three values 5 MHz apart
        // fills 20 to 29 and puts its last value at 30, where the next band overwrites it.
        if (position < capacity) table[static_cast<std::size_t>(position)] = band.values[static_cast<std::size_t>(count - 1)];
    }
    return position;
}

void GroupTestPoints(std::span<const TestPoint> points, TestPointGroups& groups) {
    groups.counts.fill(0);
    std::size_t group = 0;
    for (const TestPoint& point : points) {
        if (point.frequency >= kLeftOutFrom && point.frequency <= kLeftOutTo) continue;
        const bool last = group + 1 >= static_cast<std::size_t>(kGroups);
        // A point advances by one group at most, however high it lies. Testing for the last group
        // first keeps the index inside the limits.
        if (!last && point.frequency >= groups.limits[group + 1]) ++group;
        std::uint16_t& count = groups.counts[group];
        if (count < kGroupPoints) groups.points[group][count++] = point;
    }
}

std::int32_t BuildSweepSegments(const std::array<std::uint32_t, kGroupLimits>& limits,
                                std::span<SweepSegment, kMaxSegments> segments) {
    std::int32_t count = 0;
    for (std::size_t i = 0; i + 1 < limits.size(); ++i) {
        // From 1.1 to 1.5 GHz this gives seven segments of 51.5 MHz and an eighth cut to 39.5 MHz.
        for (std::uint64_t start = limits[i]; start < limits[i + 1] && count < kMaxSegments;) {
            const std::uint64_t end = std::min<std::uint64_t>(start + widthAt(start), limits[i + 1]);
            segments[static_cast<std::size_t>(count++)] = {start, end, start + (end - start) / 2};
            start = end;
        }
    }
    return count;
}

}  // namespace modules
