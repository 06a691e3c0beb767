#pragma once
// The processor's 64-bit time base, which counts at the system clock
// divided by 16 (25,788,416 Hz / 16 = 1,611,776 Hz) from power-on. The
// firmware reads it for short busy waits and for measuring elapsed time.
// Every read costs the reader a microsecond of processor time, so that a
// busy wait also ends when the virtual clock runs fast.

#include <cstdint>

namespace board {

inline constexpr std::uint64_t kSystemClockHz = 25'788'416;
inline constexpr std::uint64_t kTimeBaseHz = kSystemClockHz / 16;

// The time base now, following the kernel's virtual clock.
std::uint64_t readTimeBase();

// A busy wait until the time base reads `until`, before the caller reads it
// to see the wait ended: in real time the host sleeps meanwhile instead of
// spinning on the readings (see ose::host::busy_wait_until).
void waitForTimeBase(std::uint64_t until);

}  // namespace board
