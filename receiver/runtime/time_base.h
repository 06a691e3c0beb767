#pragma once
// The clocks the receiver side counts time in: the system clock, in kHz,
// which the internal timer service converts with, and the 32.32
// fixed-point factors between the processor's time base and microseconds
// (high word the integer part, low word the fraction). They hold the
// board's values from the start, before the board start-up sets them
// again, since the receiver object's static construction already converts
// with the system clock.

#include <cstdint>

namespace receiver {

extern std::uint32_t SystemClockKhz;
extern std::uint64_t MicrosecondsPerTick;
extern std::uint64_t TicksPerMicrosecond;

// Microseconds in a time-base difference; a difference that does not fit
// in 32 bits counts as 0xFFFFFFFF microseconds.
std::uint32_t ElapsedMicroseconds(std::uint64_t timeBaseDifference);

}  // namespace receiver
