#pragma once
// SCC1 of the communication processor in Ethernet mode (GSMR_L MODE 0xC),
// as the Ethernet driver programs it: the SCC's registers (GSMR, PSMR,
// TODR, SCCE with write-1-to-clear, SCCM), its Ethernet parameter RAM
// (ring bases, PADDR1, GADDR1-4, TADDR), the buffer-descriptor rings in
// dual-port RAM, the commands INIT RX AND TX PARAMETERS, RESTART TRANSMIT
// and SET GROUP ADDRESS, and its interrupt source in the CPM interrupt
// controller.
//
// The wire is the test's: frames the channel sends go to a sink, frames
// handed to it arrive as from the wire (the channel adds the 4-byte frame
// check sequence to the length, as the CPM stores it). Reception filters as
// the controller does: the station address, broadcast, a group address
// whose hash bit is set, or everything in promiscuous mode. A frame that
// finds no empty descriptor is lost with the busy event.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

class SccEthernetChannel final : public InternalRegisterBlock::Peripheral {
public:
    using Frame = std::vector<std::uint8_t>;
    static constexpr std::uint32_t kRegisters = 0xA00;
    static constexpr std::uint32_t kParameterRam = 0x3C00;
    static constexpr std::uint32_t kInterruptBit = 0x40000000;
    static constexpr std::uint32_t kGaddr1 = 0x58;
    static constexpr std::uint32_t kPaddr1 = 0x72;
    // Receive descriptor error bits a test may ask for.
    static constexpr std::uint16_t kCrcError = 0x0004;

    SccEthernetChannel(InternalRegisterBlock& registers, CpmInterruptController& interrupts);

    void setFrameSink(std::function<void(const Frame&)> sink) { sink_ = std::move(sink); }
    // A frame from the wire (without its check sequence); `errorBits` mark
    // it as received with those errors. False when the channel did not
    // take it (off, filtered out, or no empty descriptor).
    bool receive(std::span<const std::uint8_t> frame, std::uint16_t errorBits = 0);
    // The group addresses the processor was told of, in order.
    const std::vector<Frame>& groupAddressesSet() const { return groups_; }
    bool ethernetMode() const;

    void afterWrite(Address address) override;

private:
    std::uint32_t parameter(std::uint32_t offset) const { return kParameterRam + offset; }
    bool accepts(std::span<const std::uint8_t> frame) const;
    void command(std::uint32_t value);
    void raise(std::uint16_t events);
    void updateInterrupt();
    void transmit();

    InternalRegisterBlock& registers_;
    CpmInterruptController& interrupts_;
    std::function<void(const Frame&)> sink_;
    std::vector<Frame> groups_;
    std::uint16_t events_ = 0;
    std::uint32_t receivePosition_ = 0;
    std::uint32_t transmitPosition_ = 0;
};

}  // namespace board
