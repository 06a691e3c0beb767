#pragma once
// What the asynchronous channel drivers (the SCC UART and the SMC console)
// share: the line configuration with its tag checks and answers, and the
// transmit ring with its queueing and completion.

#include <array>
#include <cstdint>

#include "links/channel/channel_driver_frame.h"

namespace links::channel {

struct UartConfiguration {
    std::uint32_t speed;
    std::uint32_t maximumWriteLength;
    std::uint32_t maximumReadLength;
    std::uint32_t handshake;
    std::uint8_t dataBits;
    std::uint8_t stopBits;
    std::uint8_t parity;
    std::uint8_t terminationCount;
    std::array<std::uint8_t, 8> terminations;
};

inline constexpr BiosWord kLongestUartTransfer = 0xFFFF;
inline constexpr UartConfiguration kUartDefaults{9600, kLongestUartTransfer, kLongestUartTransfer, 3, 8, 1, 'N', 0, {}};

// Checks one set-configuration entry into `c` (the handshake tag included:
// a driver without handshake refuses it before). `firstTermination` is true
// until the list's first termination entry, which empties the set.
BiosWord CheckUartEntry(UartConfiguration& c, bool& firstTermination, AttributeEntry& entry);
// Answers a get-configuration list; the handshake tag only `withHandshake`.
BiosWord AnswerUartConfiguration(AttributeEntry* list, const UartConfiguration& c, bool polled, bool withHandshake);

// A transmit ring of buffer descriptors (offsets in dual-port RAM) and its
// statistics, in the unit records' order.
struct TransmitRing {
    std::uint32_t refusedWrites;
    std::uint32_t completedTransmitDescriptors;
    std::uint32_t sentBytes;
    std::uint32_t sentBuffers;
    std::uint32_t fillPosition;
    std::uint32_t donePosition;
    std::uint32_t transmitBase;
};

inline constexpr std::uint16_t kDescriptorReady = 0x8000;
inline constexpr std::uint16_t kDescriptorWrap = 0x2000;
inline constexpr std::uint16_t kDescriptorInterrupt = 0x1000;

// The descriptor after `position` in its ring (the base after W).
std::uint32_t NextDescriptor(std::uint32_t position, std::uint32_t base);
// Hands the buffer to the descriptor at the fill position, with external
// interrupts masked: busy (counted) while that descriptor still holds one.
BiosWord QueueTransmit(TransmitRing& ring, std::uint8_t* buffer, std::uint32_t length);
// Reports every descriptor the channel has sent, from the done position.
void CompleteTransmissions(TransmitRing& ring, const ose::bios::DriverCallbacks& callbacks, BiosWord context);

}  // namespace links::channel
