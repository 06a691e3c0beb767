#pragma once
// The communication processor's RISC timer table: 16 timers that count
// ticks of 1024 x (TIMEP + 1) system clocks while the timers are switched
// on. A SET TIMER command loads one timer from the command word: valid
// bit, restart (periodic) bit, timer number and a 16-bit count, where 0
// counts 65,536 ticks. A timer that counts down reports its expiry; a
// periodic one reloads its count and goes on.
//
// All timers count on one tick grid that starts when the timers are
// switched on, as the processor decrements them all on the same tick. A
// timer loaded between two ticks therefore expires on the grid, and a
// chain of counts loaded one after the other at each expiry lasts exactly
// the sum of its counts.

#include <array>
#include <cstdint>
#include <functional>

namespace board {

class RiscTimerTable {
public:
    static constexpr unsigned kTimers = 16;
    using ExpiryHandler = std::function<void(unsigned timer)>;

    // The handler runs in the kernel's idle path when a timer expires.
    RiscTimerTable(std::uint32_t systemClockKhz, ExpiryHandler onExpiry);
    ~RiscTimerTable();
    RiscTimerTable(const RiscTimerTable&) = delete;
    RiscTimerTable& operator=(const RiscTimerTable&) = delete;

    // The TIME bit and the TIMEP field of the RISC controller's
    // configuration. Switching on starts the tick grid; switching off
    // stops every timer where it is.
    void configure(bool on, unsigned prescale);
    // The SET TIMER command with the timer command word.
    void setTimer(std::uint32_t command);

private:
    struct Timer {
        bool valid = false;
        bool periodic = false;
        std::uint32_t count = 0;
        std::uint64_t dueTick = 0;
        std::uint64_t hostTimer = 0;  // 0 while nothing is planned
    };

    std::uint64_t tickNow() const;
    std::uint64_t timeOfTick(std::uint64_t tick) const;
    void plan(unsigned n);
    void unplan(unsigned n);
    void expire(unsigned n);

    std::uint32_t systemClockKhz_;
    ExpiryHandler onExpiry_;
    std::array<Timer, kTimers> timers_{};
    bool on_ = false;
    std::uint32_t clocksPerTick_ = 1024;
    std::uint64_t gridStartUs_ = 0;
};

}  // namespace board
