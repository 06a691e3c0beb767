#pragma once
// The frequency scan of operating mode SWEEP: the receive frequency steps
// from the scan's start to its stop (aligned down to the step grid) and
// back, skipping suppressed ranges, for the set number of cycles. The
// direction is read again at every step, so a change reverses a running
// scan from where it is; Continue goes on from the grid point nearest to
// the receiver's present frequency when that lies within the range.

#include <cstdint>

#include "application/scan/scan_base.h"

namespace application {

class CFreqScan : public CScanBase {
public:
    bool Begin() override;
    bool NextStep() override;
    bool IsRestartNeeded() override;
    virtual void Tune();

    std::uint64_t current() const { return current_; }
    std::uint64_t start() const { return start_; }
    std::uint64_t stop() const { return stop_; }

protected:
    // Reads count, range, step and direction; false when the range holds
    // no step (start above stop).
    bool ReadRange();
    void ReadTimes();
    // The next frequency outside every suppressed range from `from` (itself
    // included when `first`), within the range in the scan direction; 0
    // when there is none.
    std::uint64_t Unsuppressed(std::uint64_t from, bool first) const;
    bool Upward() const { return direction_ != 0; }
    std::int32_t IndexOf(std::uint64_t frequency) const;

    std::uint64_t current_ = 100'000;
    std::uint64_t start_ = 100'000;
    std::uint64_t stop_ = 100'000;
    std::uint64_t step_ = 100'000;
};

}  // namespace application
