#pragma once
// The processor's 64-bit time base. It counts at 1,611,776 Hz (the system
// clock divided by 16) from the moment the kernel started. Drivers poll it
// for short waits; every read costs the reader a microsecond of processor
// time, so that a busy wait also ends when the virtual clock runs fast.

#include <cstdint>

namespace board {

inline constexpr std::uint32_t kSystemClockHz = 25'788'416;
inline constexpr std::uint32_t kTimeBaseHz = kSystemClockHz / 16;

std::uint64_t ReadTimeBase();

}  // namespace board
