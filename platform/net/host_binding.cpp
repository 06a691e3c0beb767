#include "platform/net/host_binding.h"

#include <map>
#include <optional>

#include "platform/net/dotted_quad.h"

namespace net::host {
namespace {

constexpr std::uint32_t kAnyAddress = 0;
constexpr std::uint32_t kLoopbackAddress = 0x7F000001;

struct PortBinding {
    std::uint16_t hostPort;
    std::optional<std::uint32_t> address;
};

std::uint32_t listenAddress = kAnyAddress;
bool freePorts = false;
std::map<std::uint16_t, PortBinding> portMap;

}  // namespace

void SetListenAddress(std::uint32_t address) { listenAddress = address; }

void MapPort(std::uint16_t firmwarePort, std::uint16_t hostPort) {
    if (hostPort == 0) {
        portMap.erase(firmwarePort);
    } else {
        portMap[firmwarePort] = {hostPort, std::nullopt};
    }
}

void BindPort(std::uint16_t firmwarePort, std::uint16_t hostPort, std::uint32_t address) {
    portMap[firmwarePort] = {hostPort, address};
}

void ListenOnLoopbackAtFreePorts() {
    listenAddress = kLoopbackAddress;
    freePorts = true;
}

void ResetBindings() {
    listenAddress = kAnyAddress;
    freePorts = false;
    portMap.clear();
}

HostEndpoint HostEndpointOf(std::uint32_t address, std::uint16_t port) {
    const auto mapped = portMap.find(port);
    if (mapped == portMap.end()) {
        return {address == kAnyAddress ? listenAddress : address, freePorts ? std::uint16_t{0} : port};
    }
    const PortBinding& binding = mapped->second;
    return {address == kAnyAddress ? binding.address.value_or(listenAddress) : address, binding.hostPort};
}

std::string ReachableAt(std::uint32_t address, std::uint16_t port) {
    const HostEndpoint endpoint = HostEndpointOf(address, port);
    const std::uint32_t reached = endpoint.address == kAnyAddress ? kLoopbackAddress : endpoint.address;
    return DottedQuad(reached) + ":" + std::to_string(endpoint.port);
}

bool ListensEverywhere(std::uint32_t address, std::uint16_t port) {
    return HostEndpointOf(address, port).address == kAnyAddress;
}

}  // namespace net::host
