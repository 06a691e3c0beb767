/*
 * Measures a period as the unsigned distance between the time base and a stamp; Elapsed leaves the
 * stamp alone, so it stays true until the caller restamps.
 */
#include "application/base/interval_record.h"

#include "modules/board/time_base_scale.h"
#include "platform/board/time_base.h"

namespace application {

void IntervalRecord::SetPeriod(std::uint32_t microseconds) {
    period = static_cast<std::uint32_t>(modules::TicksIn(microseconds));
}

void IntervalRecord::Restamp() { stamp = board::readTimeBase(); }

bool IntervalRecord::Elapsed() const {
    const std::uint64_t difference = board::readTimeBase() - stamp;
    return (difference >> 32) != 0 || static_cast<std::uint32_t>(difference) >= period;
}

}  // namespace application
