/*
 * Decides which interrupt sources raise their vectors. setPending and afterWrite change the
 * pending and in-service sets, then update writes both back to the registers, which undoes a
 * firmware write to CIPR.
 */
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"

#include <bit>

#include "platform/ose/ose_host.h"

namespace board {

CpmInterruptController::CpmInterruptController(InternalRegisterBlock& registers) : registers_(registers) {
    registers_.attach(kCipr, kCisr + 3, *this);
}

void CpmInterruptController::setPending(std::uint32_t source, bool pending) {
    pending_ = pending ? pending_ | source : pending_ & ~source;
    update();
}

// The pending register only reads; the in-service register clears the bits
// written as 1.
void CpmInterruptController::afterWrite(Address address) {
    if (address - InternalRegisterBlock::kBase == kCisr) inService_ &= ~registers_.peek(kCisr, 32);
    update();
}

void CpmInterruptController::update() {
    const std::uint32_t due = pending_ & registers_.peek(kCimr, 32) & ~inService_;
    inService_ |= due;
    registers_.poke(kCipr, 32, pending_);
    registers_.poke(kCisr, 32, inService_);
    // Each pass drops the lowest set bit, so lower sources raise first: due 0x00400010 raises
    // vector 100, then 118.
    for (std::uint32_t rest = due; rest != 0; rest &= rest - 1) {
        ose::host::raise_vector(kVectorBase + static_cast<std::uint32_t>(std::countr_zero(rest)));
    }
}

}  // namespace board
