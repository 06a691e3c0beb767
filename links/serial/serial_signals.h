#pragma once
// The serial signals between the serial port client and its users: the
// transmit and receive blocks with the credits they hold, line status and
// drain requests, the credit helpers, and the byte escaping of the line.

#include <cstddef>
#include <cstdint>

#include "receiver/runtime/generic.h"

namespace links {

inline constexpr const char* kSerialDriverName = "SCCUART";

inline constexpr ose::SIGSELECT SIG_SERIAL_RX_DATA = 0x190000;
inline constexpr ose::SIGSELECT SIG_SERIAL_TX_DATA = 0x190001;
inline constexpr ose::SIGSELECT SIG_SERIAL_TX_DONE = 0x190002;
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
// The listener's code when received data found no receive credit.
inline constexpr std::uint32_t kReceiveCreditsExhausted = 0x10004;

inline constexpr std::uint32_t kTransmitCapacity = 1661;
inline constexpr std::uint32_t kReceiveCapacity = 100;
inline constexpr std::uint8_t kEscapeByte = 0x7D;  // '}'

// A transmit block: room for twice its capacity, so that the port can
// escape the text in place. Disposing of it signals the credit semaphore it
// carries (when it carries one).
struct SerialTransmitBlock : receiver::CGenericMessage {
    SerialTransmitBlock();
    ose::SEMAPHORE* semaphore = nullptr;
    std::uint32_t capacity = kTransmitCapacity;
    std::uint32_t length = 0;
    std::uint8_t escaped = 0;  // 1: goes out as it is
    std::uint8_t data[2 * kTransmitCapacity];
};

// A received block, handed to the reader; disposing of it gives its receive
// credit back.
struct SerialReceiveBlock : receiver::CGenericMessage {
    SerialReceiveBlock();
    ose::SEMAPHORE* semaphore = nullptr;
    std::uint32_t capacity = kReceiveCapacity;
    std::uint32_t length = 0;
    std::uint8_t data[kReceiveCapacity];
};

struct SerialLineStatusMessage : receiver::CGenericMessage {
    explicit SerialLineStatusMessage(std::uint32_t lineBits)
        : receiver::CGenericMessage(SIG_SERIAL_LINE_STATUS), bits(lineBits) {}
    std::uint32_t bits;
};

// A new transmit block holding one of `semaphore`'s credits: with `wait`
// not 0 it waits for one; with 0 it takes one only when one is left (with
// interrupts masked), else answers none. Without a semaphore it only
// allocates.
SerialTransmitBlock* TakeSemaphoreSafe(ose::SEMAPHORE* semaphore, std::int32_t wait);
// Takes one of `semaphore`'s credits for the received block (waiting for it
// when `wait` is not 0, else only when one is left) and keeps it in the
// block; answers the block, or none when no credit was left.
SerialReceiveBlock* TakeSemaphoreNoWait(SerialReceiveBlock* block, ose::SEMAPHORE* semaphore, std::int32_t wait);
// Escapes the block's data in place (every byte below 0x20 and every '}'
// as '}' and the byte XOR 0x20) and marks it escaped.
void EscapeOutput(SerialTransmitBlock& block);
// Removes the escapes from `n` bytes in place, carrying an escape byte
// that ends one piece over to the next in `pending`; answers the bytes
// kept.
std::size_t UnescapeInput(std::uint8_t* bytes, std::size_t n, std::uint8_t& pending);

// Posts `message` to the active object.
std::int32_t PostSignal(receiver::CGeneric* object, receiver::CGenericMessage* message);

}  // namespace links
