#pragma once
// The communication processor's SMC1 in UART mode, as the console driver
// programs it: SMCMR1, SMCE1 (write 1 to clear) and SMCM1, its parameter
// RAM (ring bases, receive buffer length, MAX_IDL), the baud-rate generator
// BRG3 that clocks it, its commands in CPCR, its interrupt source in the
// CPM interrupt controller (bit 4, vector 100), and buffer-descriptor rings
// in dual-port RAM with their ownership bits.
//
// The line is a serial line to a device model (the front-panel
// controller), paced at the speed and framing programmed in BRG3 and
// SMCMR1: a byte sent with other framing is lost at the receiver as a
// framing error. A received byte goes into the descriptor the CPM owns;
// the buffer closes when it is full (MRBLR) or when the line has been idle
// for MAX_IDL character times after the last byte (a start bit ends the
// idle line). A byte that finds no empty descriptor is lost (overrun).
// Transmission sends a ready descriptor's bytes one character time apart
// and hands the descriptor back after its last stop bit.

#include <cstdint>
#include <memory>

#include "platform/board/front_panel/serial_line.h"
#include "platform/board/processor/channels/descriptor_ring_attachment.h"
#include "platform/board/processor/cpm/cpm_interrupt_controller.h"
#include "platform/board/processor/internal_register_block.h"

namespace board {

class SmcUartChannel final : public InternalRegisterBlock::Peripheral, public SerialEnd {
public:
    static constexpr std::uint32_t kSmcmr = 0xA82;
    static constexpr std::uint32_t kSmce = 0xA86;
    static constexpr std::uint32_t kSmcm = 0xA8A;
    static constexpr std::uint32_t kBrgc3 = 0x9F8;
    static constexpr std::uint32_t kCpcr = 0x9C0;
    static constexpr std::uint32_t kDualPortRam = 0x2000;
    static constexpr std::uint32_t kParameterRam = 0x3E80;
    static constexpr std::uint32_t kRbase = 0x00;
    static constexpr std::uint32_t kTbase = 0x02;
    static constexpr std::uint32_t kMrblr = 0x06;
    static constexpr std::uint32_t kMaxIdl = 0x28;
    static constexpr std::uint32_t kInterruptBit = 0x00000010;
    static constexpr std::uint16_t kEnableReceiver = 0x0001;
    static constexpr std::uint16_t kEnableTransmitter = 0x0002;
    static constexpr std::uint8_t kEventReceive = 0x01;
    static constexpr std::uint8_t kEventTransmit = 0x02;
    static constexpr std::uint16_t kEmptyOrReady = 0x8000;
    static constexpr std::uint16_t kWrap = 0x2000;
    static constexpr std::uint16_t kInterrupt = 0x1000;
    // As the console driver lays its transmit ring out.
    static constexpr std::uint32_t kTransmitRingDescriptors = 1;

    SmcUartChannel(InternalRegisterBlock& registers, CpmInterruptController& interrupts);
    ~SmcUartChannel() override;
    SmcUartChannel(const SmcUartChannel&) = delete;
    SmcUartChannel& operator=(const SmcUartChannel&) = delete;

    // The device at the other end of the line (or none).
    void connect(SerialEnd* farEnd) { transmitter_.connect(farEnd); }
    // The framing and speed programmed now.
    LineSettings settings() const;
    // Received bytes lost because no descriptor was empty.
    int overruns() const { return overruns_; }

    void characterStarted() override;
    void receiveByte(std::uint8_t byte, const LineSettings& sender) override;
    void afterWrite(Address address) override;

private:
    std::uint32_t parameter(std::uint32_t offset) const { return kParameterRam + offset; }
    std::uint16_t mode() const { return static_cast<std::uint16_t>(registers_.peek(kSmcmr, 16)); }
    void command(std::uint32_t value);
    void enableChanged();
    void raise(std::uint8_t events);
    void updateInterrupt();
    void closeReceiveBuffer();
    void armIdleClose();
    void transmit();
    // A channel that outlives its kernel (the processor without a board)
    // forgets the timers of the kernel that ended.
    void forgetTimersAtSystemEnd();

    InternalRegisterBlock& registers_;
    CpmInterruptController& interrupts_;
    SerialTransmitter transmitter_{k9600Baud8N1};
    std::uint8_t events_ = 0;
    std::uint32_t receivePosition_ = 0;
    std::uint32_t transmitPosition_ = 0;
    bool transmitting_ = false;
    std::uint64_t sendNumber_ = 0;  // a stopped send's completion is stale
    bool transmitStopped_ = false;
    std::uint64_t idleTimer_ = 0;
    int overruns_ = 0;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // A received byte waits for no descriptor (it is lost), so only
    // the transmit ring is attended.
    DescriptorRingAttachment transmitRing_;
};

}  // namespace board
