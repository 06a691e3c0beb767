/*
 * Hands out the attached bus and core, or the standalone processor's while none is attached. The
 * pointers are looked up on each call and not owned, so an attached board must outlive its use.
 */
#include "modules/board/board_access.h"

#include "platform/board/processor/standalone_processor.h"
#include "platform/ose/ose.h"

namespace modules {
namespace {

constexpr std::uint32_t kExternalInterruptEnable = 0x8000;  // MSR EE
constexpr std::uint32_t kImmr = 638;

board::RegisterSpace* attachedBus = nullptr;
board::ProcessorCore* attachedCore = nullptr;

}  // namespace

void AttachBoard(board::RegisterSpace& bus, board::ProcessorCore& core) {
    attachedBus = &bus;
    attachedCore = &core;
}

void DetachBoard() {
    attachedBus = nullptr;
    attachedCore = nullptr;
}

board::RegisterSpace& BoardBus() {
    return attachedBus != nullptr ? *attachedBus : board::standaloneProcessor().registers;
}
board::ProcessorCore& BoardCore() { return attachedCore != nullptr ? *attachedCore : board::standaloneProcessor().core; }

std::uint32_t ReadImmr() { return BoardCore().readSpr(kImmr); }

// The machine state is saved before anything is turned off. A nested section saves EE already
// cleared, so its end leaves EE cleared for the outer one.
ExternalInterruptsOff::ExternalInterruptsOff()
    : savedMsr_(BoardCore().readMsr()), kernelInterruptsWereOn_(ose::disable_interrupts()) {
    BoardCore().writeMsr(savedMsr_ & ~kExternalInterruptEnable);
}

// The MSR is restored first, because restore_interrupts may unwind and not come back.
ExternalInterruptsOff::~ExternalInterruptsOff() noexcept(false) {
    BoardCore().writeMsr(savedMsr_);
    ose::restore_interrupts(kernelInterruptsWereOn_);
}

}  // namespace modules
