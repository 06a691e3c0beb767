#pragma once
// One serial communication controller (SCC1 or SCC2) of the communication
// processor in UART mode, as the serial channel driver programs it: its
// registers (GSMR, PSMR, SCCE, SCCM), its parameter RAM with the ring bases,
// the receive buffer length, the control-character table and the
// out-of-sequence character, the buffer-descriptor rings in dual-port RAM
// with their ownership bits, the processor's commands for its channel, and
// its interrupt source in the CPM interrupt controller.
//
// The line is a SerialLineEnd (on this host a pseudo-terminal). Bytes from
// it fill the receive descriptor the CPM owns: a termination character
// (a control-character entry without its reject bit) is stored and closes
// the buffer, and a full buffer closes. The driver turns the idle timeout
// off (MAX_IDL 0), so a partly filled buffer stays open however long the
// line rests: the host's peer may hand one frame over in many writes, and
// each of its pieces reaches the channel on its own. A control character
// with its reject bit is not stored: it is reported in RCCR and by the CCR
// event. Bytes that find no empty descriptor are not taken from the line
// end until one is armed again, so the host's peer waits instead of losing
// them; injected line errors (parity, framing, overrun, break) mark the
// next buffer closed. Transmission is not paced at the line's speed: a
// ready descriptor goes to the line as soon as the transmitter is enabled
// and not frozen (PSMR FRZ); an out-of-sequence character (TOSEQ with REA)
// goes ahead of the descriptors, frozen or not.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "platform/board/processor/channels/descriptor_ring_attachment.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

// Where a channel's line leads.
class SerialLineEnd {
public:
    virtual ~SerialLineEnd() = default;
    // Takes what it can of the bytes now, without waiting; answers how many.
    virtual std::size_t send(std::span<const std::uint8_t> bytes) = 0;
    // The peer has not taken what was sent for a long time: what it left
    // unread is thrown away, as a line nobody listens to loses it.
    virtual void dropUnread() = 0;
    // Bytes can come again (a receive descriptor was armed).
    virtual void roomForInput() = 0;
    // The channel is enabled (`on`) or stopped: the line end listens to its
    // peer only in between.
    virtual void listen(bool on) = 0;
    // What a user opens to reach the line (a terminal's name).
    virtual std::string name() const = 0;
};

class SccUartChannel final : public InternalRegisterBlock::Peripheral {
public:
    // Register offsets from the block's base, for SCC `number` (1 or 2).
    static constexpr std::uint32_t registersOf(int number) { return 0xA00 + static_cast<std::uint32_t>(number - 1) * 0x20; }
    static constexpr std::uint32_t parameterRamOf(int number) { return number == 1 ? 0x3C00 : 0x3D00; }
    static constexpr std::uint32_t kGsmrL = 0x00;
    static constexpr std::uint32_t kGsmrH = 0x04;
    static constexpr std::uint32_t kPsmr = 0x08;
    static constexpr std::uint32_t kScce = 0x10;
    static constexpr std::uint32_t kSccm = 0x14;
    static constexpr std::uint32_t kCpcr = 0x9C0;
    static constexpr std::uint32_t kDualPortRam = 0x2000;
    // Parameter RAM.
    static constexpr std::uint32_t kRbase = 0x00;
    static constexpr std::uint32_t kTbase = 0x02;
    static constexpr std::uint32_t kMrblr = 0x06;
    static constexpr std::uint32_t kToseq = 0x4E;
    static constexpr std::uint32_t kCharacter1 = 0x50;
    static constexpr std::uint32_t kRccr = 0x62;
    // Bits.
    static constexpr std::uint32_t kUartMode = 0x4;  // GSMR_L MODE
    static constexpr std::uint32_t kEnableReceiver = 0x20;
    static constexpr std::uint32_t kEnableTransmitter = 0x10;
    static constexpr std::uint16_t kFreeze = 0x0200;
    static constexpr std::uint16_t kRequestToSend = 0x2000;  // TOSEQ REA
    static constexpr std::uint16_t kEmptyOrReady = 0x8000;
    static constexpr std::uint16_t kWrap = 0x2000;
    static constexpr std::uint16_t kInterrupt = 0x1000;
    static constexpr std::uint16_t kBreak = 0x0020;
    static constexpr std::uint16_t kFramingError = 0x0010;
    static constexpr std::uint16_t kParityError = 0x0008;
    static constexpr std::uint16_t kOverrun = 0x0002;
    static constexpr std::uint16_t kEventReceive = 0x0001;
    static constexpr std::uint16_t kEventTransmit = 0x0002;
    static constexpr std::uint16_t kEventControlCharacter = 0x0008;
    static constexpr std::uint16_t kEventBreakStart = 0x0020;
    static constexpr std::uint32_t kReceiveRingDescriptors = 6;
    static constexpr std::uint32_t kTransmitRingDescriptors = 4;

    // SCC `number` (1 or 2) on `registers`, its interrupt on `interrupts`.
    SccUartChannel(InternalRegisterBlock& registers, CpmInterruptController& interrupts, int number);
    ~SccUartChannel() override;
    SccUartChannel(const SccUartChannel&) = delete;
    SccUartChannel& operator=(const SccUartChannel&) = delete;

    // The line end; without one, the channel makes a pseudo-terminal line
    // when it is first enabled.
    void connect(std::unique_ptr<SerialLineEnd> lineEnd);
    SerialLineEnd* lineEnd() { return lineEnd_.get(); }
    // The line end's name, making the pseudo-terminal line now if the
    // channel has none yet (a user may open it before the channel starts).
    std::string lineName();
    // The channel most recently made for SCC `number`, or none.
    static SccUartChannel* ofNumber(int number);
    int number() const { return number_; }
    std::uint32_t interruptBit() const { return number_ == 1 ? 0x40000000u : 0x20000000u; }

    // Bytes from the line, in the line end's process: answers how many were
    // taken (the rest waits for an empty descriptor).
    std::size_t receive(std::span<const std::uint8_t> bytes);
    // Line conditions a host line cannot carry, for tests: the next buffer
    // closed carries these descriptor error bits; a break closes the buffer
    // being filled with BR and raises the break-start event.
    void injectErrors(std::uint16_t errorBits) { pendingErrors_ |= errorBits; }
    void injectBreak();

    bool frozen() const;
    bool receiverEnabled() const;
    bool uartMode() const;

    void afterWrite(Address address) override;

private:
    static constexpr std::uint32_t kParameterRamBytes = 0x100;

    std::uint32_t at(std::uint32_t registerOffset) const { return registersOf(number_) + registerOffset; }
    std::uint32_t parameter(std::uint32_t offset) const { return parameterRamOf(number_) + offset; }
    void command(std::uint32_t value);
    void enableChanged();
    void raise(std::uint16_t events);
    void updateInterrupt();
    bool takeByte(std::uint8_t byte);
    // The control-character entry of `byte`: its 16-bit value, or -1 for none.
    int controlEntryOf(std::uint8_t byte) const;
    void closeReceiveBuffer(std::uint16_t extraBits);
    void stepReceive();
    void scheduleTransmit(std::uint64_t delayUs);
    void transmit();
    bool sendOutOfSequence();

    InternalRegisterBlock& registers_;
    CpmInterruptController& interrupts_;
    int number_;
    std::unique_ptr<SerialLineEnd> lineEnd_;
    std::uint16_t events_ = 0;
    std::uint32_t receivePosition_ = 0;
    std::uint32_t transmitPosition_ = 0;
    std::uint32_t transmitOffset_ = 0;  // bytes of the current descriptor already on the line
    std::uint64_t lastProgressMs_ = 0;
    std::uint16_t pendingErrors_ = 0;
    bool transmitStopped_ = false;
    bool listening_ = false;
    std::uint64_t transmitTimer_ = 0;
    DescriptorRingAttachment receiveRing_;
    DescriptorRingAttachment transmitRing_;
};

}  // namespace board
