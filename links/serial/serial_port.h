#pragma once
// The serial port client: a UART unit of the channel drivers (the SCC UART
// driver, "SCCUART") turned into signals between processes. The port opens
// the unit in continuous mode with an interrupt process and keeps two active
// objects with processes of their own: the transmit part (the port itself),
// which takes SIG_SERIAL_TX_DATA blocks from writers and hands them to the
// driver, and the receive part, which hands received data to the reader
// as SIG_SERIAL_RX_DATA. Both directions are limited by credits: a writer
// takes one of 50 transmit credits per block (given back when the block
// has been sent or thrown away), and each received block admitted to the
// reader holds one of 50 receive credits until the reader has consumed it;
// with 12 or fewer left the remote sender is asked to stop (XOFF or RTS, by
// the line's handshake), with 36 again it may go on. Line events reach the
// listener as SIG_SERIAL_LINE_STATUS; escaping, when the user switches it
// on, stuffs control bytes on output and removes the stuffing on input.
//
// On this host the unit's line leads to a pseudo-terminal (its name is
// TerminalName), which a terminal program opens to talk to the receiver.

#include <cstddef>
#include <cstdint>
#include <string>

#include "links/serial/serial_signals.h"
#include "platform/ose/bios_device_protocol.h"
#include "receiver/runtime/generic.h"

namespace links {

// The receiver's serial settings as its parameters encode them.
struct SerialSettings {
    std::uint32_t baudRate;
    std::int32_t parity;     // 0 none, 1 odd, 2 even
    std::int32_t stopBits;   // code: 0 one, 1 two
    std::int32_t dataBits;   // code: 0 seven, 1 eight
    std::int32_t handshake;  // 0 none, 1 XON/XOFF, 2 RTS/CTS (RTS by the driver), other: RTS/CTS by the channel
    std::int32_t terminator;  // 0..255, or -1 for none
};

class CSerialPort;

// The receive part: admits received blocks to the reader.
class CSerialPortReceiver : public receiver::CGeneric {
public:
    explicit CSerialPortReceiver(CSerialPort& port) : port_(port) {}
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;

private:
    CSerialPort& port_;
};

class CSerialPort : public receiver::CGeneric {
public:
    static constexpr std::int32_t kTransmitCredits = 50;
    static constexpr std::int32_t kReceiveCredits = 50;
    static constexpr std::int32_t kLowWater = 12;
    static constexpr std::int32_t kHighWater = 36;

    CSerialPort();
    // Close, whatever an earlier Open got to.
    ~CSerialPort() override;

    // Opens the driver's unit in continuous mode, starts the interrupt
    // process, the transmit and receive parts, configures and starts the
    // unit: 0, or -1 (an unknown driver name, a wrong identity, or a refusal
    // of open, configuration or start; an open port is not opened again).
    std::int32_t Open(const char* driverName, std::uint32_t unit, std::uint32_t speed, std::int32_t parityIndex,
                      std::int32_t stopBitsIndex, std::int32_t dataBitsIndex, std::int32_t handshakeIndex,
                      std::int32_t terminationCharacter);
    // The same with the receiver's settings. On this host the receiver's own
    // line also opens where no board start-up installed the driver (tests
    // of the links without a board): the driver is then installed first.
    std::int32_t Open(const char* driverName, std::uint32_t unit, const SerialSettings& settings);
    // The driver's answer to set configuration with the settings.
    std::int32_t Configure(std::uint32_t speed, std::int32_t parityIndex, std::int32_t stopBitsIndex,
                           std::int32_t dataBitsIndex, std::int32_t handshakeIndex, std::int32_t terminationCharacter);

    // In the reader's process: waits for input and reads at most `n`
    // bytes (at least 1), the escapes removed when escaping is on; a block
    // not read whole stays for the next call.
    std::int32_t Read(std::uint8_t* buffer, std::size_t n);
    // In the reader's process: waits for the reader's next received block
    // and hands it over whole in `block`, the escapes removed when escaping
    // is on; the caller gives it back with ReleaseMessage. Answers 0.
    std::int32_t ReceiveMessage(SerialReceiveBlock** block);
    // Gives a received block back (the remote sender may resume). A block
    // held across a close gives back nothing to the port opened again.
    void ReleaseMessage(SerialReceiveBlock* block);
    // Closes the unit when this port opened it, and ends the port's
    // processes (also the transmit part's, unless it is the caller) and
    // semaphores; the port stays and may be opened again. 0, or -1 when no
    // unit was open or the driver refused to close it (what the port holds
    // is given back all the same). The blocks still queued at the reader
    // are never handed over: the port opened again throws them away.
    std::int32_t Close();
    // A transmit block to the line, its completion, or a drain request.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    void GetUrgentSignals(receiver::UrgentSignals& list, std::uint32_t maximum) override;
    // Told of a break before a drain; nothing to do.
    void OnLineEvent() {}
    // Has the port throw away the transmit blocks still queued.
    void RequestDrain();
    // The driver's event: counted, and a line-status code for the listener.
    void OnDriverEvent(std::uint32_t code);
    // Switches byte escaping; a change forgets a pending input escape.
    void SetEscaping(std::uint8_t on);
    // In the receive part's process: hands a received block to the reader
    // when it takes a credit; answers whether it was admitted.
    bool AdmitRxData(SerialReceiveBlock* block);

    bool IsOpen() const { return unitOpened_; }
    // The pseudo-terminal the unit's line leads to ("" before Open).
    std::string TerminalName() const;
    // The settings the port was opened with.
    const SerialSettings& Settings() const { return settings_; }
    std::uint32_t Unit() const { return unit_; }
    std::uint32_t lineEvents() const { return lineEvents_; }
    std::uint32_t lastLineEvent() const { return lastLineEvent_; }
    bool remoteStopped() const { return remoteStopped_ != 0; }
    CSerialPortReceiver& ReceivePart() { return receivePart_; }

    ose::SEMAPHORE* transmitSemaphore = nullptr;
    ose::SEMAPHORE* receiveSemaphore = nullptr;
    // Set by the user after Open: where line events go, and who reads.
    receiver::CGeneric* session = nullptr;
    receiver::CGeneric* reader = nullptr;
    std::uint8_t escaping = 0;
    std::uint8_t pendingEscape = 0;

private:
    void Transmit(SerialTransmitBlock* block);
    void Drain();
    void RequestRemote(std::uint32_t stop);
    void ResumeCheck();
    void Release();
    bool AdmittedSinceOpen(SerialReceiveBlock* block);
    SerialReceiveBlock* NextBlock(bool wait);

    const ose::bios::DriverFunctionTable* table_ = nullptr;
    ose::BiosHandle handle_ = nullptr;
    std::uint32_t unit_ = 0;
    SerialSettings settings_{};
    bool unitOpened_ = false;
    std::uint32_t lineEvents_ = 0;
    std::uint32_t lastLineEvent_ = 0;
    SerialReceiveBlock* current_ = nullptr;
    CSerialPortReceiver receivePart_;
    std::uint8_t remoteStopped_ = 0;
    ose::bios::InterruptProcessDescriptor interrupts_{};
    std::array<ose::PROCESS, ose::bios::kMostInterruptProcesses> interruptProcesses_{};
    std::uint32_t interruptProcessCount_ = 0;
};

// The pseudo-terminal that the line of the SCC UART driver's unit leads to.
std::string LineTerminalName(std::uint32_t unit);

}  // namespace links
