#include "platform/board/processor/siu_interrupts.h"

#include "platform/ose/ose_host.h"

namespace board {

SiuInterrupts::SiuInterrupts(InternalRegisterBlock& registers) : registers_(registers) {
    registers_.attach(kSipend, kSipend + 3, *this);
}

void SiuInterrupts::failPower() {
    pending_ |= kIrq0;
    registers_.poke(kSipend, 32, pending_);
    ose::host::raise_vector(kIrq0Vector);
}

// The block has stored the written word; the bits written as 1 clear.
void SiuInterrupts::afterWrite(Address) {
    pending_ &= ~registers_.peek(kSipend, 32);
    registers_.poke(kSipend, 32, pending_);
}

}  // namespace board
