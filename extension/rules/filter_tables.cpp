/*
 * Two ascending tables answer lookups by index, and the bandwidth table is also searched the other
 * way, from a width in Hz to an index.
 */
#include "extension/rules/filter_tables.h"

#include <algorithm>
#include <array>
#include <span>

namespace extension::rules {
namespace {

constexpr std::array<std::uint32_t, 12> kBandwidths{150,  300,  600,   1500,  2400,   6000,
                                                    9000, 15000, 30000, 50000, 120000, 150000};

// The zero word after the sixteen spans is reached too: the span index's
// limits run to 16.
constexpr std::array<std::uint32_t, 17> kSpans{150,   300,   600,   1500,   2400,   6000,   9000,    15000, 25000,
                                               30000, 50000, 120000, 150000, 200000, 500000, 1000000, 0};

std::optional<std::uint32_t> entryAt(std::span<const std::uint32_t> table, std::int16_t index) {
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index < 0 || static_cast<std::size_t>(index) >= table.size()) return std::nullopt;
    return table[static_cast<std::size_t>(index)];
}

}  // namespace

std::optional<std::uint32_t> bandwidthAt(std::int16_t index) { return entryAt(kBandwidths, index); }

std::optional<std::uint32_t> spanAt(std::int16_t index) { return entryAt(kSpans, index); }

std::int16_t bandwidthIndexOf(std::int32_t bandwidth) {
    if (bandwidth <= 0) return 0;
    // The search needs the table in ascending order: 2000 Hz finds 2400 and gives index 4, while
    // 200000 Hz finds the end and is held at the last index, 11.
    const auto wider = std::lower_bound(kBandwidths.begin(), kBandwidths.end(), static_cast<std::uint32_t>(bandwidth));
    const auto last = kBandwidths.end() - 1;
    return static_cast<std::int16_t>(std::min(wider, last) - kBandwidths.begin());
}

}  // namespace extension::rules
