#pragma once
// The SCC UART driver ("QUICC/SCC/UART", registered as "SCCUART"): SCC1
// (unit 1) and SCC2 (unit 2) of the communication processor as
// asynchronous serial lines, behind the channel drivers' calling protocol,
// with a handshake setting and the flow-control request.

#include <array>
#include <cstdint>

#include "links/channel/channel_driver_frame.h"

namespace links::channel {

inline constexpr const char* kSccUartRegistrationName = "SCCUART";
inline constexpr const char* kSccUartDeviceName = "QUICC/SCC/UART";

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
    std::uint32_t refusedWrites;
    std::uint32_t completedTransmitDescriptors;
    std::uint32_t sentBytes;
    std::uint32_t sentBuffers;
    std::uint32_t fillPosition;
    std::uint32_t donePosition;
    std::uint32_t transmitBase;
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
