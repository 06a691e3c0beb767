#pragma once
// The board's SMC UART as the firmware reaches it: the device driver's entry
// in the BIOS registry ("SMCUART") together with the serial line behind it.
//
// The model serves what the framework's serial channel asks of the device:
// identify, open in continuous mode, start, set configuration and one-buffer
// writes. Transmitted bytes reach the far end one byte time apart; received
// bytes and finished transmissions raise the interrupt process that the
// client created from the description that open handed back, and its handler
// reports them through the client's callbacks.

#include <cstdint>
#include <deque>

#include "platform/board/front_panel/serial_line.h"
#include "platform/ose/bios_device_protocol.h"
#include "platform/ose/bios_registry.h"

namespace board {

class SmcUart : public SerialEnd {
public:
    static constexpr const char* kRegistrationName = "SMCUART";
    static constexpr ose::BiosWord kRegistrationArgument = 9;
    static constexpr ose::BiosWord kUnit = 1;
    static constexpr ose::BiosWord kInterruptPriority = 3;
    static constexpr ose::BiosWord kInterruptStack = 1000;
    static constexpr ose::BiosWord kInterruptVector = 100;
    // The receive buffer of the device: bytes beyond it are lost (overrun).
    static constexpr std::size_t kReceiveBufferBytes = 16;

    SmcUart();
    ~SmcUart() override;
    SmcUart(const SmcUart&) = delete;
    SmcUart& operator=(const SmcUart&) = delete;

    // Installs the entry in the BIOS registry, as board start-up does.
    void install();
    // The other end of the serial line.
    void connect(SerialEnd& farEnd) { transmitter_.connect(&farEnd); }
    // The framing the line is driven with.
    const LineSettings& settings() const { return transmitter_.settings(); }

    void receiveByte(std::uint8_t byte, const LineSettings& sender) override;

private:
    struct Configuration {
        LineSettings line;
        ose::BiosWord maximumWriteLength;
        ose::BiosWord maximumReadLength;
    };

    ose::BiosWord serve(ose::BiosWord request, const ose::BiosArguments& words);
    ose::BiosWord open(const ose::BiosArguments& words);
    ose::BiosWord start(ose::BiosWord unit);
    ose::BiosWord setConfiguration(ose::BiosWord unit, const ose::bios::AttributeEntry* list);
    ose::BiosWord write(ose::BiosWord unit, std::uint8_t* buffer, const std::uint32_t* length);
    void raiseInterrupt();
    void interruptHandler();
    void deliverReceivedBytes();
    void armRead();
    void reportTransmission();

    SerialTransmitter transmitter_;
    Configuration configuration_;
    bool open_ = false;
    bool started_ = false;
    ose::BiosWord context_ = 0;
    ose::bios::DriverCallbacks callbacks_{};
    ose::PROCESS interruptProcess_ = ose::no_process;
    std::deque<std::uint8_t> received_;
    std::uint8_t* readBuffer_ = nullptr;
    ose::BiosWord readFill_ = 0;
    std::uint8_t* sending_ = nullptr;
    ose::BiosWord sendingLength_ = 0;
    bool transmissionDone_ = false;
    ose::BiosWord refusedWrites_ = 0;
};

}  // namespace board
