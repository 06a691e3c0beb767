// The network link while the receiver runs: the application's reactions
// to the IP stack's answers, and the six network settings. Everything acts
// on the one interface and the one server that the start-up chose,
// whichever parameter changed; before the start-up (or after the stack
// refused the interface) there is nothing to act on.

#include "application/base/receiver_app_base.h"
#include "application/startup/network_address.h"
#include "links/network/lan_interface.h"
#include "modules/small/remote_interface_module.h"
#include "receiver/device/device.h"
#include "remote/server/lan_server.h"

namespace application {

std::uint32_t NetworkAddress(const receiver::CDevice& device, AddressElementGetter element) {
    std::uint32_t address = 0;
    for (std::int16_t i = 0; i < 4; ++i) address = address * 256 + static_cast<std::uint8_t>((device.*element)(i));
    return address;
}

// A serial (PPP) link routes through the address its interface reports; a
// LAN link through its gateway, and then takes the address the network
// may have handed out.
void CReceiverAppBase::onInterfaceStarted() {
    if (!linkChosen() || remoteModule() == nullptr) return;
    if (remoteModule()->GetKind() != modules::RemoteKind::ethernet) {
        links::LanRouteFromInterface(interfaceName_.data());
        return;
    }
    links::LanRouteToGateway(interfaceName_.data(), gateway_);
    std::uint32_t current = 0;
    if (links::LanGetEthernetAddress(&current) == 0 || current == address_) return;
    address_ = current;
    for (std::int16_t element = 3; element >= 0; --element) {
        device_->SetLanAddress(static_cast<std::int16_t>(current & 0xFF), element, this);
        current >>= 8;
    }
}

void CReceiverAppBase::onRouteUpdated() {
    if (!linkChosen() || remoteModule() == nullptr) return;
    if (remoteModule()->GetKind() == modules::RemoteKind::ethernet) {
        links::LanStartInterfaceDuplicate(interfaceName_.data());
    } else {
        links::LanStartInterface(interfaceName_.data());
    }
}

void CReceiverAppBase::SetPppAddress(std::int16_t, std::int16_t, CReceiverListener*) {
    if (!linkChosen()) return;
    address_ = NetworkAddress(*device_, &receiver::CDevice::GetPppAddress);
    links::LanSetInterfaceAddress(interfaceName_.data(), address_);
}

void CReceiverAppBase::SetLanAddress(std::int16_t, std::int16_t, CReceiverListener*) {
    if (!linkChosen()) return;
    address_ = NetworkAddress(*device_, &receiver::CDevice::GetLanAddress);
    links::LanSetInterfaceAddress(interfaceName_.data(), address_);
}

void CReceiverAppBase::SetLanSubnetMask(std::int16_t, std::int16_t, CReceiverListener*) {
    if (!linkChosen()) return;
    subnetMask_ = NetworkAddress(*device_, &receiver::CDevice::GetLanSubnetMask);
    links::LanSetNetmask(interfaceName_.data(), subnetMask_);
}

void CReceiverAppBase::SetLanGateway(std::int16_t, std::int16_t, CReceiverListener*) {
    if (!linkChosen()) return;
    gateway_ = NetworkAddress(*device_, &receiver::CDevice::GetLanGateway);
    links::LanSetDefaultGateway(interfaceName_.data(), gateway_);
}

void CReceiverAppBase::SetPppPort(std::int16_t value, CReceiverListener*) {
    if (lanServer_ == nullptr) return;
    port_ = static_cast<std::uint16_t>(value);
    lanServer_->ChangePort(port_);
}

void CReceiverAppBase::SetLanPort(std::int16_t value, CReceiverListener* sender) { SetPppPort(value, sender); }

}  // namespace application
