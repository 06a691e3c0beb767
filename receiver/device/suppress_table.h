#pragma once
// The receiver object's working copy of the suppressed frequency ranges
// (PAR_SUPPRESS_START and PAR_SUPPRESS_STOP, 100 each), which the
// frequency scan skips. The same class is the message that carries a copy
// of the table (SIG_SUPPRESS_TABLE). An entry is empty when its start is
// 0; in a non-empty entry start <= stop and both are non-zero.

#include <array>
#include <cstdint>

#include "receiver/device/device_request.h"

namespace receiver {

inline constexpr std::size_t kSuppressRanges = 100;

struct SuppressRange {
    std::uint32_t start;
    std::uint32_t stop;
};

struct CSuppressTable : CDeviceRequest {
    CSuppressTable() : CDeviceRequest(SIG_SUPPRESS_TABLE) {}

    // Enters or replaces entry i (0..99): a range given by one bound
    // becomes that single frequency, and the bounds are put in order.
    // Answers the count of non-empty entries.
    std::uint32_t Add(std::size_t i, std::uint32_t start, std::uint32_t stop);

    std::uint32_t count = 0;
    std::array<SuppressRange, kSuppressRanges> entries{};
};

}  // namespace receiver
