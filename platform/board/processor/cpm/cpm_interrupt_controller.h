#pragma once
// The communication processor's interrupt controller: the pending register
// CIPR, the mask register CIMR and the in-service register CISR. A source
// that is pending, unmasked and not in service raises its vector (96 plus
// the source's bit number, so 113 for the RISC timer table) and goes in
// service; its handler ends the service by writing the source's bit to
// CISR, after which a source still pending raises its vector again.

#include <cstdint>

#include "platform/board/processor/internal_register_block.h"

namespace board {

class CpmInterruptController final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kCipr = 0x944;
    static constexpr std::uint32_t kCimr = 0x948;
    static constexpr std::uint32_t kCisr = 0x94C;
    static constexpr std::uint32_t kVectorBase = 96;

    explicit CpmInterruptController(InternalRegisterBlock& registers);

    // A source's interrupt line, given by its bit in the three registers.
    void setPending(std::uint32_t source, bool pending);

    void afterWrite(Address address) override;

private:
    void update();

    InternalRegisterBlock& registers_;
    std::uint32_t pending_ = 0;
    std::uint32_t inService_ = 0;
};

}  // namespace board
