#pragma once
// The system interface unit's interrupt pending register SIPEND: an
// external interrupt line that becomes active sets its bit there and raises
// its vector; the handler clears the bit by writing it as 1 (a whole word).
// On this board IRQ0, the processor's non-maskable input, carries the
// power-fail detector: it goes active when the supply starts to fail, while
// the hold-up time still lets the firmware put its memory in order.

#include <cstdint>

#include "platform/board/processor/internal_register_block.h"

namespace board {

class SiuInterrupts final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kSipend = 0x010;
    static constexpr std::uint32_t kIrq0 = 0x80000000;
    static constexpr std::uint32_t kIrq0Vector = 0;

    explicit SiuInterrupts(InternalRegisterBlock& registers);

    // The power-fail detector fires: IRQ0 is pending and its vector raised.
    void failPower();

    void afterWrite(Address address) override;

private:
    InternalRegisterBlock& registers_;
    std::uint32_t pending_ = 0;
};

}  // namespace board
