/*
 * Turns sixteen count-down timers into one-shot timers on the host's microsecond clock. Loading a
 * timer or switching the table on works out a due tick, converts it to a host time and plans a
 * host timer; when that fires, expire replans a periodic timer and calls the handler. Due ticks
 * count from gridStartUs_.
 */
#include "platform/board/risc_timer_table.h"

#include "platform/ose/ose_host.h"

namespace board {

namespace {

constexpr std::uint32_t kValid = 0x80000000u;
constexpr std::uint32_t kRestart = 0x40000000u;
constexpr std::uint32_t kFullCount = 0x10000;
constexpr std::uint64_t kMicrosecondsPerMillisecond = 1000;

}  // namespace

RiscTimerTable::RiscTimerTable(std::uint32_t systemClockKhz, ExpiryHandler onExpiry)
    : systemClockKhz_(systemClockKhz), onExpiry_(std::move(onExpiry)) {}

RiscTimerTable::~RiscTimerTable() {
    for (unsigned n = 0; n < kTimers; ++n) unplan(n);
}

void RiscTimerTable::configure(bool on, unsigned prescale) {
    const std::uint32_t clocksPerTick = 1024 * (prescale + 1);
    // Repeating the current settings must not start a new grid, which would reload the valid
    // timers with their full counts.
    if (on == on_ && clocksPerTick == clocksPerTick_) return;
    for (unsigned n = 0; n < kTimers; ++n) unplan(n);
    on_ = on;
    clocksPerTick_ = clocksPerTick;
    if (!on_) return;
    gridStartUs_ = ose::host::now_us();
    for (unsigned n = 0; n < kTimers; ++n) {
        if (timers_[n].valid) {
            timers_[n].dueTick = timers_[n].count;
            plan(n);
        }
    }
}

void RiscTimerTable::setTimer(std::uint32_t command) {
    const unsigned n = (command >> 16) & 0xF;
    unplan(n);
    Timer& timer = timers_[n];
    const std::uint32_t count = command & 0xFFFF;
    timer.valid = (command & kValid) != 0;
    timer.periodic = (command & kRestart) != 0;
    timer.count = count == 0 ? kFullCount : count;
    if (!timer.valid || !on_) return;
    timer.dueTick = tickNow() + timer.count;
    plan(n);
}

// Whole ticks since the grid started; the clock's microseconds lie at most
// one microsecond after the tick they belong to.
std::uint64_t RiscTimerTable::tickNow() const {
    const std::uint64_t elapsedUs = ose::host::now_us() - gridStartUs_;
    return elapsedUs * systemClockKhz_ / (std::uint64_t{clocksPerTick_} * kMicrosecondsPerMillisecond);
}

// The first whole microsecond at or after the tick.
std::uint64_t RiscTimerTable::timeOfTick(std::uint64_t tick) const {
    // Rounds up so that tickNow at that time already gives this tick: at 25,788 kHz and 1,024
    // clocks, tick 1 lies at 39.7 us and becomes 40, while 39 would still read as tick 0.
    const std::uint64_t scaled = tick * clocksPerTick_ * kMicrosecondsPerMillisecond;
    return gridStartUs_ + (scaled + systemClockKhz_ - 1) / systemClockKhz_;
}

void RiscTimerTable::plan(unsigned n) {
    timers_[n].hostTimer = ose::host::add_timer(timeOfTick(timers_[n].dueTick), [this, n] { expire(n); });
}

void RiscTimerTable::unplan(unsigned n) {
    if (timers_[n].hostTimer != 0) ose::host::cancel_timer(timers_[n].hostTimer);
    timers_[n].hostTimer = 0;
}

void RiscTimerTable::expire(unsigned n) {
    Timer& timer = timers_[n];
    timer.hostTimer = 0;
    if (timer.periodic) {
        // Counting on from the old due tick, not from the present time, keeps a late call from
        // shifting later expiries.
        timer.dueTick += timer.count;
        plan(n);
    } else {
        timer.valid = false;
    }
    // Comes last, so the handler may load this same timer again without its new state being
    // overwritten.
    onExpiry_(n);
}

}  // namespace board
