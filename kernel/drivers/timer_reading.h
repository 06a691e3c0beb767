#pragma once
// The record that the Timer driver's Input fills for the Agency.

#include <cstdint>

namespace kernel {

struct TimerReading {
    std::uint32_t ticks;
    std::uint32_t microseconds;
    std::uint32_t mode;  // kTakePendingTicks, anything else reads the clock
};

// Input mode that takes the ticks counted since the last take.
inline constexpr std::uint32_t kTakePendingTicks = 1;
inline constexpr std::uint32_t kReadClock = 0;

}  // namespace kernel
