#pragma once
// The SCC UART driver ("QUICC/SCC/UART", registered as "SCCUART"): SCC1
// (unit 1) and SCC2 (unit 2) of the communication processor as
// asynchronous serial lines, behind the channel drivers' calling protocol,
// with a handshake setting and the flow-control request.

#include <cstdint>

#include "links/channel/uart_common.h"

namespace links::channel {

inline constexpr const char* kSccUartRegistrationName = "SCCUART";
inline constexpr const char* kSccUartDeviceName = "QUICC/SCC/UART";

struct SccUartUnit {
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
    std::uint32_t deliveredBuffers;
    std::uint32_t currentReceive;  // descriptor offsets in dual-port RAM
    std::uint32_t receiveBase;
    std::uint32_t readLength;
    std::uint8_t* readBuffer;
    TransmitRing transmit;
};

// Clears the state of both units (all closed).
std::int32_t SccUartReset();
// The entry in the BIOS registry.
BiosWord SccUartBiosEntry(BiosWord request, const ose::BiosArguments& words);
const DriverFunctionTable* SccUartGetDriverTable();
// The interrupt handler of a unit (run by its interrupt process).
void SccUartInterrupt(BiosWord unit);
// The unit's record, for reading.
const SccUartUnit& SccUartUnitRecord(BiosWord unit);

}  // namespace links::channel
