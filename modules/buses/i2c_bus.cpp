/*
 * Puts the I2C master onto one of four module buses, chosen by the upper part of the address. Each
 * transfer passes through select, which switches the board logic if needed and strips the bus
 * number before the base class runs the transfer. Open first takes the two pins as plain outputs
 * to free all buses, then lets the base class open the controller.
 */
#include "modules/buses/i2c_bus.h"

#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/board/time_base_scale.h"

namespace modules {
namespace {

constexpr std::uint32_t kPbdir = kInternalRegisters + 0xAB8;
constexpr std::uint32_t kPbpar = kInternalRegisters + 0xABC;
constexpr std::uint32_t kPbodr = kInternalRegisters + 0xAC2;
constexpr std::uint32_t kPbdat = kInternalRegisters + 0xAC4;
constexpr std::uint32_t kClockLine = 0x20;  // SCL, PB26
constexpr std::uint32_t kDataLine = 0x10;   // SDA, PB27
constexpr std::uint32_t kRecoveryWaitUs = 1000;

void setLines(std::uint32_t clear, std::uint32_t set) {
    // Reads the port first so that the other pins of port B keep their levels.
    BoardBus().write32(kPbdat, (BoardBus().read32(kPbdat) & ~clear) | set);
}

void lineStep(std::uint32_t clear, std::uint32_t set) {
    setLines(clear, set);
    SpinFor(kRecoveryWaitUs);
}

// A stop condition and nine clock pulses free a device that was left in
// the middle of a byte.
void recoverBus(std::int32_t bus) {
    SpinFor(kRecoveryWaitUs);
    SpinFor(kRecoveryWaitUs);
    CpldSelectI2cBus(*PortCpldShadow, bus);
    // Data goes low while the clock is low and rises while the clock is high, which is the stop
    // condition. Any other order would look like a start or a data bit.
    lineStep(kClockLine, 0);
    lineStep(kDataLine, 0);
    lineStep(0, kClockLine);
    lineStep(0, kDataLine);
    // Data stays released, so a device can finish its eight bits and see no acknowledge on the
    // ninth pulse.
    for (int pulse = 0; pulse < 9; ++pulse) {
        lineStep(0, kClockLine | kDataLine);
        lineStep(kClockLine, 0);
    }
    setLines(0, kClockLine | kDataLine);
}

}  // namespace

CI2cBus::~CI2cBus() = default;

std::uint32_t CI2cBus::Open() {
    // With a controller already open the pins must not be driven by hand, as that would break into
    // its transfers.
    if (I2cOpenFlag == 0) {
        auto& bus = BoardBus();
        bus.write32(kPbpar, bus.read32(kPbpar) & ~(kClockLine | kDataLine));
        bus.write32(kPbdir, bus.read32(kPbdir) | kClockLine | kDataLine);
        bus.write16(kPbodr, static_cast<std::uint16_t>(bus.read16(kPbodr) | kClockLine | kDataLine));
        setLines(0, kClockLine | kDataLine);
        for (std::int32_t line = 0; line < 4; ++line) recoverBus(line);
        // recoverBus switches the logic without updating currentBus_, so both are brought back to
        // bus 0 together.
        currentBus_ = 0;
        CpldSelectI2cBus(*PortCpldShadow, 0);
    }
    return CCpmI2c::Open();
}

std::int32_t CI2cBus::select(std::int32_t address) {
    // Address 0x2A0 gives bus 2 and device 0xA0. The remembered bus is right only while nothing
    // else switches the logic.
    const std::int32_t bus = address / 256;
    if (bus != currentBus_) {
        CpldSelectI2cBus(*PortCpldShadow, bus);
        currentBus_ = bus;
    }
    return address - bus * 256;
}

std::uint32_t CI2cBus::Read(std::int32_t address, std::uint8_t* buffer, std::int32_t count) {
    return CCpmI2c::Read(select(address), buffer, count);
}

std::uint32_t CI2cBus::Write(std::int32_t address, const std::uint8_t* buffer, std::int32_t count) {
    return CCpmI2c::Write(select(address), buffer, count);
}

std::uint32_t CI2cBus::WriteRead(std::int32_t address, const std::uint8_t* writeBuffer, std::int32_t writeCount,
                                 std::uint8_t* readBuffer, std::int32_t readCount) {
    return CCpmI2c::WriteRead(select(address), writeBuffer, writeCount, readBuffer, readCount);
}

}  // namespace modules
