#pragma once
// The communication processor's RISC timer table: 16 timers that count
// ticks of 1024 x (TIMEP + 1) system clocks while the TIME bit of the RISC
// controller's configuration (RCCR) is set. The SET TIMER command (opcode
// 8, channel 5, through the command register CPCR) loads one timer from
// the command word TM_CMD in the timer parameter area: valid bit 31,
// restart (periodic) bit 30, timer number in bits 19..16 and a 16-bit count,
// where 0 counts 65,536 ticks. A timer that has counted down sets its bit
// in the event register RTER (cleared by writing 1s) and, periodic, starts
// again; its bit in the mask register RTMR makes the event pending at the
// interrupt controller as the RISC timer table's source.
//
// All timers count on one tick grid that starts when the timers are
// switched on, as the processor decrements them all on the same tick. A
// timer loaded between two ticks therefore expires on the grid, and a
// chain of counts loaded one after the other at each expiry lasts exactly
// the sum of its counts.

#include <array>
#include <cstdint>

#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

class RiscTimerTable final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr unsigned kTimers = 16;
    static constexpr std::uint32_t kCpcr = 0x9C0;
    static constexpr std::uint32_t kRccr = 0x9C4;
    static constexpr std::uint32_t kRter = 0x9D6;
    static constexpr std::uint32_t kRtmr = 0x9DA;
    static constexpr std::uint32_t kTimerBase = 0x3DB0;
    static constexpr std::uint32_t kTimerCommand = 0x3DB8;
    static constexpr std::uint32_t kTimerCount = 0x3DBC;
    static constexpr std::uint32_t kInterruptSource = 0x00020000;
    static constexpr std::uint32_t kSystemClockKhz = 25'788;

    RiscTimerTable(InternalRegisterBlock& registers, CpmInterruptController& interrupts,
                   std::uint32_t systemClockKhz = kSystemClockKhz);
    ~RiscTimerTable() override;
    RiscTimerTable(const RiscTimerTable&) = delete;
    RiscTimerTable& operator=(const RiscTimerTable&) = delete;

    void afterWrite(Address address) override;

private:
    struct Timer {
        bool valid = false;
        bool periodic = false;
        std::uint32_t count = 0;
        std::uint64_t dueTick = 0;
        std::uint64_t hostTimer = 0;  // 0 while nothing is planned
    };

    void configure();
    void takeCommand();
    void setTimer(std::uint32_t command);
    std::uint64_t tickNow() const;
    std::uint64_t timeOfTick(std::uint64_t tick) const;
    void plan(unsigned n);
    void unplan(unsigned n);
    void expire(unsigned n);
    void reportEvents();

    InternalRegisterBlock& registers_;
    CpmInterruptController& interrupts_;
    std::uint32_t systemClockKhz_;
    std::array<Timer, kTimers> timers_{};
    std::uint16_t events_ = 0;
    bool on_ = false;
    std::uint32_t clocksPerTick_ = 1024;
    std::uint64_t gridStartUs_ = 0;
};

}  // namespace board
