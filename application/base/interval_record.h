#pragma once
// A period measured on the processor's time base: it has elapsed when the
// time base has moved on by at least the period since the record was last
// stamped.

#include <cstdint>

namespace application {

struct IntervalRecord {
    std::uint32_t period = 0;  // time-base ticks
    std::uint64_t stamp = 0;   // the time base when last stamped

    // The period given in microseconds, converted to ticks.
    void SetPeriod(std::uint32_t microseconds);
    void Restamp();
    // A difference that does not fit in 32 bits has always elapsed.
    bool Elapsed() const;
};

}  // namespace application
