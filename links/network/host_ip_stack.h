#pragma once
// The IP stack in place of the board's: it keeps the interfaces the
// firmware configures, records every request in a readable line, and
// answers start-interface and route-update requests to the requesting
// process as the board's stack does. It never touches the host's own
// interfaces: the firmware's sockets use the host's stack as it is.
//
// Like a real stack it refuses an interface without a usable unicast
// address (0.0.0.0, loopback, multicast, broadcast) and an Ethernet
// interface whose mask has holes. An interface answers its first start
// request only: a start request for a running interface changes nothing
// and is not answered.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ose/ose.h"

namespace links {

namespace LinkType {
enum : std::uint32_t { ethernet = 6, ppp = 23 };
}

struct IpInterface {
    std::string name;
    std::uint32_t linkType;
    std::string driver;
    std::uint32_t unit;
    std::uint32_t address;
    std::uint32_t subnetMask;
    std::uint32_t peer;
    std::uint32_t baudRate;
    bool started;
};

class HostIpStack {
public:
    // Answers 0 or LanStatus::badAddress; a refused interface is not kept.
    std::int32_t AddInterface(const IpInterface& interface);
    // The stack's answer goes to `requester` unless the interface is
    // unknown or already started.
    void StartInterface(const std::string& name, ose::PROCESS requester);
    // A route through the gateway; with an interface name, that
    // interface must exist. A route through the peer of a PPP link that is
    // down is answered but not kept.
    std::int32_t AddRoute(const std::string& name, std::uint32_t gateway);
    // Takes away the routes through the gateway: a link whose peer was the
    // gateway went down, and its routes went with it.
    void DropRoutesThrough(std::uint32_t gateway);
    void UpdateRoutes(ose::PROCESS requester);
    // Answers LanStatus::noInterface for an unknown interface.
    std::int32_t SetAddress(const std::string& name, std::uint32_t address);
    std::int32_t SetNetmask(const std::string& name, std::uint32_t subnetMask);
    IpInterface* Find(const std::string& name);
    IpInterface* FindByType(std::uint32_t linkType);
    // Answers LanStatus::noInterface for an unknown interface.
    std::int32_t RemoveInterface(const std::string& name);
    // An interface is up from its addition until it is taken down.
    bool IsUp(const std::string& name) const;
    void SetUp(const std::string& name, bool up);
    // Appends one line to the record.
    void Note(const std::string& request);

    // Stands for an address that the network hands the interface out of
    // the stack's hands (a server or the peer): the interface's address
    // changes without a request of the firmware.
    void HandOutAddress(const std::string& name, std::uint32_t address);
    const std::vector<std::string>& Requests() const { return requests_; }
    const std::vector<std::uint32_t>& Routes() const { return routes_; }
    const std::vector<IpInterface>& Interfaces() const { return interfaces_; }
    // Forgets every interface, route and recorded request (a new boot).
    void Reset();

private:
    bool throughLinkDown(std::uint32_t gateway) const;

    std::vector<IpInterface> interfaces_;
    std::vector<std::string> requests_;
    std::vector<std::uint32_t> routes_;
    std::vector<std::string> down_;
};

HostIpStack& TheIpStack();

// "a.b.c.d", the first element in the top byte.
std::string DottedAddress(std::uint32_t address);

}  // namespace links
