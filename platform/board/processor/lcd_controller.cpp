/*
 * Takes a fresh copy of the panel's state out of the register block on each write to the registers
 * or the colour RAM, and hands it out by value under the lock.
 */
#include "platform/board/processor/lcd_controller.h"

namespace board {

LcdController::LcdController(InternalRegisterBlock& registers) : registers_(registers) {
    registers_.attach(kLccr, kLcfaa + 3, *this);
    registers_.attach(kColourRam, kColourRam + 2 * 16 - 1, *this);
}

LcdController::Panel LcdController::panel() const {
    const std::lock_guard lock(lock_);
    return panel_;
}

void LcdController::afterWrite(Address) {
    // Everything is read again whichever register was written. The copy is built before the lock
    // is taken, so a reader waits for the assignment alone.
    Panel panel{(registers_.peek(kLccr, 32) & kEnable) != 0, registers_.peek(kLcfaa, 32), {}};
    for (std::uint32_t entry = 0; entry < panel.colourRam.size(); ++entry) {
        panel.colourRam[entry] = static_cast<std::uint16_t>(registers_.peek(kColourRam + 2 * entry, 16));
    }
    const std::lock_guard lock(lock_);
    panel_ = panel;
}

}  // namespace board
