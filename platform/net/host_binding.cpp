/*
 * Holds the rules that turn a firmware address and port into a host endpoint, and the record of
 * what came of them. The setters fill a port map and two defaults, HostEndpointOf consults them at
 * bind time, and NoteBound stores the port the host picked. Only the bound ports are guarded by
 * the mutex; the other state has no lock, so it must not be changed while another thread uses it.
 */
#include "platform/net/host_binding.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace net::host {
namespace {

struct PortBinding {
    // 0 lets the host pick the port; an empty address below follows the listen address in force at
    // the bind.
    std::uint16_t hostPort;
    std::optional<std::uint32_t> address;
};

std::uint32_t listenAddress = kAnyAddress;
bool freePorts = false;
std::map<std::uint16_t, PortBinding> portMap;
std::vector<std::string> facesNotListening;
// Written by the firmware's bind, read by a test's client thread.
std::mutex boundMutex;
std::map<std::uint16_t, std::uint16_t> boundPorts;

}  // namespace

void SetListenAddress(std::uint32_t address) { listenAddress = address; }

void MapPort(std::uint16_t firmwarePort, std::uint16_t hostPort) {
    if (hostPort == 0) {
        portMap.erase(firmwarePort);
    } else {
        portMap[firmwarePort] = {hostPort, std::nullopt};
    }
}

void MapPortToAFreeOne(std::uint16_t firmwarePort) {
    portMap[firmwarePort] = {0, std::nullopt};
    const std::scoped_lock lock(boundMutex);
    // The entry made here is what lets NoteBound record this port; the 0 also wipes the result of
    // an earlier bind.
    boundPorts[firmwarePort] = 0;
}

std::uint16_t BoundHostPort(std::uint16_t firmwarePort) {
    const std::scoped_lock lock(boundMutex);
    const auto bound = boundPorts.find(firmwarePort);
    return bound == boundPorts.end() ? 0 : bound->second;
}

void NoteBound(std::uint16_t firmwarePort, std::uint16_t hostPort) {
    const std::scoped_lock lock(boundMutex);
    const auto bound = boundPorts.find(firmwarePort);
    // Ports without an entry are ignored, including those bound at free ports through
    // ListenOnLoopbackAtFreePorts alone.
    if (bound != boundPorts.end()) bound->second = hostPort;
}

void BindPort(std::uint16_t firmwarePort, std::uint16_t hostPort, std::uint32_t address) {
    portMap[firmwarePort] = {hostPort, address};
}

void ListenOnLoopbackAtFreePorts() {
    listenAddress = kLoopbackAddress;
    freePorts = true;
}

bool PortMapped(std::uint16_t firmwarePort) { return portMap.contains(firmwarePort); }

void ResetBindings() {
    listenAddress = kAnyAddress;
    freePorts = false;
    portMap.clear();
    facesNotListening.clear();
    const std::scoped_lock lock(boundMutex);
    boundPorts.clear();
}

void NoteListening(std::string_view face, bool listening) {
    const auto noted = std::find(facesNotListening.begin(), facesNotListening.end(), face);
    // A face is in the list at most once, so repeated notes change nothing. One that recovers and
    // fails again moves to the end.
    if (listening && noted != facesNotListening.end()) facesNotListening.erase(noted);
    if (!listening && noted == facesNotListening.end()) facesNotListening.emplace_back(face);
}

std::vector<std::string> FacesNotListening() { return facesNotListening; }

HostEndpoint HostEndpointOf(std::uint32_t address, std::uint16_t port) {
    const auto mapped = portMap.find(port);
    if (mapped == portMap.end()) {
        return {address == kAnyAddress ? listenAddress : address, freePorts ? std::uint16_t{0} : port};
    }
    const PortBinding& binding = mapped->second;
    // A specific address asked for by the firmware wins over the binding's own address, which in
    // turn wins over the listen address.
    return {address == kAnyAddress ? binding.address.value_or(listenAddress) : address, binding.hostPort};
}

}  // namespace net::host
