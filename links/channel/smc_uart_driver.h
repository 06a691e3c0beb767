#pragma once
// The SMC UART driver ("QUICC/SMC/UART", registered as "SMCUART"): SMC1 of
// the communication processor as the board's console line (unit 1), behind
// the channel drivers' calling protocol. One receive descriptor with
// 16-byte buffers whose bytes are copied into the reader's buffer, with the
// termination characters matched here; one transmit descriptor; no
// handshake and no line-status events.

#include <cstdint>

#include "links/channel/uart_common.h"

namespace links::channel {

inline constexpr const char* kSmcUartRegistrationName = "SMCUART";
inline constexpr BiosWord kSmcUartRegistrationArgument = 9;
inline constexpr const char* kSmcUartDeviceName = "QUICC/SMC/UART";

struct SmcUartUnit {
    std::uint32_t open;
    std::uint32_t started;
    std::uint32_t polled;
    std::uint32_t continuous;
    UartConfiguration configuration;
    ose::bios::DriverCallbacks callbacks;
    BiosWord context;
    std::uint32_t readPending;
    std::uint32_t refusedReads;
    std::uint32_t handledReceiveDescriptors;
    std::uint32_t receivedBytes;
    std::uint32_t deliveries;
    std::uint32_t currentReceive;  // descriptor offsets in dual-port RAM
    std::uint32_t receiveBase;
    std::uint32_t fillIndex;
    std::uint32_t readLength;
    std::uint8_t* readBuffer;
    TransmitRing transmit;
};

// Sets SMC1 up (port pins, clock, mode with receiver and transmitter off,
// parameter RAM) and clears the unit (closed).
std::int32_t SmcUartInit();
// The entry in the BIOS registry.
BiosWord SmcUartBiosEntry(BiosWord request, const ose::BiosArguments& words);
const DriverFunctionTable* SmcUartGetDriverTable();
// The interrupt handler (run by the unit's interrupt process).
void SmcUartInterrupt();
// Board start-up's part: SmcUartInit, then the entry installed as "SMCUART".
void SmcUartInstall();
// The unit's record, for reading.
const SmcUartUnit& SmcUartUnitRecord();

}  // namespace links::channel
