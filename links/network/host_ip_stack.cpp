/*
 * Holds the interfaces, routes and request record behind one HostIpStack that TheIpStack hands to
 * its callers. Requests that the firmware makes note a line first and are checked afterwards, so
 * the record also shows the refused ones. Interfaces are found by name, routes are bare gateway
 * addresses, and link state is a separate list of the names that are down. Start and route-update
 * requests are answered by a signal to the requester, the others by a LanStatus value.
 */
#include "links/network/host_ip_stack.h"

#include <algorithm>
#include <cstring>

#include "links/network/lan_interface.h"

namespace links {
namespace {

constexpr std::size_t kNameBytes = 20;

// The stack's answer: its signal number, a status (always 0 here) and the
// interface's name.
struct StackReply {
    // The signal number has to stay the first member, because answer sends the record as an
    // ose::Signal.
    ose::SIGSELECT sig_no;
    std::int32_t status;
    char name[kNameBytes];
};

// Copies at most 19 characters of the name, so a longer one arrives cut. Sending gives the buffer
// to the requester; it must not be touched afterwards.
void answer(ose::SIGSELECT number, const std::string& name, ose::PROCESS requester) {
    auto* reply = ose::alloc_record<StackReply>(number);
    reply->status = LanStatus::done;
    std::strncpy(reply->name, name.c_str(), kNameBytes - 1);
    auto* signal = reinterpret_cast<ose::Signal*>(reply);
    ose::send(&signal, requester);
}

bool isUnicast(std::uint32_t address) {
    const std::uint32_t first = address >> 24;
    return address != 0 && first != 0 && first != 127 && first < 224;
}

// Ones from the top, then zeros only.
bool isContiguousMask(std::uint32_t mask) { return mask != 0 && (~mask & (~mask + 1)) == 0; }

}  // namespace

std::string DottedAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

// The address is checked before the name, so a known name with a bad address gets badAddress.
// Names stay unique here, which lets Find stop at the first match.
std::int32_t HostIpStack::AddInterface(const IpInterface& interface) {
    const bool ethernet = interface.linkType == LinkType::ethernet;
    Note("add " + std::string(ethernet ? "ethernet " : "ppp ") + interface.name + " on " + interface.driver + " " +
         std::to_string(interface.unit) + " " + DottedAddress(interface.address) +
         (ethernet ? " mask " + DottedAddress(interface.subnetMask)
                   : " peer " + DottedAddress(interface.peer) + " at " + std::to_string(interface.baudRate)));
    // A PPP link without an address of its own asks the peer for one.
    const bool negotiated = !ethernet && interface.address == 0;
    // Address 0 passes for PPP only, and the mask counts for Ethernet only.
    if ((!negotiated && !isUnicast(interface.address)) || (ethernet && !isContiguousMask(interface.subnetMask))) {
        return LanStatus::badAddress;
    }
    if (Find(interface.name) != nullptr) return LanStatus::pppExists;
    // Growing the vector may move its elements, so a pointer obtained from Find earlier must not
    // be used after this.
    interfaces_.push_back(interface);
    return LanStatus::done;
}

void HostIpStack::StartInterface(const std::string& name, ose::PROCESS requester) {
    Note("start " + name);
    IpInterface* interface = Find(name);
    if (interface == nullptr || interface->started) return;
    interface->started = true;
    answer(SIG_INTERFACE_START_REPLY, name, requester);
}

// The name is checked and noted but not stored; a route is its gateway alone, so the same gateway
// under another name is a duplicate.
std::int32_t HostIpStack::AddRoute(const std::string& name, std::uint32_t gateway) {
    Note("route " + (name.empty() ? "" : name + " ") + "via " + DottedAddress(gateway));
    if (!name.empty() && Find(name) == nullptr) return LanStatus::noInterface;
    // One who heard late of a link that came up asks for its route once the
    // link is down again: the route goes at once, as the link's routes went
    // when it went down, and the next link-up finds none in its way.
    if (throughLinkDown(gateway)) {
        Note("drop routes via " + DottedAddress(gateway));
        return LanStatus::done;
    }
    if (std::find(routes_.begin(), routes_.end(), gateway) != routes_.end()) return LanStatus::routeExists;
    routes_.push_back(gateway);
    return LanStatus::done;
}

bool HostIpStack::throughLinkDown(std::uint32_t gateway) const {
    return std::any_of(interfaces_.begin(), interfaces_.end(), [&](const IpInterface& each) {
        return each.linkType == LinkType::ppp && each.peer == gateway && !IsUp(each.name);
    });
}

void HostIpStack::DropRoutesThrough(std::uint32_t gateway) {
    if (std::erase(routes_, gateway) != 0) Note("drop routes via " + DottedAddress(gateway));
}

void HostIpStack::UpdateRoutes(ose::PROCESS requester) {
    Note("update routes");
    answer(SIG_ROUTE_UPDATE_REPLY, "", requester);
}

// An address of 0 is refused here even for PPP, unlike in AddInterface. A refused address leaves
// the old one in place.
std::int32_t HostIpStack::SetAddress(const std::string& name, std::uint32_t address) {
    Note("address " + name + " " + DottedAddress(address));
    IpInterface* interface = Find(name);
    if (interface == nullptr) return LanStatus::noInterface;
    if (!isUnicast(address)) return LanStatus::badAddress;
    interface->address = address;
    return LanStatus::done;
}

std::int32_t HostIpStack::SetNetmask(const std::string& name, std::uint32_t subnetMask) {
    Note("mask " + name + " " + DottedAddress(subnetMask));
    IpInterface* interface = Find(name);
    if (interface == nullptr) return LanStatus::noInterface;
    if (!isContiguousMask(subnetMask)) return LanStatus::badAddress;
    interface->subnetMask = subnetMask;
    return LanStatus::done;
}

// The pointer leads into the vector and holds only until an interface is added or removed or the
// stack is reset.
IpInterface* HostIpStack::Find(const std::string& name) {
    auto it = std::find_if(interfaces_.begin(), interfaces_.end(), [&](const IpInterface& i) { return i.name == name; });
    return it == interfaces_.end() ? nullptr : &*it;
}

IpInterface* HostIpStack::FindByType(std::uint32_t linkType) {
    auto it = std::find_if(interfaces_.begin(), interfaces_.end(),
                           [&](const IpInterface& i) { return i.linkType == linkType; });
    return it == interfaces_.end() ? nullptr : &*it;
}

std::int32_t HostIpStack::RemoveInterface(const std::string& name) {
    Note("remove " + name);
    const auto removed = std::erase_if(interfaces_, [&](const IpInterface& i) { return i.name == name; });
    // Takes the name off the down list, so that an interface added later under the same name
    // begins as up.
    SetUp(name, true);
    return removed == 0 ? LanStatus::noInterface : LanStatus::done;
}

// Up means not listed as down, so a name that was never added also counts as up.
bool HostIpStack::IsUp(const std::string& name) const {
    return std::find(down_.begin(), down_.end(), name) == down_.end();
}

void HostIpStack::SetUp(const std::string& name, bool up) {
    // Erasing first keeps a name in the list at most once, however often it is taken down.
    std::erase(down_, name);
    if (!up) down_.push_back(name);
}

void HostIpStack::Note(const std::string& request) { requests_.push_back(request); }

// Skips the record and the unicast check, and ignores an unknown name.
void HostIpStack::HandOutAddress(const std::string& name, std::uint32_t address) {
    if (IpInterface* interface = Find(name); interface != nullptr) interface->address = address;
}

void HostIpStack::Reset() {
    interfaces_.clear();
    down_.clear();
    requests_.clear();
    routes_.clear();
}

HostIpStack& TheIpStack() {
    static HostIpStack stack;
    return stack;
}

}  // namespace links
