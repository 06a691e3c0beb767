#pragma once
// The communication processor's timers 1, 3 and 4 as the PROCESSOR's
// measurement trigger uses them: timer 1 counts the system clock up to its
// reference TRR1 and toggles its output there, so it gives one trigger
// pulse every 2 x TRR1 system clocks; timers 3 and 4, cascaded, count the
// edges of that output up to their reference. The pulses reach the board
// logic's trigger input (interrupt source 1) while bit 0x01 of the
// PROCESSOR's register B lets them through, until the cascaded timer has
// counted (reference + 1) edges, that is half as many pulses.

#include <cstdint>

#include "platform/board/logic/board_logic.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

class CpmTimers final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kTgcr = 0x980;
    static constexpr std::uint32_t kTmr1 = 0x990;
    static constexpr std::uint32_t kTrr1 = 0x994;
    static constexpr std::uint32_t kTrr34 = 0x9A4;
    static constexpr std::uint32_t kTer2 = 0x9B2;

    CpmTimers(InternalRegisterBlock& registers, BoardLogic& logic);
    ~CpmTimers() override;
    CpmTimers(const CpmTimers&) = delete;
    CpmTimers& operator=(const CpmTimers&) = delete;

    void processorRegisterBWritten(std::uint8_t value);
    unsigned pulses() const { return pulses_; }
    bool running() const { return timer_ != 0; }

    void afterWrite(Address address) override;

private:
    void reschedule();
    void pulse();
    std::uint64_t periodUs() const;

    InternalRegisterBlock& registers_;
    BoardLogic& logic_;
    bool gateOpen_ = false;
    std::uint64_t timer_ = 0;
    unsigned pulses_ = 0;
    unsigned pulsesLeft_ = 0;
};

}  // namespace board
