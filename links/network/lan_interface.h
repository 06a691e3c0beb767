#pragma once
// The LAN interface configuration of the IP stack: adding the Ethernet
// and PPP interfaces of the remote-control link, starting them, their
// routes, and changing address, mask and gateway while running.
//
// The stack answers a start request with SIG_INET_IF_STARTED when the
// interface is up, and a notify request with SIG_INET_IF_NOTIFY_REPLY at
// the interface's next change, sent to the process that asked.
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
// The stack's names of the two answers.
inline constexpr ose::SIGSELECT SIG_INET_IF_STARTED = SIG_INTERFACE_START_REPLY;
inline constexpr ose::SIGSELECT SIG_INET_IF_NOTIFY_REPLY = SIG_ROUTE_UPDATE_REPLY;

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

// Every function runs in the caller's process: requests go to the stack's
// process ose_inet as messages (a reply is picked from the caller's queue
// by its number alone, so a process has one request of a kind
// outstanding), interface control requests go on a socket of their own,
// closed before the function returns. Without a running stack nothing is
// asked and the requests answer as for an unknown interface.

// 1 and the name (at most 15 characters and its zero) of the first
// interface of the link type; 0 when there is none or no socket.
std::int32_t LanFindInterfaceByType(std::uint32_t linkType, char* name);
std::int32_t LanFindEthernetInterface(char* name);
std::int32_t LanFindPppInterface(char* name);
// 1 with the Ethernet interface's address, else 0.
std::int32_t LanGetEthernetAddress(std::uint32_t* address);
// 1 when the stack took the mask.
std::int32_t LanSetNetmask(const char* interfaceName, std::uint32_t subnetMask);
// Takes the interface down, sets the address and brings it up again (it
// is up afterwards either way); 1 when the address was set.
std::int32_t LanSetInterfaceAddress(const char* interfaceName, std::uint32_t address);
// The default route through the gateway (an existing one is accepted);
// answers 1.
std::int32_t LanSetDefaultGateway(const char* interfaceName, std::uint32_t gateway);
// Adds the Ethernet interface (link type 6) of the driver and unit,
// configures the stack and asks for the interface's start. Answers 0, or
// LanStatus::ethernetRefused when the stack refused the interface (then
// reported on standard error, nothing else sent). The mask is not used:
// the stack takes the address's class mask until one is set.
std::int32_t LanAddEthernetInterface(std::uint32_t address, std::uint32_t subnetMask, const char* interfaceName,
                                     const char* driverName, std::uint32_t driverUnit);
// Adds the PPP interface (link type 23) on the serial driver and unit at
// the line speed, the address as local and the address plus 1 as the
// peer's, then asks for its start. An interface that exists already is
// started again. Answers 0, or LanStatus::pppRefused.
std::int32_t LanAddPppInterface(std::uint32_t address, const char* interfaceName, const char* driverName,
                                std::uint32_t driverUnit, std::uint32_t baudRate);
void LanStartInterface(const char* interfaceName);
void LanStartInterfaceDuplicate(const char* interfaceName);
// 1 when SIG_INET_IF_STARTED came within the time-out, else 0.
std::int32_t LanWaitInterfaceReply(const char* interfaceName, std::int32_t timeoutMs);
// The default route through the interface's destination address (a PPP
// peer), then a notify request for the interface; the close's result, or
// -1 when no socket could be made.
std::int32_t LanRouteFromInterface(const char* interfaceName);
// The default route through the gateway, then a notify request.
void LanRouteToGateway(const char* interfaceName, std::uint32_t gateway);

}  // namespace links
