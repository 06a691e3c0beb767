#pragma once
// Where the firmware's listening sockets appear on the host. The firmware
// binds its servers to "any address" and to the receiver's own port
// numbers; the host program may narrow the address (to keep a server off
// the outside network) and stand another host port for a receiver port
// (to run beside a program that holds it, or several firmwares at once).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace net::host {

// Addresses in host byte order.
inline constexpr std::uint32_t kAnyAddress = 0;
inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001;

// The host address (host byte order) that takes the place of "any
// address" when a firmware socket is bound; any address by default.
void SetListenAddress(std::uint32_t address);
// Binds firmware port `firmwarePort` as host port `hostPort`; a host port
// of 0 takes the mapping away again.
void MapPort(std::uint16_t firmwarePort, std::uint16_t hostPort);
// Binds firmware port `firmwarePort` at a host port the host picks as the
// firmware binds it, so that no other program can take the port between a
// choice and the bind; BoundHostPort tells which port it got.
void MapPortToAFreeOne(std::uint16_t firmwarePort);
// The host port the last bind of firmware port `firmwarePort` got since
// it was mapped to a free one; 0 before that bind. Any thread may ask.
std::uint16_t BoundHostPort(std::uint16_t firmwarePort);
// Binds firmware port `firmwarePort` as host port `hostPort` on the host
// address `address` (host byte order), whatever the listen address.
void BindPort(std::uint16_t firmwarePort, std::uint16_t hostPort, std::uint32_t address);
// Keeps every firmware server to the loopback address, on a host port the
// host picks, whatever port the firmware asks for: for tools that boot the
// firmware only to look at it, beside anything else on this host.
void ListenOnLoopbackAtFreePorts();
// Whether the host port of firmware port `firmwarePort` was given (MapPort,
// BindPort) rather than taken as the firmware asks.
bool PortMapped(std::uint16_t firmwarePort);
// Takes back every mapping, the listen address, the free ports and the
// faces noted.
void ResetBindings();

// Notes whether the firmware's server `face` ("SCPI") listens on the host.
void NoteListening(std::string_view face, bool listening);
// The faces noted as not listening, in the order they were noted.
std::vector<std::string> FacesNotListening();

struct HostEndpoint {
    std::uint32_t address;  // host byte order
    std::uint16_t port;
};
// Where a firmware bind to (address, port) goes on the host; port 0 when
// the host picks it.
HostEndpoint HostEndpointOf(std::uint32_t address, std::uint16_t port);
// Notes the host port that a bind of firmware port `firmwarePort` got.
void NoteBound(std::uint16_t firmwarePort, std::uint16_t hostPort);

}  // namespace net::host
