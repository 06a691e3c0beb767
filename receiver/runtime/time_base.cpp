/*
 * Turns time-base differences into microseconds by multiplying with a 32.32 factor and keeping the
 * high word, so 1000 ticks give 620.
 */
#include "receiver/runtime/time_base.h"

namespace receiver {

std::uint32_t SystemClockKhz = 25'788;
std::uint64_t MicrosecondsPerTick = 0x00000000'9ED4BCAAull;
std::uint64_t TicksPerMicrosecond = 0x00000001'9C9D5A18ull;

std::uint32_t ElapsedMicroseconds(std::uint64_t timeBaseDifference) {
    if (timeBaseDifference > 0xFFFFFFFFu) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>((timeBaseDifference * MicrosecondsPerTick) >> 32);
}

}  // namespace receiver
