/*
 * Converts between the kernel's microsecond clock and time-base ticks. Both directions split off
 * whole seconds, since a plain product would overflow 64 bits after some 132 days.
 */
#include "platform/board/time_base.h"

#include "platform/ose/ose_host.h"

namespace board {

namespace {

constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;

}  // namespace

std::uint64_t readTimeBase() {
    const std::uint64_t now = ose::host::now_then_spend_us(1);
    return now / kMicrosecondsPerSecond * kTimeBaseHz + now % kMicrosecondsPerSecond * kTimeBaseHz / kMicrosecondsPerSecond;
}

// The first microsecond at which readTimeBase answers `until` or more.
void waitForTimeBase(std::uint64_t until) {
    const std::uint64_t rest = until % kTimeBaseHz * kMicrosecondsPerSecond;
    // Rounds up: tick 1 gives 1 us, because 0 us would still read 0.
    ose::host::busy_wait_until(until / kTimeBaseHz * kMicrosecondsPerSecond + (rest + kTimeBaseHz - 1) / kTimeBaseHz);
}

}  // namespace board
