#pragma once
// The LAN interface configuration requests to the IP stack: adding the
// Ethernet and PPP interfaces of the remote-control link, starting them,
// their routes, and changing address, mask and gateway while running.
//
// The stack answers a start-interface request with
// SIG_INTERFACE_START_REPLY and a route-update request with
// SIG_ROUTE_UPDATE_REPLY, sent to the process that made the request.
//
// An interface the stack refuses is reported on standard error and the
// refusal answered to the caller, which then runs without that link: a
// stored address the stack cannot take must not stop the receiver at
// every start.

#include <cstdint>

#include "platform/ose/ose.h"

namespace links {

inline constexpr ose::SIGSELECT SIG_INTERFACE_START_REQUEST = 0x7DD8;
inline constexpr ose::SIGSELECT SIG_INTERFACE_START_REPLY = 0x7DD9;
inline constexpr ose::SIGSELECT SIG_ROUTE_UPDATE_REQUEST = 0x7DDA;
inline constexpr ose::SIGSELECT SIG_ROUTE_UPDATE_REPLY = 0x7DDB;

// What the interface requests answer: 0, or the stack's refusal.
namespace LanStatus {
enum : std::int32_t {
    done = 0,
    pppPending = 0x7003,    // a PPP interface whose line is not up yet
    pppExists = 0x7007,
    routeExists = 0x700B,
    badAddress = 0x7016,    // no usable unicast address, or a mask with holes
    noInterface = 0x7013,
    ethernetRefused = 0x240139,
    pppRefused = 0x240196,
};
}

// Adds the Ethernet interface (link type 6) of the driver and unit with the
// address and mask, then asks the stack to start it. Answers 0, or
// LanStatus::ethernetRefused when the stack refused the interface (no
// start request is then sent).
std::int32_t LanAddEthernetInterface(std::uint32_t address, std::uint32_t subnetMask, const char* interfaceName,
                                     const char* driverName, std::uint32_t driverUnit);
// Adds the PPP interface (link type 23) on the serial driver and unit at
// the baud rate, the address as local and the address plus 1 as peer
// address, then asks the stack to start it. Answers 0, or
// LanStatus::pppRefused.
std::int32_t LanAddPppInterface(std::uint32_t address, const char* interfaceName, const char* driverName,
                                std::uint32_t driverUnit, std::uint32_t baudRate);
// Waits for the stack's start-interface answer: 1 when it came, 0 after
// `timeoutMs` milliseconds.
std::int32_t LanWaitInterfaceReply(const char* interfaceName, std::int32_t timeoutMs);
// The route through the address the interface reports, then a route
// update.
void LanRouteFromInterface(const char* interfaceName);
// The route through the gateway (an existing route is accepted), then a
// route update.
void LanRouteToGateway(const char* interfaceName, std::uint32_t gateway);
// Start-interface requests; the first is used for a serial link, the
// second for the LAN.
void LanStartInterface(const char* interfaceName);
void LanStartInterfaceDuplicate(const char* interfaceName);
// 1 with the Ethernet interface's current address, else 0.
std::int32_t LanGetEthernetAddress(std::uint32_t* address);
// Takes the interface down, sets the address and brings it up again.
void LanSetInterfaceAddress(const char* interfaceName, std::uint32_t address);
void LanSetNetmask(const char* interfaceName, std::uint32_t subnetMask);
void LanSetDefaultGateway(const char* interfaceName, std::uint32_t gateway);
// 1 with the name of the first PPP interface copied into `name` (20
// bytes), else 0.
std::int32_t LanFindPppInterface(char* name);

}  // namespace links
