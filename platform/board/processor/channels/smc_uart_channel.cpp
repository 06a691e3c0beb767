/*
 * Runs the SMC1 serial channel against register writes and a simulated line. Writes arrive through
 * afterWrite, which updates events, runs commands or starts the transmitter; bytes from the line
 * arrive through characterStarted and then receiveByte. Both directions walk descriptor rings from
 * positions that stay 0 until the init command loads them from RBASE and TBASE, so the driver has
 * to write those bases first. Finished buffers end in raise, and updateInterrupt derives the
 * interrupt line from the latched events and the mask.
 */
#include "platform/board/processor/channels/smc_uart_channel.h"

#include <array>
#include <cstdlib>

#include "platform/board/processor/channels/channel_commands.h"
#include "platform/board/processor/cpm/dma_memory.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::uint32_t kSmc1Channel = 9;
constexpr std::uint16_t kSecondStopBit = 0x0400;
constexpr std::uint16_t kParityEnable = 0x0200;
constexpr std::uint16_t kEvenParity = 0x0100;
constexpr std::uint16_t kCharacterLength = 0x7800;

// The nominal speed behind a baud-rate generator value: the generator's
// divided clock, taken as the standard speed it was set for when it lies
// within 3 % of one.
std::uint32_t speedOf(std::uint32_t brgc) {
    // The added 1 keeps the divider between 1 and 4096, so the division cannot fail. With a
    // divider of 168 and bit 0 clear, 1611776 / 168 gives 9593, which lies within 3 % of 9600 and
    // is answered as 9600.
    const std::uint32_t divider = ((brgc >> 1) & 0xFFF) + 1;
    const std::uint32_t clock = (brgc & 1) != 0 ? 100736 : 1611776;
    const std::uint32_t raw = clock / divider;
    constexpr std::array<std::uint32_t, 11> kStandard{150, 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (const std::uint32_t speed : kStandard) {
        if (std::abs(static_cast<long>(raw) - static_cast<long>(speed)) * 100 <= static_cast<long>(speed) * 3) return speed;
    }
    return raw;
}

}  // namespace

SmcUartChannel::SmcUartChannel(InternalRegisterBlock& registers, CpmInterruptController& interrupts)
    : registers_(registers),
      interrupts_(interrupts),
      transmitRing_(registers, *this, parameter(kTbase), kTransmitRingDescriptors) {
    registers_.attach(kSmcmr, kSmcm, *this);
    registers_.attach(kCpcr, kCpcr + 1, *this);
    registers_.attach(parameter(kTbase), parameter(kTbase) + 1, *this);
}

SmcUartChannel::~SmcUartChannel() {
    if (idleTimer_ != 0) ose::host::cancel_timer(idleTimer_);
}

LineSettings SmcUartChannel::settings() const {
    const std::uint16_t smcmr = mode();
    LineSettings line{};
    line.baud = speedOf(registers_.peek(kBrgc3, 32));
    line.stopBits = (smcmr & kSecondStopBit) != 0 ? 2 : 1;
    const bool parity = (smcmr & kParityEnable) != 0;
    line.parity = !parity ? 'N' : (smcmr & kEvenParity) != 0 ? 'E' : 'O';
    // The length field counts data, parity and stop bits but no start bit: a field of 9 with one
    // stop bit and no parity leaves 8 data bits.
    const int length = (smcmr & kCharacterLength) >> 11;
    line.dataBits = static_cast<std::uint8_t>(length - line.stopBits - (parity ? 1 : 0));
    return line;
}

void SmcUartChannel::afterWrite(Address address) {
    const std::uint32_t offset = address - InternalRegisterBlock::kBase;
    if (offset == kSmcmr) {
        enableChanged();
    } else if (offset == kSmce) {
        // The register now holds what the driver wrote, a mask of events to clear, while events_
        // keeps the true state. With events_ at 0x03, writing 0x01 leaves 0x02, and
        // updateInterrupt puts that back into the register.
        events_ = static_cast<std::uint8_t>(events_ & ~registers_.peek(kSmce, 8));
        updateInterrupt();
    } else if (offset == kSmcm) {
        updateInterrupt();
    } else if (offset == kCpcr) {
        command(registers_.peek(kCpcr, 16));
    } else if (offset == parameter(kTbase)) {
        // A write to the status word of the descriptor due next may have made it ready. Position 0
        // means no init command has run yet.
        transmitRing_.followBase();
    } else if (offset == transmitPosition_ && transmitPosition_ != 0) {
        transmit();
    }
}

// A command for SMC1 ends at once; other channels' commands are theirs.
void SmcUartChannel::command(std::uint32_t value) {
    if (((value >> 4) & 0xF) != kSmc1Channel) return;
    registers_.poke(kCpcr, 16, value & ~channel_command::kBusy);
    switch ((value >> 8) & 0xF) {
        case channel_command::kInitRxAndTx:
            forgetTimersAtSystemEnd();
            receivePosition_ = kDualPortRam + registers_.peek(parameter(kRbase), 16);
            transmitPosition_ = kDualPortRam + registers_.peek(parameter(kTbase), 16);
            transmitter_.dropWaiting();
            transmitting_ = false;
            transmitStopped_ = false;
            break;
        // The position and the descriptor's ready bit stay as they are, so a restart sends the
        // same buffer again from its first byte.
        case channel_command::kStopTransmit:
            transmitter_.dropWaiting();
            transmitting_ = false;
            transmitStopped_ = true;
            break;
        case channel_command::kRestartTransmit:
            transmitStopped_ = false;
            transmit();
            break;
        // A descriptor without any bytes stays open, and the driver gets no empty buffer.
        case channel_command::kCloseRxBd:
            if ((registers_.peek(receivePosition_, 16) & kEmptyOrReady) != 0 &&
                registers_.peek(receivePosition_ + 2, 16) != 0) {
                closeReceiveBuffer();
            }
            break;
        default:
            break;
    }
}

void SmcUartChannel::forgetTimersAtSystemEnd() {
    // The handler can outlive the channel, so it tests the weak pointer before touching any
    // member. The timer number is only zeroed, since its kernel is gone; otherwise the destructor
    // would cancel a stale number.
    ose::host::at_system_end([this, alive = std::weak_ptr<int>(lifetime_)] {
        if (alive.expired()) return;
        idleTimer_ = 0;
        transmitter_.forget();
        transmitting_ = false;
    });
}

void SmcUartChannel::enableChanged() {
    if ((mode() & kEnableTransmitter) != 0) {
        transmit();
    } else {
        transmitter_.dropWaiting();
        transmitting_ = false;
    }
}

// Events are latched even while masked, so a later write to the mask register can still raise the
// interrupt.
void SmcUartChannel::raise(std::uint8_t events) {
    events_ |= events;
    updateInterrupt();
}

void SmcUartChannel::updateInterrupt() {
    registers_.poke(kSmce, 8, events_);
    interrupts_.setPending(kInterruptBit, (events_ & registers_.peek(kSmcm, 8)) != 0);
}

// The idle characters are counted afresh after the character: a buffer
// never closes for idle line while a character is on its way into it.
void SmcUartChannel::characterStarted() {
    if (idleTimer_ != 0) ose::host::cancel_timer(idleTimer_);
    idleTimer_ = 0;
}

void SmcUartChannel::receiveByte(std::uint8_t byte, const LineSettings& sender) {
    if ((mode() & kEnableReceiver) == 0 || receivePosition_ == 0) return;
    if (!(sender == settings())) {  // a framing error: the character is lost
        // characterStarted has cancelled the idle timer, so it is armed again even for a lost
        // character; otherwise a partly filled buffer would stay open.
        armIdleClose();
        return;
    }
    const auto status = static_cast<std::uint16_t>(registers_.peek(receivePosition_, 16));
    const Address buffer = registers_.peek(receivePosition_ + 4, 32);
    if ((status & kEmptyOrReady) == 0 || buffer == 0) {
        ++overruns_;
        return;
    }
    // The descriptor's own length field is the fill count. With MRBLR at 4, the byte that finds
    // length 3 is stored at offset 3 and closes the buffer.
    const std::uint32_t length = registers_.peek(receivePosition_ + 2, 16);
    *BytesAtBusAddress(buffer + length, 1) = byte;
    registers_.poke(receivePosition_ + 2, 16, length + 1);
    if (length + 1 >= registers_.peek(parameter(kMrblr), 16)) {
        closeReceiveBuffer();
    } else {
        armIdleClose();
    }
}

// MAX_IDL idle characters after the last byte close a partly filled
// buffer; 0 turns the idle close off.
void SmcUartChannel::armIdleClose() {
    if (idleTimer_ != 0) ose::host::cancel_timer(idleTimer_);
    idleTimer_ = 0;
    const std::uint32_t idle = registers_.peek(parameter(kMaxIdl), 16);
    if (idle == 0) return;
    // The channel carries the front panel's link: see HostWake.
    idleTimer_ = ose::host::add_timer(
        ose::host::now_us() + idle * byteTimeUs(settings()),
        [this] {
            // Cleared first, so that closeReceiveBuffer does not cancel the timer that has just
            // fired. The descriptor is checked again because it may have changed since the timer
            // was armed.
            idleTimer_ = 0;
            if ((registers_.peek(receivePosition_, 16) & kEmptyOrReady) != 0 &&
                registers_.peek(receivePosition_ + 2, 16) != 0) {
                closeReceiveBuffer();
            }
        },
        ose::host::HostWake::with_tick);
}

void SmcUartChannel::closeReceiveBuffer() {
    if (idleTimer_ != 0) ose::host::cancel_timer(idleTimer_);
    idleTimer_ = 0;
    const auto status = static_cast<std::uint16_t>(registers_.peek(receivePosition_, 16) & ~kEmptyOrReady);
    registers_.poke(receivePosition_, 16, status);
    // The wrap bit ends the ring, and RBASE is read afresh there. The position moves on before the
    // event is raised.
    receivePosition_ = (status & kWrap) != 0 ? kDualPortRam + registers_.peek(parameter(kRbase), 16)
                                             : receivePosition_ + DescriptorRingAttachment::kDescriptorBytes;
    if ((status & kInterrupt) != 0) raise(kEventReceive);
}

void SmcUartChannel::transmit() {
    if (transmitting_ || transmitStopped_ || transmitPosition_ == 0 || (mode() & kEnableTransmitter) == 0) return;
    const auto status = static_cast<std::uint16_t>(registers_.peek(transmitPosition_, 16));
    if ((status & kEmptyOrReady) == 0) return;
    const std::uint32_t length = registers_.peek(transmitPosition_ + 2, 16);
    const Address buffer = registers_.peek(transmitPosition_ + 4, 32);
    transmitting_ = true;
    transmitter_.setSettings(settings());
    const std::uint32_t position = transmitPosition_;
    // Numbers each send, so a completion left over from a stopped one cannot close the descriptor
    // of a later one.
    const std::uint64_t number = ++sendNumber_;
    auto sent = [this, position, number] {
        if (!transmitting_ || number != sendNumber_) return;
        // Cleared before the event is raised, so a descriptor made ready meanwhile can start at
        // once; the closing transmit() then finds a send under way and returns.
        transmitting_ = false;
        const auto done = static_cast<std::uint16_t>(registers_.peek(position, 16) & ~kEmptyOrReady);
        registers_.poke(position, 16, done);
        transmitPosition_ = (done & kWrap) != 0 ? kDualPortRam + registers_.peek(parameter(kTbase), 16)
                                                : position + DescriptorRingAttachment::kDescriptorBytes;
        if ((done & kInterrupt) != 0) raise(kEventTransmit);
        transmit();
    };
    // Nothing to send: the descriptor is handed back at once, with its event, and the ring moves
    // on.
    if (length == 0 || buffer == 0) {
        sent();
        return;
    }
    transmitter_.send({BytesAtBusAddress(buffer, length), length}, sent);
}

}  // namespace board
