#pragma once
// The SCC Ethernet driver ("QUICC/SCC/Ethernet", registered as "SCCETH"):
// SCC1 of the communication processor as the Ethernet controller (unit 1),
// behind the channel drivers' calling protocol. Frames go out through a
// ring of four transmit descriptors and arrive only through the receive
// callback, for the frame types the client registered; configuration tags
// set the station address, the frame types, the group addresses and
// promiscuous reception.

#include <array>
#include <cstdint>

#include "links/channel/channel_driver_frame.h"

namespace links::channel {

inline constexpr const char* kSccEthernetRegistrationName = "SCCETH";
inline constexpr const char* kSccEthernetDeviceName = "QUICC/SCC/Ethernet";

namespace EthernetTag {
enum : BiosWord {
    interruptMode = 0x0300,
    stationAddress = 0x4000,
    frameType = 0x4001,
    addGroup = 0x4002,
    removeGroup = 0x4003,
    everyGroup = 0x4004,
    noGroup = 0x4005,
    promiscuous = 0x4006,
};
}
inline constexpr BiosWord kEthernetMode = 0x4000;
inline constexpr std::uint32_t kLongestEthernetFrame = 1514;

struct SccEthernetRecord {
    ose::bios::DriverCallbacks callbacks;
    std::array<std::uint8_t, 6> stationAddress;
    std::uint32_t typeCount;
    std::array<std::uint16_t, 6> types;
    std::uint8_t open;
    std::uint8_t started;
    BiosWord context;
    std::uint32_t refusedWrites;
    std::array<std::array<std::uint8_t, 6>, 16> groups;  // free when the first byte is 0
    std::uint32_t polled;
    std::uint32_t currentReceive;  // descriptor offsets in dual-port RAM
    std::uint32_t fillPosition;
    std::uint32_t donePosition;
};

// Clears the record (masking the channel's interrupt first).
std::int32_t SccEthernetInit();
BiosWord SccEthernetBiosEntry(BiosWord request, const ose::BiosArguments& words);
const DriverFunctionTable* SccEthernetGetDriverTable();
void SccEthernetInterrupt();
const SccEthernetRecord& SccEthernetDriverRecord();

}  // namespace links::channel
