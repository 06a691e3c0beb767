#include "platform/board/time_base.h"

#include "platform/ose/ose_host.h"

namespace board {

std::uint64_t readTimeBase() {
    constexpr std::uint64_t kMicrosecondsPerSecond = 1'000'000;
    const std::uint64_t now = ose::host::now_then_spend_us(1);
    return now / kMicrosecondsPerSecond * kTimeBaseHz + now % kMicrosecondsPerSecond * kTimeBaseHz / kMicrosecondsPerSecond;
}

}  // namespace board
