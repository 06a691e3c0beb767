/*
 * Derives fixed-point factors from the time-base frequency and uses them to turn microseconds into
 * ticks for busy waits.
 */
#include "modules/board/time_base_scale.h"

#include "platform/board/time_base.h"
#include "receiver/runtime/time_base.h"

namespace modules {

void SetTimeBaseScale(std::uint32_t frequency) {
    constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
    // `frequency` must not be 0, since it is the divisor.
    receiver::MicrosecondsPerTick = (kMicrosecondsPerSecond << 32) / frequency;
    receiver::TicksPerMicrosecond = (static_cast<std::uint64_t>(frequency) << 32) / kMicrosecondsPerSecond;
}

std::uint64_t TicksIn(std::uint32_t microseconds) {
    // At 1'611'776 Hz, 1 microsecond gives 1 tick and 50 give 80.
    return (static_cast<std::uint64_t>(microseconds) * receiver::TicksPerMicrosecond) >> 32;
}

void SpinTicks(std::uint64_t start, std::uint64_t ticks) {
    board::waitForTimeBase(start + ticks);
    // The unsigned difference stays right when the counter wraps.
    while (board::readTimeBase() - start < ticks) {
    }
}

void SpinUntil(std::uint64_t start, std::uint32_t microseconds) { SpinTicks(start, TicksIn(microseconds)); }

void SpinFor(std::uint32_t microseconds) { SpinUntil(board::readTimeBase(), microseconds); }

}  // namespace modules
