/*
 * Acknowledges its address for writing and reading alike, and records each byte written.
 */
#include "platform/board/i2c/led_port.h"

namespace board {

bool LedPort::start(std::uint8_t addressByte) {
    return acknowledging_ && (addressByte & 0xFE) == kAddressByte;
}

bool LedPort::writeByte(std::uint8_t byte) {
    written_.push_back(byte);
    return true;
}

}  // namespace board
