/*
 * Scales the host's microsecond clock to time base ticks, multiplying before dividing: 1,000
 * microseconds give 1,611 ticks.
 */
#include "platform/board/processor/time_base.h"

#include "platform/ose/ose_host.h"

namespace board {

std::uint64_t ReadTimeBase() {
    const std::uint64_t ticks = ose::host::now_us() * kTimeBaseHz / 1'000'000;
    ose::host::spend_us(1);
    return ticks;
}

}  // namespace board
