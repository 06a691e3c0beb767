#pragma once
// The receiver object's working copy of the suppressed frequency ranges
// (PAR_SUPPRESS_START and PAR_SUPPRESS_STOP, 100 each), which the
// frequency scan skips. The same class is the message that carries a copy
// of the table (SIG_SUPPRESS_TABLE). An entry is empty when its start is
// 0; in a non-empty entry start <= stop and both are non-zero. Entries are
// indexed like the parameters' elements and stand in no particular order,
// except right after Normalize.

#include <array>
#include <cstdint>

#include "receiver/device/device_request.h"

namespace receiver {

inline constexpr std::size_t kSuppressRanges = 100;

struct SuppressRange {
    std::uint32_t start;
    std::uint32_t stop;

    bool operator==(const SuppressRange&) const = default;
};

struct CSuppressTable : CDeviceRequest {
    CSuppressTable() : CDeviceRequest(SIG_SUPPRESS_TABLE) {}

    // Enters or replaces entry i (0..99): a range given by one bound
    // becomes that single frequency, and the bounds are put in order.
    // Answers the count of non-empty entries.
    std::uint32_t Add(std::size_t i, std::uint32_t start, std::uint32_t stop);
    // The first empty entry, or -1 when all 100 are in use.
    std::int32_t FindFree() const;
    void GetRange(std::size_t i, std::uint32_t& start, std::uint32_t& stop) const;
    // Sorts the ranges by their start, joins those that overlap or touch,
    // and moves them to the front: afterwards the count non-empty entries
    // stand at 0 .. count - 1 in ascending order, without overlaps.
    void Normalize();
    // Reverses the byte order of every non-zero start and stop (for block
    // data in the other byte order); the count stays as it is.
    void SwapBytes();
    // Copies the count and the 100 entries of `source` into `target`.
    static void Assign(CSuppressTable& target, const CSuppressTable& source);

    std::uint32_t count = 0;
    std::array<SuppressRange, kSuppressRanges> entries{};

private:
    void sortByStart();
};

// The next frequency of a scan that lies outside every suppressed range,
// or 0 when the scan has passed its limit: `frequency` itself when `first`
// is set, else one step up (or down) from it, then out of any range that
// holds it by whole steps. A step that would leave the range of frequencies
// (below 0 Hz or past 2^32 - 1 Hz) ends the scan too. `step` is above 0.
std::uint32_t FindUnsuppressedFrequency(const CSuppressTable& table, bool first, std::uint32_t frequency,
                                        std::uint32_t limit, std::uint32_t step, bool upward);

}  // namespace receiver
