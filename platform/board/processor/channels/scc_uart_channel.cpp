/*
 * Carries bytes between a serial line end and the descriptor rings of a UART channel. Incoming
 * bytes pass through receive and takeByte into the open buffer, which closeReceiveBuffer hands
 * back to the driver; outgoing buffers are sent by transmit, which is run from a timer and not
 * from within the register write. afterWrite turns register, parameter and descriptor writes into
 * these actions, and apart from moving the ring attachments it acts in UART mode only. Events
 * gather in events_, from which updateInterrupt derives the event register and the interrupt
 * source.
 */
#include "platform/board/processor/channels/scc_uart_channel.h"

#include <array>
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/board/processor/channels/channel_commands.h"
#include "platform/board/processor/cpm/dma_memory.h"
#include "platform/board/serial/pty_line.h"
#include "platform/ose/ose_host.h"

namespace board {
namespace {

constexpr std::uint32_t kTbptr = 0x20;  // parameter RAM: the transmitter's descriptor
constexpr std::uint16_t kEndOfTable = 0x8000;
constexpr std::uint16_t kReject = 0x4000;
constexpr std::uint64_t kRetryUs = 2000;
// Output its peer leaves unread this long (wall time: the peer is a host
// program) is thrown away.
constexpr std::chrono::milliseconds kUnreadTimeout{250};

// Every channel alive, by number, the most recently made last.
std::array<std::vector<SccUartChannel*>, 2> channelsByNumber;

// A steady clock, so that setting the host's time cannot stretch or cut short the unread time-out.
std::uint64_t wallMs() {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

SccUartChannel::SccUartChannel(InternalRegisterBlock& registers, CpmInterruptController& interrupts, int number)
    : registers_(registers),
      interrupts_(interrupts),
      number_(number),
      receiveRing_(registers, *this, parameter(kRbase), kReceiveRingDescriptors),
      transmitRing_(registers, *this, parameter(kTbase), kTransmitRingDescriptors) {
    registers_.attach(at(0), at(kSccm + 1), *this);
    registers_.attach(kCpcr, kCpcr + 1, *this);
    registers_.attach(parameter(0), parameter(kParameterRamBytes - 1), *this);
    // number_ must be 1 or 2, as it indexes the two lists. A newer channel of the same number
    // hides the older one from ofNumber until it is destroyed.
    channelsByNumber[static_cast<std::size_t>(number_ - 1)].push_back(this);
}

SccUartChannel::~SccUartChannel() {
    // The timer's callback captures this channel, so it must not outlive it.
    if (transmitTimer_ != 0) ose::host::cancel_timer(transmitTimer_);
    std::vector<SccUartChannel*>& alive = channelsByNumber[static_cast<std::size_t>(number_ - 1)];
    alive.erase(std::remove(alive.begin(), alive.end(), this), alive.end());
}

SccUartChannel* SccUartChannel::ofNumber(int number) {
    if (number != 1 && number != 2) return nullptr;
    const std::vector<SccUartChannel*>& alive = channelsByNumber[static_cast<std::size_t>(number - 1)];
    return alive.empty() ? nullptr : alive.back();
}

void SccUartChannel::connect(std::unique_ptr<SerialLineEnd> lineEnd) { lineEnd_ = std::move(lineEnd); }

std::string SccUartChannel::lineName() {
    // A pseudo-terminal is made only if no line end is connected by the first call, be it from
    // outside or from enableChanged.
    if (lineEnd_ == nullptr) lineEnd_ = makePseudoTerminalLine([this](auto bytes) { return receive(bytes); });
    return lineEnd_->name();
}

bool SccUartChannel::frozen() const { return (registers_.peek(at(kPsmr), 16) & kFreeze) != 0; }

bool SccUartChannel::receiverEnabled() const { return (registers_.peek(at(kGsmrL), 32) & kEnableReceiver) != 0; }

// SCC1 also serves as the Ethernet controller: in another mode the UART
// engine leaves the channel alone.
bool SccUartChannel::uartMode() const { return (registers_.peek(at(kGsmrL), 32) & 0xF) == kUartMode; }

void SccUartChannel::afterWrite(Address address) {
    const std::uint32_t offset = address - InternalRegisterBlock::kBase;
    // In any mode, so that the rings are in place when the UART mode is set
    // after their bases.
    if (offset >= parameter(0) && offset < parameter(kParameterRamBytes)) {
        receiveRing_.followBase();
        transmitRing_.followBase();
    }
    if (!uartMode()) return;
    if (offset == at(kGsmrL)) {
        enableChanged();
    } else if (offset == at(kScce)) {
        events_ = static_cast<std::uint16_t>(events_ & ~registers_.peek(at(kScce), 16));
        updateInterrupt();
    } else if (offset == at(kSccm)) {
        updateInterrupt();
    } else if (offset == at(kPsmr) || offset == parameter(kToseq)) {
        // Either write may let output move: the mode register can lift a freeze, and the other can
        // ask for an out-of-sequence character. transmit finds out which.
        scheduleTransmit(0);
    } else if (offset == kCpcr) {
        command(registers_.peek(kCpcr, 16));
    } else if (transmitRing_.holds(offset)) {
        scheduleTransmit(0);
    } else if (receiveRing_.holds(offset) && lineEnd_ != nullptr) {
        // The driver may have handed back an empty descriptor, so input that takeByte refused can
        // be offered again.
        lineEnd_->roomForInput();
    }
}

// A command for this channel ends at once (another peripheral may have
// cleared the busy flag already) and acts on its rings; other channels'
// commands are theirs to end.
void SccUartChannel::command(std::uint32_t value) {
    const std::uint32_t channel = (value >> 4) & 0xF;
    // Channel 1 answers to code 0 and channel 2 to code 4: 0x0041 is INIT RX AND TX for channel 2,
    // and reads 0x0040 once taken.
    if (channel != (number_ == 1 ? 0u : 4u)) return;
    registers_.poke(kCpcr, 16, value & ~channel_command::kBusy);
    switch ((value >> 8) & 0xF) {
        case channel_command::kInitRxAndTx:
            receivePosition_ = kDualPortRam + registers_.peek(parameter(kRbase), 16);
            transmitPosition_ = kDualPortRam + registers_.peek(parameter(kTbase), 16);
            registers_.poke(parameter(kTbptr), 16, transmitPosition_ - kDualPortRam);
            transmitOffset_ = 0;
            transmitStopped_ = false;
            break;
        case channel_command::kStopTransmit:
            transmitStopped_ = true;
            break;
        case channel_command::kRestartTransmit:
            transmitStopped_ = false;
            // The position comes from the parameter word, so a driver that changed it resumes at
            // the descriptor it named. With the offset at 0, a buffer that was partly sent starts
            // again from its first byte.
            transmitPosition_ = kDualPortRam + registers_.peek(parameter(kTbptr), 16);
            transmitOffset_ = 0;
            scheduleTransmit(0);
            break;
        case channel_command::kCloseRxBd:
            // Only an open buffer that already holds bytes is closed; an untouched one stays ready
            // for input.
            if ((registers_.peek(receivePosition_, 16) & kEmptyOrReady) != 0 &&
                registers_.peek(receivePosition_ + 2, 16) != 0) {
                closeReceiveBuffer(0);
            }
            break;
        default:
            break;
    }
}

void SccUartChannel::enableChanged() {
    const std::uint32_t enabled = registers_.peek(at(kGsmrL), 32) & (kEnableReceiver | kEnableTransmitter);
    if (enabled != 0) lineName();
    // The line end is told only when the channel goes from both halves off to either on, or back;
    // switching one half while the other stays on changes nothing for it.
    if ((enabled != 0) != listening_ && lineEnd_ != nullptr) {
        listening_ = enabled != 0;
        lineEnd_->listen(listening_);
    }
    if ((enabled & kEnableTransmitter) != 0) scheduleTransmit(0);
    if ((enabled & kEnableReceiver) != 0 && lineEnd_ != nullptr) lineEnd_->roomForInput();
}

void SccUartChannel::raise(std::uint16_t events) {
    events_ |= events;
    updateInterrupt();
}

void SccUartChannel::updateInterrupt() {
    // Puts the standing events back over the value the processor wrote to clear some of them.
    registers_.poke(at(kScce), 16, events_);
    interrupts_.setPending(interruptBit(), (events_ & registers_.peek(at(kSccm), 16)) != 0);
}

std::size_t SccUartChannel::receive(std::span<const std::uint8_t> bytes) {
    // Stops at the first refused byte, so the order is kept, and the count tells the caller which
    // bytes are still to be offered.
    std::size_t taken = 0;
    while (taken < bytes.size() && takeByte(bytes[taken])) ++taken;
    return taken;
}

void SccUartChannel::injectBreak() {
    // A break ends a buffer that has bytes in it. With none there, the mark waits in
    // pendingErrors_ and goes on the next buffer to close.
    if ((registers_.peek(receivePosition_, 16) & kEmptyOrReady) != 0 &&
        registers_.peek(receivePosition_ + 2, 16) != 0) {
        closeReceiveBuffer(kBreak);
    } else {
        pendingErrors_ |= kBreak;
    }
    raise(kEventBreakStart);
}

int SccUartChannel::controlEntryOf(std::uint8_t byte) const {
    // The table has at most eight entries and may end sooner at one with the end bit. The whole
    // entry is returned for its flag bits; being 16 bits wide, it cannot be mistaken for -1.
    for (std::uint32_t i = 0; i < 8; ++i) {
        const auto entry = static_cast<std::uint16_t>(registers_.peek(parameter(kCharacter1) + 2 * i, 16));
        if ((entry & kEndOfTable) != 0) break;
        if ((entry & 0xFF) == byte) return entry;
    }
    return -1;
}

// False when the byte must wait: no empty descriptor (or one without a
// buffer, which the CPM never fills), or the receiver is off.
bool SccUartChannel::takeByte(std::uint8_t byte) {
    if (!receiverEnabled() || !uartMode()) return false;
    const int entry = controlEntryOf(byte);
    // A rejected character goes to its own register and not into a buffer, so it is taken even
    // when no descriptor is empty.
    if (entry >= 0 && (entry & kReject) != 0) {
        registers_.poke(parameter(kRccr), 16, byte);
        raise(kEventControlCharacter);
        return true;
    }
    const std::uint16_t status = static_cast<std::uint16_t>(registers_.peek(receivePosition_, 16));
    const Address buffer = registers_.peek(receivePosition_ + 4, 32);
    if ((status & kEmptyOrReady) == 0 || buffer == 0) return false;
    const std::uint32_t length = registers_.peek(receivePosition_ + 2, 16);
    *BytesAtBusAddress(buffer + length, 1) = byte;
    registers_.poke(receivePosition_ + 2, 16, length + 1);
    // A control character that is not rejected is stored and then closes the buffer. Otherwise the
    // buffer closes when full: with a maximum of 16, the byte stored at length 15 does it.
    if (entry >= 0 || length + 1 >= registers_.peek(parameter(kMrblr), 16)) closeReceiveBuffer(0);
    return true;
}

void SccUartChannel::closeReceiveBuffer(std::uint16_t extraBits) {
    std::uint16_t status = static_cast<std::uint16_t>(registers_.peek(receivePosition_, 16));
    status = static_cast<std::uint16_t>((status & ~kEmptyOrReady) | pendingErrors_ | extraBits);
    pendingErrors_ = 0;
    registers_.poke(receivePosition_, 16, status);
    // Must follow the status write and precede the event: the step reads the wrap bit, which
    // closing leaves as it was, and the driver then learns of a ring already moved on.
    stepReceive();
    if ((status & kInterrupt) != 0) raise(kEventReceive);
}

void SccUartChannel::stepReceive() {
    const bool wrap = (registers_.peek(receivePosition_, 16) & kWrap) != 0;
    receivePosition_ = wrap ? kDualPortRam + registers_.peek(parameter(kRbase), 16) : receivePosition_ + DescriptorRingAttachment::kDescriptorBytes;
}

void SccUartChannel::scheduleTransmit(std::uint64_t delayUs) {
    // One timer at a time: a request made while a retry is pending waits for that retry, even if
    // it asked for no delay.
    if (transmitTimer_ != 0) return;
    transmitTimer_ = ose::host::add_timer(ose::host::now_us() + delayUs, [this] {
        // Cleared first, or transmit could not schedule its own retry.
        transmitTimer_ = 0;
        transmit();
    });
}

// The out-of-sequence character goes first; false when the line end could
// not take it yet.
bool SccUartChannel::sendOutOfSequence() {
    const std::uint16_t toseq = static_cast<std::uint16_t>(registers_.peek(parameter(kToseq), 16));
    if ((toseq & kRequestToSend) == 0) return true;
    const std::uint8_t character = static_cast<std::uint8_t>(toseq);
    // With no line end the character counts as sent, and the request is cleared.
    if (lineEnd_ != nullptr && lineEnd_->send({&character, 1}) == 0) return false;
    registers_.poke(parameter(kToseq), 16, toseq & ~kRequestToSend);
    return true;
}

void SccUartChannel::transmit() {
    if ((registers_.peek(at(kGsmrL), 32) & kEnableTransmitter) == 0) return;
    // Comes before the stop and freeze test, so this character goes out even while the ring is
    // held.
    if (!sendOutOfSequence()) {
        scheduleTransmit(kRetryUs);
        return;
    }
    if (transmitStopped_ || frozen()) return;
    for (;;) {
        std::uint16_t status = static_cast<std::uint16_t>(registers_.peek(transmitPosition_, 16));
        if ((status & kEmptyOrReady) == 0) return;
        const std::uint32_t length = registers_.peek(transmitPosition_ + 2, 16);
        const Address buffer = registers_.peek(transmitPosition_ + 4, 32);
        if (transmitOffset_ < length) {
            // Continues where the last attempt ended: of 10 bytes with 4 taken, the remaining 6
            // are offered from buffer + 4.
            const std::span<const std::uint8_t> rest(BytesAtBusAddress(buffer + transmitOffset_, length - transmitOffset_),
                                                     length - transmitOffset_);
            const std::size_t sent = lineEnd_ != nullptr ? lineEnd_->send(rest) : rest.size();
            if (sent > 0 || transmitOffset_ == 0) lastProgressMs_ = wallMs();
            transmitOffset_ += static_cast<std::uint32_t>(sent);
        }
        if (transmitOffset_ < length) {
            if (wallMs() - lastProgressMs_ >= static_cast<std::uint64_t>(kUnreadTimeout.count())) {
                // lineEnd_ cannot be null here, as without one the whole rest counts as sent.
                lineEnd_->dropUnread();
                lastProgressMs_ = wallMs();
            }
            scheduleTransmit(kRetryUs);
            return;
        }
        transmitOffset_ = 0;
        status = static_cast<std::uint16_t>(status & ~kEmptyOrReady);
        // The descriptor goes back to the driver only once all its bytes are taken; one of length
        // 0 gets here without sending.
        registers_.poke(transmitPosition_, 16, status);
        const bool wrap = (status & kWrap) != 0;
        transmitPosition_ = wrap ? kDualPortRam + registers_.peek(parameter(kTbase), 16) : transmitPosition_ + DescriptorRingAttachment::kDescriptorBytes;
        registers_.poke(parameter(kTbptr), 16, transmitPosition_ - kDualPortRam);
        if ((status & kInterrupt) != 0) raise(kEventTransmit);
        // A stop or freeze that has come by now takes hold between buffers and leaves the next
        // descriptor ready.
        if (transmitStopped_ || frozen()) return;
    }
}

}  // namespace board
