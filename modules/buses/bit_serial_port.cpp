/*
 * Drives a serial link in software by setting port B pins and two bits of the board logic's latch,
 * with a short spin after each edge. Open claims the link through a flag shared by all instances,
 * prepares the pins and resets the device. Each transfer raises select, sends the command, moves
 * its 4-bit groups and drops select again. PortCpldShadow must point to a shadow before the first
 * transfer, because the constructor sets it to null.
 */
#include "modules/buses/bit_serial_port.h"

#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/board/time_base_scale.h"

namespace modules {

std::uint8_t BitSerialOpenFlag = 0;

namespace {

constexpr std::uint32_t kPbdir = kInternalRegisters + 0xAB8;
constexpr std::uint32_t kPbodr = kInternalRegisters + 0xAC2;
constexpr std::uint32_t kPbdat = kInternalRegisters + 0xAC4;
constexpr std::uint32_t kDataLine = 0x8000;
constexpr std::uint32_t kResetLine = 0x4000;
constexpr std::uint32_t kClock = 0x01;
constexpr std::uint32_t kSelect = 0x02;

void pins32(std::uint32_t address, std::uint32_t clear, std::uint32_t set) {
    BoardBus().write32(address, (BoardBus().read32(address) & ~clear) | set);
}

void pins16(std::uint32_t address, std::uint32_t clear, std::uint32_t set) {
    BoardBus().write16(address, static_cast<std::uint16_t>((BoardBus().read16(address) & ~clear) | set));
}

// The change is made in the shadow and the whole byte is written out, so the latch's other bits
// keep their last value.
void latch(std::uint32_t clear, std::uint32_t set) {
    CpldShadow& shadow = *PortCpldShadow;
    shadow.latch = ((shadow.latch & ~clear) | set) & 0xFF;
    WriteCpldByte(kCpldLatch, shadow.latch);
}

void bitWait() { SpinFor(1); }

void clockPulse() {
    latch(0, kClock);
    bitWait();
    latch(kClock, 0);
    bitWait();
}

}  // namespace

CBitSerialPort::CBitSerialPort() : CBusPort(3) { PortCpldShadow = nullptr; }

CBitSerialPort::~CBitSerialPort() { Close(); }

std::uint32_t CBitSerialPort::Open() {
    if (BitSerialOpenFlag != 0) return PortResult::bitSerialAlreadyOpen;
    BitSerialOpenFlag = 1;
    open_ = 1;
    // Level and open-drain mode are set before the direction bit, so the data line is already
    // released when it becomes an output.
    pins32(kPbdat, kResetLine, kDataLine);
    pins16(kPbodr, 0, kDataLine);
    pins32(kPbdir, 0, kDataLine);
    pins16(kPbodr, kResetLine, 0);
    pins32(kPbdir, 0, kResetLine);
    Reset();
    return PortResult::ok;
}

std::uint32_t CBitSerialPort::Close() {
    // Only the instance that opened the link may clear the shared flag, so destroying an unopened
    // port does not release another's claim.
    if (open_ == 0) return PortResult::bitSerialNotOpen;
    open_ = 0;
    BitSerialOpenFlag = 0;
    return PortResult::ok;
}

std::uint32_t CBitSerialPort::Reset() {
    pins32(kPbdat, kResetLine, 0);
    bitWait();
    pins32(kPbdat, 0, kResetLine);
    return PortResult::ok;
}

void CBitSerialPort::SendNibble(std::uint32_t value) {
    for (int bit = 0; bit < 4; ++bit) {
        pins32(kPbdat, (value & 1) != 0 ? 0 : kDataLine, (value & 1) != 0 ? kDataLine : 0);
        bitWait();
        // The value 0x05 goes out as 1, 0, 1, 0.
        value = (value & 0xFF) >> 1;
        clockPulse();
    }
}

void CBitSerialPort::ReceiveNibble(std::uint8_t* value) {
    // Setting the open-drain line high releases it, so that the device can drive it.
    pins32(kPbdat, 0, kDataLine);
    for (int bit = 0; bit < 4; ++bit) {
        // Bits enter at 0x08 and move down: 1, 0, 1, 0 gives 8, 4, 10, 5. After four shifts the
        // upper half is zero, whatever the buffer held before.
        clockPulse();
        const bool high = (BoardBus().read32(kPbdat) & kDataLine) != 0;
        *value = static_cast<std::uint8_t>(high ? (*value >> 1) | 0x08 : (*value >> 1) & 0x07);
    }
}

void CBitSerialPort::sendCommand(std::int32_t command) {
    latch(0, kSelect);
    bitWait();
    SendNibble(static_cast<std::uint32_t>(command) & 0x0F);
    SendNibble((static_cast<std::uint32_t>(command) & 0xFF) >> 4);
}

std::uint32_t CBitSerialPort::Read(std::int32_t command, std::uint8_t* buffer, std::int32_t count) {
    sendCommand(command);
    for (std::int32_t i = 0; i < count; ++i) ReceiveNibble(&buffer[i]);
    latch(kSelect, 0);
    return PortResult::ok;
}

std::uint32_t CBitSerialPort::Write(std::int32_t command, const std::uint8_t* buffer, std::int32_t count) {
    sendCommand(command);
    for (std::int32_t i = 0; i < count; ++i) SendNibble(buffer[i]);
    latch(kSelect, 0);
    return PortResult::ok;
}

std::uint32_t CBitSerialPort::WriteRead(std::int32_t, const std::uint8_t*, std::int32_t, std::uint8_t*, std::int32_t) {
    return PortResult::notSupported;
}

std::uint32_t CBitSerialPort::ReadByte(std::int32_t command, std::uint8_t* value) { return Read(command, value, 1); }

std::uint32_t CBitSerialPort::WriteByte(std::int32_t command, std::uint8_t value) {
    const std::uint8_t copy = value;
    return Write(command, &copy, 1);
}

}  // namespace modules
