/*
 * Merges new nibbles into the latch's shadow and sends the result; DriverCpldShadow must be set
 * before the first call.
 */
#include "modules/board/aux_latch.h"

#include "modules/board/board_access.h"
#include "modules/board/cpld.h"

namespace modules {

void WriteAuxLatch(std::initializer_list<AuxNibble> nibbles) {
    ExternalInterruptsOff critical;
    std::uint32_t& shadow = DriverCpldShadow->applicationRegister;
    for (const AuxNibble& nibble : nibbles) {
        // With shadow 0x1234, shift 8 and value 5 the latch receives 0x1534.
        shadow = ((shadow & ~(0xFu << nibble.shift)) | ((nibble.value & 0xFu) << nibble.shift)) & 0xFFFF;
        BoardBus().write16(kAuxLatch, static_cast<std::uint16_t>(shadow));
    }
}

}  // namespace modules
