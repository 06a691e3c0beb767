#pragma once
// The test points of a fitted module as the remote control's diagnostic
// listings show them: up to 22 records of name, measured value, state and
// the limits of the selected limit entry. The module registry, which knows
// the modules and their test points, lends the receiver side its search
// through SetTestPointFinder; without it no module has test points.

#include <array>
#include <cstddef>
#include <cstdint>

namespace receiver {

inline constexpr std::size_t kTestPointRecords = 22;
inline constexpr std::size_t kTestPointNameBytes = 12;

// A module's test point as the module registry shows it.
struct TestPointView {
    std::array<char, kTestPointNameBytes> name;  // not necessarily terminated
    std::int32_t value;
    std::int32_t state;  // 0 within limits, 1 below, 2 above
    // The selected limit entry as the identification memory holds it
    // (u32 mode mask, i16 minimum, i16 maximum, little-endian); null when
    // no entry is selected.
    const std::uint8_t* selectedLimit;
};

// Finds the test point of the given channel of the fitted module of a
// type; answers false when there is no such module or channel.
using TestPointFinder = bool (*)(std::uint32_t moduleType, std::int32_t channel, TestPointView& found);
void SetTestPointFinder(TestPointFinder finder);

struct TestPointRecord {
    std::array<char, kTestPointNameBytes> name;  // 11 characters at most, terminated
    std::int16_t value;
    std::uint8_t state;
    std::uint8_t hasLimits;
    std::int16_t lower;  // 0 without limits
    std::int16_t upper;
};

struct TestPointInfo {
    std::uint16_t count;
    std::array<TestPointRecord, kTestPointRecords> records;
};

// Collects the test points of the fitted module of `moduleType`, channel
// 0 upward until the first missing channel and at most 22 of them, into
// the one collection list, and copies the count and all 22 record places
// into `list`.
void CollectTestPoints(TestPointInfo& list, std::uint32_t moduleType);

}  // namespace receiver
