/*
 * Nests interrupt-off regions by saving the interrupt state found at each take and putting it back
 * at the matching release.
 */
#include "kernel/core/interrupt_lock.h"

#include "platform/ose/ose.h"

namespace kernel {
namespace {

constexpr std::uint32_t kLastSlotOffset = 76;
constexpr std::uint32_t kSlotBytes = 4;

InterruptLock lock{};

// Reads the machine state word and leaves external interrupts disabled.
std::uint32_t readStateDisabled() {
    return ose::disable_interrupts() ? kExternalInterruptEnable : 0;
}

}  // namespace

void interruptLock_take() {
    const std::uint32_t state = readStateDisabled();
    lock.saveStack[lock.nestingOffset / kSlotBytes] = state;
    if (lock.nestingOffset != kLastSlotOffset) {
        lock.nestingOffset += kSlotBytes;
    }
}

void interruptLock_release() {
    readStateDisabled();
    // Stepping back first reaches the slot the matching take wrote: after two takes the offset is
    // 8, so the first release reads slot 1, whose 0 keeps interrupts off.
    if (lock.nestingOffset != 0) {
        lock.nestingOffset -= kSlotBytes;
    }
    const std::uint32_t saved = lock.saveStack[lock.nestingOffset / kSlotBytes];
    ose::restore_interrupts((saved & kExternalInterruptEnable) != 0);
}

void interruptLock_reset() { lock.nestingOffset = 0; }

}  // namespace kernel
