#pragma once
// The bandwidths and spans the receiver offers, by index, and the index
// that stands for a bandwidth.

#include <cstdint>
#include <optional>

namespace extension::rules {

// The bandwidth (Hz) of an index 0..11; none for an index outside the table.
std::optional<std::uint32_t> bandwidthAt(std::int16_t index);
// The span (Hz) of an index 0..16 (16: no span, 0 Hz); none outside.
std::optional<std::uint32_t> spanAt(std::int16_t index);
// The index of the narrowest bandwidth at least `bandwidth` wide: 0 up to
// 150 Hz, 11 above the widest.
std::int16_t bandwidthIndexOf(std::int32_t bandwidth);

}  // namespace extension::rules
