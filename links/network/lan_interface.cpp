#include "links/network/lan_interface.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "links/network/host_ip_stack.h"

namespace links {
namespace {

constexpr std::size_t kNameBytes = 20;

void reportRefusal(const IpInterface& interface, std::int32_t refusal) {
    std::fprintf(stderr, "firmware: the IP stack refused interface %s with address %s (0x%X); running without it\n",
                 interface.name.c_str(), DottedAddress(interface.address).c_str(), static_cast<unsigned>(refusal));
}

// Adds the interface and asks for its start, or reports the refusal.
std::int32_t addAndStart(const IpInterface& interface, std::int32_t refusal) {
    const std::int32_t status = TheIpStack().AddInterface(interface);
    if (status != LanStatus::done && status != LanStatus::pppExists && status != LanStatus::pppPending) {
        reportRefusal(interface, status);
        return refusal;
    }
    TheIpStack().StartInterface(interface.name, ose::current_process());
    return LanStatus::done;
}

}  // namespace

std::int32_t LanAddEthernetInterface(std::uint32_t address, std::uint32_t subnetMask, const char* interfaceName,
                                     const char* driverName, std::uint32_t driverUnit) {
    return addAndStart({interfaceName, LinkType::ethernet, driverName, driverUnit, address, subnetMask, 0, 0, false},
                       LanStatus::ethernetRefused);
}

std::int32_t LanAddPppInterface(std::uint32_t address, const char* interfaceName, const char* driverName,
                                std::uint32_t driverUnit, std::uint32_t baudRate) {
    return addAndStart({interfaceName, LinkType::ppp, driverName, driverUnit, address, 0, address + 1, baudRate, false},
                       LanStatus::pppRefused);
}

std::int32_t LanWaitInterfaceReply(const char*, std::int32_t timeoutMs) {
    static const ose::SIGSELECT kReply[] = {1, SIG_INTERFACE_START_REPLY};
    ose::Signal* reply = ose::receive_w_tmo(static_cast<ose::OSTIME>(timeoutMs), kReply);
    if (reply == nullptr) return 0;
    ose::free_buf(&reply);
    return 1;
}

// A PPP interface routes through its peer, an Ethernet interface through
// its own address.
void LanRouteFromInterface(const char* interfaceName) {
    HostIpStack& stack = TheIpStack();
    const IpInterface* interface = stack.Find(interfaceName);
    if (interface != nullptr) {
        stack.AddRoute(interfaceName, interface->linkType == LinkType::ppp ? interface->peer : interface->address);
    }
    stack.UpdateRoutes(ose::current_process());
}

void LanRouteToGateway(const char* interfaceName, std::uint32_t gateway) {
    TheIpStack().AddRoute(interfaceName, gateway);
    TheIpStack().UpdateRoutes(ose::current_process());
}

void LanStartInterface(const char* interfaceName) {
    TheIpStack().StartInterface(interfaceName, ose::current_process());
}

void LanStartInterfaceDuplicate(const char* interfaceName) { LanStartInterface(interfaceName); }

std::int32_t LanGetEthernetAddress(std::uint32_t* address) {
    const IpInterface* interface = TheIpStack().FindByType(LinkType::ethernet);
    if (interface == nullptr) return 0;
    *address = interface->address;
    return 1;
}

void LanSetInterfaceAddress(const char* interfaceName, std::uint32_t address) {
    TheIpStack().SetAddress(interfaceName, address);
}

void LanSetNetmask(const char* interfaceName, std::uint32_t subnetMask) {
    TheIpStack().SetNetmask(interfaceName, subnetMask);
}

void LanSetDefaultGateway(const char* interfaceName, std::uint32_t gateway) {
    TheIpStack().Note("default gateway");
    TheIpStack().AddRoute(interfaceName, gateway);
}

std::int32_t LanFindPppInterface(char* name) {
    const IpInterface* interface = TheIpStack().FindByType(LinkType::ppp);
    if (interface == nullptr) return 0;
    std::strncpy(name, interface->name.c_str(), kNameBytes - 1);
    name[kNameBytes - 1] = '\0';
    return 1;
}

}  // namespace links
