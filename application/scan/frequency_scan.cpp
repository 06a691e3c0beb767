/*
 * Steps the receiver over a grid of frequencies, upward or downward, and passes over the
 * suppressed ones. ReadRange lays out the grid, Unsuppressed picks the next point on it and Tune
 * sets the receiver to it. Begin starts at the end of the range that the direction calls for,
 * while IsRestartNeeded tries to go on from the present frequency.
 */
#include "application/scan/frequency_scan.h"

#include "receiver/device/device.h"

namespace application {

// A start above the stop is a range with nothing in it, not a count that
// wraps to 2^64 - 1 steps.
bool CFreqScan::ReadRange() {
    std::uint8_t infinite = 0;
    cycleCount_ = device_->GetFscanCount(&infinite);
    cyclesInfinite_ = infinite;
    cyclesLeft_ = infinite != 0 ? 1 : cycleCount_;
    start_ = device_->GetFscanStart();
    stop_ = device_->GetFscanStop();
    step_ = device_->GetFscanStep();
    direction_ = device_->GetFscanDirection();
    if (stop_ < start_ || step_ == 0) {
        stepCount_ = 0;
        return false;
    }
    // Both ends count as points, and the stop moves down to the last one. From 100 to 1050 with a
    // step of 300 there are 4 points and the stop becomes 1000, where a downward scan then starts.
    const std::uint64_t steps = (stop_ - start_) / step_ + 1;
    stepCount_ = static_cast<std::int32_t>(steps);
    stop_ = start_ + (steps - 1) * step_;
    return true;
}

void CFreqScan::ReadTimes() {
    std::uint8_t infinite = 0;
    const std::int32_t dwell = device_->GetFscanDwell(&infinite);
    TakeTimes(device_->GetFscanHoldTime(), device_->GetFscanControl(), dwell, infinite);
    ReloadSquelch();
}

// The flag is true at the start of a cycle and false when moving on from a point. Callers take 0
// as no frequency left in this direction.
std::uint64_t CFreqScan::Unsuppressed(std::uint64_t from, bool first) const {
    return receiver::FindUnsuppressedFrequency(device_->SuppressTable(), first, static_cast<std::uint32_t>(from),
                                               static_cast<std::uint32_t>(Upward() ? stop_ : start_),
                                               static_cast<std::uint32_t>(step_), Upward());
}

std::int32_t CFreqScan::IndexOf(std::uint64_t frequency) const {
    return static_cast<std::int32_t>((frequency - start_) / step_);
}

bool CFreqScan::Begin() {
    if (!ReadRange()) return false;
    current_ = Upward() ? start_ : stop_;
    stepIndex_ = Upward() ? 0 : stepCount_ - 1;
    ReadTimes();
    current_ = Unsuppressed(current_, true);
    if (current_ == 0 || cyclesLeft_ <= 0) return false;
    Tune();
    stepIndex_ = IndexOf(current_);
    return true;
}

bool CFreqScan::NextStep() {
    // Read at every step, so a change of direction works from the present point.
    direction_ = device_->GetFscanDirection();
    ReloadSquelch();
    if (stepCount_ == 0) return false;
    const std::uint64_t next = Unsuppressed(current_, false);
    if (next != 0) {
        current_ = next;
    } else {
        current_ = Upward() ? start_ : stop_;
        stepIndex_ = Upward() ? 0 : stepCount_ - 1;
        // An endless scan stays at 1 and so passes the test below.
        if (cyclesInfinite_ == 0) --cyclesLeft_;
        ReportCycleEnd();
        if (cyclesLeft_ <= 0) return false;
        current_ = Unsuppressed(current_, true);
        if (current_ == 0) return false;
    }
    Tune();
    stepIndex_ = IndexOf(current_);
    return true;
}

// The grid point is computed signed: a frequency below the start rounds to
// a point below it (a restart), not to one far above after a wrap.
bool CFreqScan::IsRestartNeeded() {
    if (!ReadRange()) return true;
    const auto start = static_cast<std::int64_t>(start_);
    const auto step = static_cast<std::int64_t>(step_);
    const auto frequency = static_cast<std::int64_t>(device_->GetFrequency());
    const std::int64_t offset = frequency + step / 2 - start;
    if (offset < 0) return true;
    const std::int64_t k = offset / step;
    const std::uint64_t grid = static_cast<std::uint64_t>(start + k * step);
    // A point with nothing left after it in the scan's direction calls for a restart too.
    if (grid > stop_ || Unsuppressed(grid, false) == 0) return true;
    current_ = grid;
    stepIndex_ = static_cast<std::int32_t>(k);
    ReadTimes();
    return false;
}

void CFreqScan::Tune() {
    const auto frequency = static_cast<std::uint32_t>(current_);
    application_->SetFrequency(frequency, nullptr);
    device_->SetFrequency(frequency, application_);
}

}  // namespace application
