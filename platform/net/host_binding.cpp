#include "platform/net/host_binding.h"

#include <map>

namespace net::host {
namespace {

constexpr std::uint32_t kAnyAddress = 0;

std::uint32_t listenAddress = kAnyAddress;
std::map<std::uint16_t, std::uint16_t> portMap;

}  // namespace

void SetListenAddress(std::uint32_t address) { listenAddress = address; }

void MapPort(std::uint16_t firmwarePort, std::uint16_t hostPort) {
    if (hostPort == 0) {
        portMap.erase(firmwarePort);
    } else {
        portMap[firmwarePort] = hostPort;
    }
}

void ResetBindings() {
    listenAddress = kAnyAddress;
    portMap.clear();
}

HostEndpoint HostEndpointOf(std::uint32_t address, std::uint16_t port) {
    const auto mapped = portMap.find(port);
    return {address == kAnyAddress ? listenAddress : address, mapped == portMap.end() ? port : mapped->second};
}

}  // namespace net::host
