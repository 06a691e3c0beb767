#pragma once
// The communication processor's I2C controller and its command register,
// as the firmware's I2C master drives them: buffer descriptors in dual-port
// RAM found through the I2C parameter area (at its default place or where
// the relocation pointer moved it), a start command in I2COM, and the
// processor's command register CPCR with its busy flag.
//
// A transfer runs when the start bit is written: the transmit descriptors
// from TBASE on are worked through in order until the one marked last (a
// descriptor marked start begins with a start condition and its address
// byte; an address with the read bit clocks the descriptor's remaining
// length into the receive descriptor's buffer). A device that does not
// acknowledge closes the descriptor with NAK and ends the frame.
//
// Tests can make the controller misbehave: transfers that never finish
// (descriptors stay ready) and a command register that stays busy.

#include <cstdint>

#include "platform/board/i2c/module_i2c_buses.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

class CpmI2cController final : public InternalRegisterBlock::Peripheral {
public:
    static constexpr std::uint32_t kI2mod = 0x860;
    static constexpr std::uint32_t kI2com = 0x86C;
    static constexpr std::uint32_t kI2cer = 0x870;
    static constexpr std::uint32_t kCpcr = 0x9C0;
    static constexpr std::uint32_t kDefaultParameterArea = 0x3C80;
    static constexpr std::uint32_t kRelocationPointer = 0x3CAC;

    CpmI2cController(InternalRegisterBlock& registers, ModuleI2cBuses& buses);

    void stallTransfers(bool stalled) { transfersStalled_ = stalled; }
    void stallCommands(bool stalled) { commandsStalled_ = stalled; }
    // How many transfers (start commands) and processor commands were served.
    unsigned transfers() const { return transfers_; }
    unsigned commands() const { return commands_; }

    void afterWrite(Address address) override;

private:
    struct Descriptor {
        std::uint32_t offset;
        std::uint16_t status;
        std::uint16_t length;
        std::uint32_t buffer;
    };

    Descriptor descriptorAt(std::uint32_t offset) const;
    void close(const Descriptor& descriptor, std::uint16_t errorBits);
    std::uint32_t parameterArea() const;
    void runFrame();
    bool sendDescriptor(const Descriptor& descriptor, std::uint32_t receiveOffset);
    void receiveInto(std::uint32_t receiveOffset, unsigned count);

    InternalRegisterBlock& registers_;
    ModuleI2cBuses& buses_;
    bool transfersStalled_ = false;
    bool commandsStalled_ = false;
    unsigned transfers_ = 0;
    unsigned commands_ = 0;
};

}  // namespace board
