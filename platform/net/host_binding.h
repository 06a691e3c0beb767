#pragma once
// Where the firmware's listening sockets appear on the host. The firmware
// binds its servers to "any address" and to the receiver's own port
// numbers; the host program may narrow the address (to keep a server off
// the outside network) and stand another host port for a receiver port
// (to run beside a program that holds it, or several firmwares at once).

#include <cstdint>
#include <string>

namespace net::host {

// The host address (host byte order) that takes the place of "any
// address" when a firmware socket is bound; any address by default.
void SetListenAddress(std::uint32_t address);
// Binds firmware port `firmwarePort` as host port `hostPort`; a host port
// of 0 takes the mapping away again.
void MapPort(std::uint16_t firmwarePort, std::uint16_t hostPort);
// Binds firmware port `firmwarePort` as host port `hostPort` on the host
// address `address` (host byte order), whatever the listen address.
void BindPort(std::uint16_t firmwarePort, std::uint16_t hostPort, std::uint32_t address);
// Keeps every firmware server to the loopback address, on a host port the
// host picks, whatever port the firmware asks for: for tools that boot the
// firmware only to look at it, beside anything else on this host.
void ListenOnLoopbackAtFreePorts();
// Takes back every mapping, the listen address and the free ports.
void ResetBindings();

struct HostEndpoint {
    std::uint32_t address;  // host byte order
    std::uint16_t port;
};
// Where a firmware bind to (address, port) goes on the host.
HostEndpoint HostEndpointOf(std::uint32_t address, std::uint16_t port);

// How a user of this host reaches a firmware server bound to (address,
// port): "127.0.0.1:8080", the loopback address standing for any address.
std::string ReachableAt(std::uint32_t address, std::uint16_t port);
// Whether that server listens on every address of the host.
bool ListensEverywhere(std::uint32_t address, std::uint16_t port);

}  // namespace net::host
