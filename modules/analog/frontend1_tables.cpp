/*
 * Flattens range and point tables into arrays of regularly spaced entries that can be indexed
 * instead of searched. One function repeats each synthesizer row over the MHz it covers; the other
 * interpolates the calibration points of the oscillator bands. They share no state, and both fill
 * storage that the caller provides.
 */
#include "modules/analog/frontend1_tables.h"

#include "modules/analog/calibration_tables.h"

namespace modules {
namespace {

constexpr std::uint16_t kBand1FromMhz = 4600;
constexpr std::uint16_t kBand2FromMhz = 5600;

std::uint16_t bandOf(std::uint32_t mhz) {
    if (mhz >= kBand2FromMhz) return 2;
    return mhz >= kBand1FromMhz ? 1 : 0;
}

}  // namespace

void ExpandSynthesizerTable(std::span<const romdata::SynthesizerTableRow> rom, ExpandedSynthesizerTable& table) {
    std::size_t rows = 0;
    while (rows < rom.size() && rom[rows].start != 0) ++rows;
    // This is a view, not a copy, so the ROM rows must outlive the table.
    table.rows = rom.first(rows);
    table.count = 0;
    if (rows == 0) return;
    for (std::size_t i = 0; i + 1 < rows; ++i) {
        // With ascending starts, index i stands for the first start plus i MHz: rows at 3400 and
        // 3403 fill indices 0 to 2. The limit keeps one slot free for the closing entry.
        for (std::uint32_t mhz = rom[i].start; mhz < rom[i + 1].start && table.count < kExpandedEntries; ++mhz) {
            table.entries[static_cast<std::size_t>(table.count++)] = {rom[i].n, rom[i].r, bandOf(mhz)};
        }
    }
    const romdata::SynthesizerTableRow& last = rom[rows - 1];
    table.entries[static_cast<std::size_t>(table.count++)] = {last.n, last.r, bandOf(last.start)};
}

std::int32_t BuildPretuneTable(const PretuneBands& calibration, std::span<std::uint8_t> table) {
    const auto capacity = static_cast<std::int32_t>(table.size());
    std::int32_t count = 0;
    for (std::size_t b = 0; b < calibration.bands.size(); ++b) {
        const romdata::PretuneBand& band = calibration.bands[b];
        const std::int32_t step = band.step;
        if (step == 0) continue;
        std::int32_t u = band.firstPoint;
        std::size_t k = 0;
        // k advances with u, so values[k] is the point at u, and k + 1 must exist for the
        // interpolation.
        while (u < calibration.edges[b] && k + 1 < romdata::kPretunePoints) {
            u += step;
            ++k;
        }
        const std::int32_t next = calibration.edges[b + 1];
        for (; u < next && k + 1 < romdata::kPretunePoints; u += step, ++k) {
            // The offset equal to step belongs to the next segment, so a step of 50 writes offsets
            // 0 to 40.
            for (std::int32_t j = 0; kPretuneStepMhz * j < step && count < capacity; ++j) {
                table[static_cast<std::size_t>(count++)] = static_cast<std::uint8_t>(
                    InterpolateTrack(band.values[k], band.values[k + 1], step, kPretuneStepMhz * j));
            }
        }
    }
    if (count > 0 && count < capacity) {
        table[static_cast<std::size_t>(count)] = table[static_cast<std::size_t>(count - 1)];
        ++count;
    }
    return count;
}

}  // namespace modules
