#pragma once
// A client of the serial driver: the line of a remote-interface module,
// opened with its speed and framing. On the host the line is a
// pseudo-terminal: the port owns its master side, and whoever wants to talk
// to the receiver's serial interface opens the terminal's name (shown when
// the port opens) with a terminal program.
//
// The port is an active object with a transmit process of its own. Writers
// take one of its transmit credits for each transmit block they fill and
// post the block to it; the port escapes the block when byte escaping is
// on, writes it to the line and deletes it, which gives the credit back,
// so at most kTransmitCredits blocks are ever on their way. A drain request
// throws away the blocks still queued. The reader reads the line in its
// own process with Read, which removes the escapes. Line events (parity,
// framing, overrun, break) reach the session as SIG_SERIAL_LINE_STATUS;
// a pseudo-terminal reports none of its own, so the driver's event entry
// OnDriverEvent is where a test or a driver puts them in.
//
// A line nobody listens to loses what is sent on it, as a real line does:
// when the terminal's side has not taken the bytes for a quarter of a
// second, what it left unread is dropped, so that output never waits on
// an absent peer.

#include <cstddef>
#include <cstdint>
#include <string>

#include "receiver/runtime/generic.h"

namespace links {

inline constexpr const char* kSerialDriverName = "SCCUART";

inline constexpr ose::SIGSELECT SIG_SERIAL_TX_DATA = 0x190001;
inline constexpr ose::SIGSELECT SIG_SERIAL_LINE_STATUS = 0x190003;
inline constexpr ose::SIGSELECT SIG_SERIAL_DRAIN = 0x190004;

// Line-status codes: 0x10000 with the event's bits.
namespace LineStatus {
enum : std::uint32_t {
    event = 0x10000,
    parity = 0x0001,
    framing = 0x0002,
    overrun = 0x0004,
    lineBreak = 0x0008,
};
}

inline constexpr std::uint32_t kTransmitCapacity = 1661;
inline constexpr std::uint8_t kEscapeByte = 0x7D;  // '}'

// A transmit block: room for twice its capacity, so that the port can
// escape the text in place. Deleting it signals the transmit semaphore it
// carries (when it carries one).
struct SerialTransmitBlock : receiver::CGenericMessage {
    SerialTransmitBlock();
    ose::SEMAPHORE* semaphore = nullptr;
    std::uint32_t capacity = kTransmitCapacity;
    std::uint32_t length = 0;
    std::uint8_t escaped = 0;  // 1: goes out as it is
    std::uint8_t data[2 * kTransmitCapacity];
};

struct SerialLineStatusMessage : receiver::CGenericMessage {
    explicit SerialLineStatusMessage(std::uint32_t lineBits)
        : receiver::CGenericMessage(SIG_SERIAL_LINE_STATUS), bits(lineBits) {}
    std::uint32_t bits;
};

// A new transmit block holding one of `semaphore`'s credits, waiting for
// one when `wait` is 1; none when no credit is left and `wait` is 0.
SerialTransmitBlock* TakeSemaphoreSafe(ose::SEMAPHORE* semaphore, std::int32_t wait);
// Escapes the block's data in place (every byte below 0x20 and every '}'
// as '}' and the byte XOR 0x20) and marks it escaped.
void EscapeOutput(SerialTransmitBlock& block);
// Removes the escapes from `n` bytes in place, carrying an escape byte
// that ends one piece over to the next in `pending`; answers the bytes
// kept.
std::size_t UnescapeInput(std::uint8_t* bytes, std::size_t n, std::uint8_t& pending);

struct SerialSettings {
    std::uint32_t baudRate;
    std::int32_t parity;     // 0 none, 1 odd, 2 even
    std::int32_t stopBits;   // code: 0 one, 1 two
    std::int32_t dataBits;   // code: 0 seven, 1 eight
    std::int32_t handshake;  // 0 none
    std::uint8_t terminator;
};

class CSerialPort : public receiver::CGeneric {
public:
    static constexpr std::int32_t kTransmitCredits = 50;

    CSerialPort() = default;
    // Closes the line and ends the transmit process.
    ~CSerialPort() override;

    // Opens the line of the driver's unit and starts the transmit process:
    // 0, or -1 for a driver that is not the serial driver, a port already
    // open, or a line the host cannot give.
    std::int32_t Open(const char* driverName, std::uint32_t unit, const SerialSettings& settings);
    // Waits for input and reads at most `n` bytes, the escapes removed when
    // escaping is on; answers the count, 0 or less when nothing more can
    // be read.
    std::int32_t Read(std::uint8_t* buffer, std::size_t n);
    // Writes all bytes as they are; answers the count written, less when
    // the line failed.
    std::int32_t Write(const std::uint8_t* bytes, std::size_t n);
    // A transmit block to the line, or a drain request.
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override;
    // Told of a break before a drain; nothing to do.
    void OnLineEvent() {}
    // Has the port throw away the transmit blocks still queued.
    void RequestDrain();
    // The driver's event entry: a line-status code for the session.
    void OnDriverEvent(std::uint32_t code);
    // Switches byte escaping; a change forgets a pending input escape.
    void SetEscaping(std::uint8_t on);

    bool IsOpen() const { return line_ >= 0; }
    const std::string& TerminalName() const { return terminalName_; }
    const SerialSettings& Settings() const { return settings_; }
    std::uint32_t Unit() const { return unit_; }
    std::uint32_t lineEvents() const { return lineEvents_; }

    ose::SEMAPHORE* transmitSemaphore = nullptr;
    // Set by the serial session and its reader: where line events go, and
    // who reads.
    receiver::CGeneric* session = nullptr;
    receiver::CGeneric* reader = nullptr;
    std::uint8_t escaping = 0;
    std::uint8_t pendingEscape = 0;

private:
    void Transmit(SerialTransmitBlock& block);
    // Throws away the queued transmit blocks; a block that finds a drain
    // request queued before it goes with them, so a drain takes effect
    // ahead of the output queued in front of it.
    void Drain();
    // Drops what the terminal's side left unread.
    void DropUnread();

    int line_ = -1;
    int held_ = -1;  // the terminal side, kept open so the line stays up
    std::string terminalName_;
    SerialSettings settings_{};
    std::uint32_t unit_ = 0;
    std::uint32_t lineEvents_ = 0;
};

// Posts `message` to the active object.
std::int32_t PostSignal(receiver::CGeneric* object, receiver::CGenericMessage* message);

}  // namespace links
