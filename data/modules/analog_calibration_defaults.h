#pragma once
// The calibration the analog modules' drivers carry in ROM, in force where
// a module's identification memory supplies none: FRONTEND 1's pre-tune
// points per oscillator band, the PRESELECTOR's tracking-filter values per
// band, and the IF SECTION's level table for its signal processor.

#include <array>
#include <cstdint>

namespace romdata {

inline constexpr std::size_t kPretunePoints = 30;

// Pre-tune points of one oscillator band: the synthesizer frequency of the
// first point and the step between points in MHz, the DAC values.
struct PretuneBand {
    std::uint16_t firstPoint;
    std::uint16_t step;
    std::array<std::uint8_t, kPretunePoints> values;
};

extern const std::array<PretuneBand, 3> kFrontend1Pretune;

inline constexpr std::size_t kTrackingValues = 100;

// One tracking band of the PRESELECTOR: start and step in Hz, the number of
// values and the 8-bit filter DAC values at start + k x step.
struct TrackingBand {
    std::uint32_t start;
    std::uint32_t step;
    std::uint16_t count;
    std::array<std::uint8_t, kTrackingValues> values;
};

extern const std::array<TrackingBand, 4> kPreselectorBands;

inline constexpr std::size_t kIfLevelTableValues = 43;

extern const std::array<std::uint32_t, kIfLevelTableValues> kIfSectionLevelTable;

}  // namespace romdata
