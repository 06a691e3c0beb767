#pragma once
// Values the receiver derives from others, computed alike by the rules and
// by the Extension's parameter actions that write them.

#include <cstdint>

namespace extension::rules {

// 0 OFF, 1 ON, 2 AUTO: only ON keeps the attenuator in (a truncating
// remainder, as the attenuator setting is never negative in the store).
constexpr std::int16_t attenuatorActiveOf(std::int16_t attenuator) {
    return static_cast<std::int16_t>(attenuator % 2);
}

inline constexpr std::int16_t kWithinLimits = 0;
inline constexpr std::int16_t kBelowLowerLimit = 1;
inline constexpr std::int16_t kAboveUpperLimit = 2;

// The test point against its limits; with crossed limits the upper test,
// made last, wins.
constexpr std::int16_t testVerdictOf(std::int16_t point, std::int16_t lower, std::int16_t upper) {
    std::int16_t verdict = kWithinLimits;
    if (point < lower) verdict = kBelowLowerLimit;
    if (upper < point) verdict = kAboveUpperLimit;
    return verdict;
}

}  // namespace extension::rules
