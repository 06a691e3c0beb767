#pragma once
// FRONTEND 1's tables in RAM: the synthesizer tables expanded to one entry
// per MHz of synthesizer frequency, and the pre-tune table at 10 MHz steps
// built from the pre-tune points of the three oscillator bands.

#include <array>
#include <cstdint>
#include <span>

#include "data/modules/analog_calibration_defaults.h"
#include "data/modules/synthesizer_tables.h"

namespace modules {

struct SynthesizerEntry {
    std::uint16_t n;
    std::uint16_t r;
    std::uint16_t band;
};

inline constexpr std::int32_t kExpandedEntries = 3300;

struct ExpandedSynthesizerTable {
    std::array<SynthesizerEntry, kExpandedEntries + 1> entries{};
    std::int32_t count = 0;  // entries filled, the closing one included
    std::span<const romdata::SynthesizerTableRow> rows;  // the ROM rows, without the ending row
};

// One entry per MHz from the first row's start, each row from its start up
// to the next row's, then one closing entry with the last row's N and R.
// The band of each MHz follows the oscillator's band edges as built: band 0
// below 4,600 MHz, band 1 from 4,600, band 2 from 5,600.
void ExpandSynthesizerTable(std::span<const romdata::SynthesizerTableRow> rom, ExpandedSynthesizerTable& table);

inline constexpr std::int32_t kPretuneEntries = 400;
inline constexpr std::int32_t kPretuneStepMhz = 10;

struct PretuneBands {
    std::array<romdata::PretuneBand, 3> bands;
    // Lower edges of bands 0, 1 and 2, and the upper edge of band 2 (MHz).
    std::array<std::uint16_t, 4> edges;
};

// For each band: from its first point, skipping the points below its lower
// edge, every 10 MHz up to the next band's lower edge (the upper edge for
// band 2), interpolated between neighbouring points; then one closing entry
// repeating the last. A band with a step of 0, or one that runs out of its
// 30 points, ends there; the table stops at its capacity. Answers the
// number of entries.
std::int32_t BuildPretuneTable(const PretuneBands& calibration, std::span<std::uint8_t> table);

}  // namespace modules
