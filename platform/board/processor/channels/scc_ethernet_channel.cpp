/*
 * Moves Ethernet frames between descriptor rings in dual-port RAM and the wire, which is a sink
 * for sending and calls to receive for arrivals. Register writes come in through afterWrite, which
 * runs commands, clears events or sends. Both ring positions stay 0 until INIT RX AND TX has run,
 * and until then no frame passes either way. events_ holds what was raised and not yet cleared;
 * updateInterrupt derives the event register and the interrupt source from it.
 */
#include "platform/board/processor/channels/scc_ethernet_channel.h"

#include <algorithm>

#include "platform/board/processor/channels/channel_commands.h"
#include "platform/board/processor/channels/descriptor_ring_attachment.h"
#include "platform/board/processor/cpm/dma_memory.h"

namespace board {
namespace {

constexpr std::uint32_t kGsmrL = 0x00, kPsmr = 0x08, kTodr = 0x0C, kScce = 0x10, kSccm = 0x14;
constexpr std::uint32_t kCpcr = 0x9C0, kDualPortRam = 0x2000;
constexpr std::uint32_t kRbase = 0x00, kTbase = 0x02, kTaddr = 0x9E;
constexpr std::uint32_t kSetGroupAddress = 8;
constexpr std::uint32_t kModeMask = 0xF, kEthernetMode = 0xC;
constexpr std::uint32_t kEnableReceiver = 0x20, kEnableTransmitter = 0x10;
constexpr std::uint16_t kPromiscuous = 0x0200;
constexpr std::uint16_t kEmptyOrReady = 0x8000, kWrap = 0x2000, kInterrupt = 0x1000;
constexpr std::uint16_t kLast = 0x0800, kFirst = 0x0400;
constexpr std::uint16_t kEventTxb = 0x0002, kEventRxf = 0x0008, kEventBusy = 0x0004;
constexpr std::size_t kCheckSequenceBytes = 4;

// The bit of a group address in GADDR1-4: six bits of the address, as the
// controller takes six bits of its CRC.
unsigned hashBit(std::span<const std::uint8_t> address) {
    // Masking at each step keeps the hash within 0 to 63, so bit / 16 picks one of the four group
    // words and bit % 16 the bit in it: 37 gives word 2, bit 5.
    unsigned hash = 0;
    for (std::size_t i = 0; i < 6; ++i) hash = (hash * 31 + address[i]) & 63;
    return hash;
}

}  // namespace

SccEthernetChannel::SccEthernetChannel(InternalRegisterBlock& registers, CpmInterruptController& interrupts)
    : registers_(registers), interrupts_(interrupts) {
    // It acts on its registers and commands only (it sends on the
    // transmit-on-demand register) and reads its parameters and rings when
    // it needs them, so no dual-port RAM is attended.
    registers_.attach(kRegisters, kRegisters + kSccm + 1, *this);
    registers_.attach(kCpcr, kCpcr + 1, *this);
}

bool SccEthernetChannel::ethernetMode() const {
    return (registers_.peek(kRegisters + kGsmrL, 32) & kModeMask) == kEthernetMode;
}

void SccEthernetChannel::afterWrite(Address address) {
    const std::uint32_t offset = address - InternalRegisterBlock::kBase;
    if (offset == kCpcr) {
        command(registers_.peek(kCpcr, 16));
        return;
    }
    if (!ethernetMode()) return;
    if (offset == kRegisters + kScce) {
        // The register now holds what the processor wrote, so the events still standing come from
        // events_: with 0x000A raised, writing 0x0008 leaves 0x0002, which updateInterrupt puts
        // back in the register.
        events_ = static_cast<std::uint16_t>(events_ & ~registers_.peek(kRegisters + kScce, 16));
        updateInterrupt();
    } else if (offset == kRegisters + kSccm) {
        updateInterrupt();
    } else if (offset == kRegisters + kTodr || offset == kRegisters + kGsmrL) {
        transmit();
    }
}

// A command for SCC1 ends at once. The driver initialises the parameters
// and may add a group before it sets the Ethernet mode, so both act in any
// mode; the rings move only in Ethernet mode.
void SccEthernetChannel::command(std::uint32_t value) {
    // Bits 4 to 7 select the channel. A command for another one keeps its busy flag, which is that
    // channel's to clear.
    if (((value >> 4) & 0xF) != 0) return;
    registers_.poke(kCpcr, 16, value & ~channel_command::kBusy);
    const std::uint32_t opcode = (value >> 8) & 0xF;
    if (opcode == channel_command::kRestartTransmit && !ethernetMode()) return;
    switch (opcode) {
        case channel_command::kInitRxAndTx:
            // Adding kDualPortRam makes a position nonzero even for a base word of 0, so 0 can
            // stand for a channel not yet initialised.
            receivePosition_ = kDualPortRam + registers_.peek(parameter(kRbase), 16);
            transmitPosition_ = kDualPortRam + registers_.peek(parameter(kTbase), 16);
            break;
        case channel_command::kRestartTransmit:
            transmit();
            break;
        case kSetGroupAddress: {
            Frame group(6);
            for (std::size_t i = 0; i < 3; ++i) {
                const auto word = static_cast<std::uint16_t>(registers_.peek(parameter(kTaddr) + 2 * static_cast<std::uint32_t>(i), 16));
                // The words hold the address from its end, high byte last: 0x0605 in the first
                // word gives group[5] = 6 and group[4] = 5.
                group[5 - 2 * i] = static_cast<std::uint8_t>(word >> 8);
                group[4 - 2 * i] = static_cast<std::uint8_t>(word);
            }
            groups_.push_back(group);
            const unsigned bit = hashBit(group);
            const std::uint32_t at = parameter(kGaddr1) + 2 * (bit / 16);
            // Bits already set are kept, so groups add up. Groups that share a hash bit are
            // accepted together, since accepts looks at the bit and not at groups_.
            registers_.poke(at, 16, registers_.peek(at, 16) | (1u << (bit % 16)));
            break;
        }
        default:
            break;
    }
}

void SccEthernetChannel::raise(std::uint16_t events) {
    events_ |= events;
    updateInterrupt();
}

void SccEthernetChannel::updateInterrupt() {
    registers_.poke(kRegisters + kScce, 16, events_);
    interrupts_.setPending(kInterruptBit, (events_ & registers_.peek(kRegisters + kSccm, 16)) != 0);
}

bool SccEthernetChannel::accepts(std::span<const std::uint8_t> frame) const {
    if ((registers_.peek(kRegisters + kPsmr, 16) & kPromiscuous) != 0) return true;
    // Needs at least six bytes, which receive has made sure of before it calls.
    const std::span<const std::uint8_t> destination = frame.first(6);
    // Must come before the group test: the broadcast address has the group bit set too and would
    // otherwise depend on a hash bit.
    if (std::all_of(destination.begin(), destination.end(), [](std::uint8_t b) { return b == 0xFF; })) return true;
    if ((destination[0] & 1) != 0) {
        const unsigned bit = hashBit(destination);
        return (registers_.peek(parameter(kGaddr1) + 2 * (bit / 16), 16) & (1u << (bit % 16))) != 0;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const auto word = static_cast<std::uint16_t>(registers_.peek(parameter(kPaddr1) + 2 * static_cast<std::uint32_t>(i), 16));
        if (destination[5 - 2 * i] != (word >> 8) || destination[4 - 2 * i] != (word & 0xFF)) return false;
    }
    return true;
}

bool SccEthernetChannel::receive(std::span<const std::uint8_t> frame, std::uint16_t errorBits) {
    if (!ethernetMode() || (registers_.peek(kRegisters + kGsmrL, 32) & kEnableReceiver) == 0) return false;
    if (receivePosition_ == 0 || frame.size() < 14 || !accepts(frame)) return false;
    const auto status = static_cast<std::uint16_t>(registers_.peek(receivePosition_, 16));
    const Address buffer = registers_.peek(receivePosition_ + 4, 32);
    // The position stays where it is, so the next frame tries this same descriptor again.
    if ((status & kEmptyOrReady) == 0 || buffer == 0) {
        raise(kEventBusy);
        return false;
    }
    const std::size_t length = frame.size() + kCheckSequenceBytes;
    std::uint8_t* into = BytesAtBusAddress(buffer, length);
    std::copy(frame.begin(), frame.end(), into);
    std::fill_n(into + frame.size(), kCheckSequenceBytes, std::uint8_t{0});
    registers_.poke(receivePosition_ + 2, 16, static_cast<std::uint32_t>(length));
    // Written after the length, as this hands the descriptor back. The mask clears the low six
    // bits of old error marks: 0xB000 becomes 0x3C00, or 0x3C04 with kCrcError. First and last are
    // both set because a frame fills a single buffer.
    registers_.poke(receivePosition_, 16, (status & ~kEmptyOrReady & 0xFFC0u) | kLast | kFirst | errorBits);
    receivePosition_ = (status & kWrap) != 0 ? kDualPortRam + registers_.peek(parameter(kRbase), 16)
                                             : receivePosition_ + DescriptorRingAttachment::kDescriptorBytes;
    raise(kEventRxf);
    return true;
}

void SccEthernetChannel::transmit() {
    if (transmitPosition_ == 0 || (registers_.peek(kRegisters + kGsmrL, 32) & kEnableTransmitter) == 0) return;
    for (;;) {
        const auto status = static_cast<std::uint16_t>(registers_.peek(transmitPosition_, 16));
        if ((status & kEmptyOrReady) == 0) return;
        const std::uint32_t length = registers_.peek(transmitPosition_ + 2, 16);
        const Address buffer = registers_.peek(transmitPosition_ + 4, 32);
        // Without a sink or a buffer the frame is dropped, but the descriptor is still completed
        // below so that the ring goes on.
        if (sink_ && buffer != 0) {
            const std::uint8_t* bytes = BytesAtBusAddress(buffer, length);
            sink_(Frame(bytes, bytes + length));
        }
        // Clearing the ready bit also ends the loop: in a ring full of ready descriptors it comes
        // round to the first one and finds it done.
        registers_.poke(transmitPosition_, 16, status & ~kEmptyOrReady);
        transmitPosition_ = (status & kWrap) != 0 ? kDualPortRam + registers_.peek(parameter(kTbase), 16)
                                                  : transmitPosition_ + DescriptorRingAttachment::kDescriptorBytes;
        if ((status & kInterrupt) != 0) raise(kEventTxb);
    }
}

}  // namespace board
