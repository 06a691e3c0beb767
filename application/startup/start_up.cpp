// The receiver's start-up, run once in the application's process when the
// user interface has started: the module probe, the remote-control link
// (PPP over a serial module, a plain serial session, or Ethernet), the
// remote-control server, the hardware started in its fixed order, the
// stored settings sent to it, and what the receiver publishes about itself
// (module statuses, lamps, software versions, serial number, test points);
// then the application tick starts.

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "application/base/operator_output.h"
#include "application/base/receiver_app_base.h"
#include "application/startup/network_address.h"
#include "application/startup/test_group_grid.h"
#include "links/network/host_ip_stack.h"
#include "links/network/lan_interface.h"
#include "links/serial/serial_port.h"
#include "links/serial/serial_router.h"
#include "platform/net/dotted_quad.h"
#include "platform/net/host_binding.h"
#include "modules/analog/frontend1_module.h"
#include "modules/base/module_registry.h"
#include "modules/board/board_startup.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/panorama_ddc.h"
#include "modules/identification/module_probe.h"
#include "modules/small/dc_converter_module.h"
#include "modules/small/front_panel_module.h"
#include "modules/small/processor_module.h"
#include "modules/small/remote_interface_module.h"
#include "receiver/device/device.h"
#include "receiver/listener/listener_table.h"
#include "receiver/device_only/version_text.h"
#include "remote/listener/remote_listener.h"
#include "remote/server/lan_server.h"

namespace application {
namespace {

namespace EquipmentFlag {
enum : std::int16_t { linkKind = 2, panelKind = 4 };
}
// The link kinds the remote page and the remote screen tell apart: a serial
// line (as itself or carrying PPP, told by the serial mode), RS 422/485, LAN.
namespace LinkKind {
enum : std::int16_t { ppp = 1, rs232 = 1, rs422 = 2, lan = 4 };
}
namespace RemoteInterface {
enum : std::int32_t { rs485 = 2, pppOnSecondSerial = 3 };
}

constexpr std::array<std::uint32_t, 11> kSerialBaudTable{150,  300,   600,   1200,  2400,  4800,
                                                         9600, 19200, 38400, 57600, 115200};
constexpr std::int32_t kLinkWaitMs = 15'000;
constexpr std::int16_t kNotFitted = 3;
constexpr std::int16_t kWithoutIdentification = 0;
constexpr const char* kPppName = "PPP0";
constexpr const char* kLanName = "le0";
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint32_t kSerialSession = 1;
constexpr links::SerialSettings kFixedPanelLine{9600, 0, 0, 1, 0, kLineFeed};

namespace Software {
enum : std::int16_t { ifSignalProcessor = 1, panoramaSignalProcessor = 2, dcConverter = 4 };
}

std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

const char* describeFitted(std::int32_t fittedState) {
    switch (fittedState) {
        case modules::FittedState::identified: return "identified";
        case modules::FittedState::withoutIdentification: return "without valid identification";
        default: return "not fitted";
    }
}

// Tells the operator which modules the registry holds, in registry order.
void reportProbe(modules::CModuleRegistry& registry) {
    std::uint32_t type = 0;
    for (modules::CModule* module = registry.First(&type); module != nullptr; module = registry.Next(&type)) {
        TellOperator(std::string("module ") + module->identity.name() + " (type 0x" + hex(type, 2) + ") at 0x" +
                     hex(static_cast<std::uint32_t>(module->busAddress), 3) + ": " +
                     describeFitted(module->fittedState));
    }
    TellOperator(std::to_string(registry.count()) + " modules found");
}

std::string levelText(std::int32_t level) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%d dBuV", level < 0 ? "-" : "", std::abs(level / 10),
                  std::abs(level % 10));
    return text;
}

// "; not available: SCPI, web file server" for the faces that could not
// listen on the host; nothing when every one does.
std::string facesNotAvailable() {
    std::string named;
    for (const std::string& face : net::host::FacesNotListening()) named += (named.empty() ? "" : ", ") + face;
    return named.empty() ? named : "; not available: " + named;
}

std::int32_t fromBcd(std::uint32_t byte) { return static_cast<std::int32_t>(((byte >> 4) & 0xF) * 10 + (byte & 0xF)); }

// The version text of a signal processor from its two status words: the
// version in BCD bytes 1 and 0, the program date in BCD bytes 0 (year in
// the century), 1 (month) and 2 (day), when the date word is above 0.
void formatSignalProcessorVersion(modules::CDspHost* host, char* text) {
    std::uint32_t version = 0;
    std::uint32_t date = 0;
    if (host == nullptr || host->ReadStatusWords(&version, &date) != 0) {
        receiver::FormatDateTime(text, false, 0, 0, 0, 0, 0);
        return;
    }
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    if (static_cast<std::int32_t>(date) > 0) {
        year = fromBcd(date & 0xFF) + 1900;
        if (year < 1990) year += 100;
        month = fromBcd((date >> 8) & 0xFF);
        day = fromBcd((date >> 16) & 0xFF);
    }
    receiver::FormatDateTime(text, false, fromBcd((version >> 8) & 0xFF), fromBcd(version & 0xFF), year, month, day);
}

// Where the host carries a port of the receiver: --scpi-port and
// --scpi-bind put it elsewhere than the receiver's own setting says.
std::string hostPlaceOf(std::uint32_t port) {
    const net::host::HostEndpoint endpoint =
        net::host::HostEndpointOf(net::host::kAnyAddress, static_cast<std::uint16_t>(port));
    const std::string hostPort = endpoint.port == 0 ? "a port the host picks" : "port " + std::to_string(endpoint.port);
    if (endpoint.address == net::host::kAnyAddress) return "on " + hostPort + " of every address of this host";
    if (endpoint.port == 0) return "on " + hostPort + " of " + net::DottedQuad(endpoint.address);
    return "on " + net::DottedQuad(endpoint.address) + ":" + std::to_string(endpoint.port) + " of this host";
}

// Where a user connects the PPP link's peer.
void tellPppLine(std::uint32_t unit) {
    TellOperator(std::string("PPP link ") + kPppName + " on " + links::LineTerminalName(unit) + ", waiting for its peer");
}

std::uint32_t baudOf(std::int32_t index) {
    return kSerialBaudTable[static_cast<std::size_t>(std::clamp<std::int32_t>(index, 0, kSerialBaudTable.size() - 1))];
}

}  // namespace

void CReceiverAppBase::StartUp() {
    modules::ScanModuleBuses(*registry_, modules::Hardware().reader);
    reportProbe(*registry_);
    const std::uint32_t panelKind = readPanelKind();
    const bool waitForLink = device_->GetRemoteInterface() == RemoteInterface::rs485;
    const bool remoteStarted = hardware_->StartRemoteModule(this) != 0;
    const std::int32_t interfaceKind = chooseLink(panelKind, waitForLink, remoteStarted);
    if (linkChosen()) {
        TellOperator(std::string("remote-control link ") + interfaceName_.data() + " at " +
                     links::DottedAddress(address_) + ", port " + std::to_string(port_) + " of the receiver, " +
                     hostPlaceOf(port_));
    }
    startLanServer();
    hardware_->Start(this);
    if (device_->GetRemoteInterface() == RemoteInterface::pppOnSecondSerial) addPppOnSecondSerial();
    openSerialSessions(interfaceKind, panelKind);
    sendStoredSettings();
    publishModuleStatuses();
    publishVersions();
    publishSerialNumber();
    publishTestPoints();
    startAppTimer();
    handOverTemperature();
    measureStartLevel();
}

// Measured before the stored measure time reaches the IF signal processor
// (the derived application hands it on after this), in the processor's
// default time: a measurement of the stored time (up to 900 s) would hold
// the start, and every session waiting for it, as long.
void CReceiverAppBase::measureStartLevel() {
    std::int32_t level = 0;
    hardware_->dspIfSection()->MeasureLevel(&level, nullptr);
    startLevel_ = hardware_->GetLevel();
}

// Told once the whole start is over, the derived application's own part
// (its start-up test holds the process for about a second) included: from
// this line on, a query is answered at once.
void CReceiverAppBase::tellRunning() {
    TellOperator("receiver running at " + std::to_string(device_->GetFrequency()) + " Hz, level " +
                 levelText(startLevel_) + facesNotAvailable());
}

std::uint32_t CReceiverAppBase::readPanelKind() {
    auto* panel = dynamic_cast<modules::CFrontPanelModule*>(registry_->FindByType(modules::ModuleType::frontPanel));
    const std::uint32_t kind = panel != nullptr ? panel->GetPanelKind() : modules::PanelKind::none;
    device_->SetEquipmentFlags(static_cast<std::int16_t>(kind), EquipmentFlag::panelKind, this);
    return kind;
}

void CReceiverAppBase::choosePpp() {
    device_->SetEquipmentFlags(LinkKind::ppp, EquipmentFlag::linkKind, this);
    address_ = NetworkAddress(*device_, &receiver::CDevice::GetPppAddress);
    port_ = static_cast<std::uint32_t>(device_->GetPppPort());
    std::snprintf(interfaceName_.data(), interfaceName_.size(), "%s", kPppName);
}

// A refused interface leaves the receiver without a link.
void CReceiverAppBase::dropLinkWhenRefused(std::int32_t status) {
    if (status != links::LanStatus::done) interfaceName_[0] = '\0';
}

// Answers the interface kind of the started remote-interface module, 0
// without one.
std::int32_t CReceiverAppBase::chooseLink(std::uint32_t panelKind, bool waitForLink, bool remoteStarted) {
    if (device_->GetRemoteInterface() == RemoteInterface::pppOnSecondSerial) {
        choosePpp();
        device_->SetSerialMode(1, this);
        return remoteStarted ? static_cast<std::int32_t>(remoteModule()->GetKind()) : 0;
    }
    if (!remoteStarted) return 0;
    modules::CRemoteInterface* remote = remoteModule();
    const auto kind = static_cast<std::int32_t>(remote->GetKind());
    if (kind == modules::RemoteKind::serial) {
        if (panelKind == modules::PanelKind::ledBoard && registry_->nonvolatileMemoryValid == 0) forceSerialDefaults();
        // In standard mode the line carries SCPI itself: the link is the
        // serial line the interface setting names.
        if (device_->GetSerialMode() == 0) {
            device_->SetEquipmentFlags(waitForLink ? LinkKind::rs422 : LinkKind::rs232, EquipmentFlag::linkKind, this);
        }
        if (device_->GetSerialMode() == 1) {
            choosePpp();
            dropLinkWhenRefused(links::LanAddPppInterface(address_, kPppName, remote->GetDeviceName(),
                                                          remote->GetUnit(), baudOf(device_->GetSerialBaud())));
            if (linkChosen()) tellPppLine(remote->GetUnit());
            if (linkChosen() && waitForLink && links::LanWaitInterfaceReply(kPppName, kLinkWaitMs) == 1) {
                links::LanRouteFromInterface(kPppName);
            }
        }
    } else if (kind == modules::RemoteKind::ethernet) {
        device_->SetEquipmentFlags(LinkKind::lan, EquipmentFlag::linkKind, this);
        address_ = NetworkAddress(*device_, &receiver::CDevice::GetLanAddress);
        port_ = static_cast<std::uint32_t>(device_->GetLanPort());
        subnetMask_ = NetworkAddress(*device_, &receiver::CDevice::GetLanSubnetMask);
        gateway_ = NetworkAddress(*device_, &receiver::CDevice::GetLanGateway);
        std::snprintf(interfaceName_.data(), interfaceName_.size(), "%s", kLanName);
        dropLinkWhenRefused(links::LanAddEthernetInterface(address_, subnetMask_, kLanName, remote->GetDeviceName(),
                                                           remote->GetUnit()));
        if (const auto* lan = dynamic_cast<modules::CRemoteLan*>(remote); lan != nullptr && lan->GetMacAddress()) {
            for (std::int16_t i = 0; i < 6; ++i) device_->SetMacByte(lan->GetMacAddress()[i], i);
        }
    }
    return kind;
}

// A receiver without display and keys is reachable only over its serial
// line: with no stored settings it gets the line's defaults.
void CReceiverAppBase::forceSerialDefaults() {
    device_->SetSerialMode(0, this);
    device_->SetSerialBaud(7, this);
    device_->SetSerialBits(1, this);
    device_->SetSerialStopBits(1, this);
    device_->SetSerialParity(0, this);
    device_->SetSerialHandshake(0, this);
}

void CReceiverAppBase::startLanServer() {
    lanServer_ = new remote::CLanServer;
    lanServer_->Start(port_);
    lanServer_->SetDevice(device_);
}

// Without the second serial module there is no line to run PPP on.
void CReceiverAppBase::addPppOnSecondSerial() {
    auto* serial = dynamic_cast<modules::CRemoteInterface*>(registry_->FindByType(modules::ModuleType::serialRemote));
    if (serial == nullptr) {
        dropLinkWhenRefused(links::LanStatus::noInterface);
        return;
    }
    dropLinkWhenRefused(links::LanAddPppInterface(address_, kPppName, serial->GetDeviceName(), serial->GetUnit(),
                                                  baudOf(device_->GetSerialBaud())));
    if (linkChosen()) tellPppLine(serial->GetUnit());
}

void CReceiverAppBase::openSerialSessions(std::int32_t interfaceKind, std::uint32_t panelKind) {
    if (device_->GetRemoteInterface() != RemoteInterface::pppOnSecondSerial &&
        interfaceKind == modules::RemoteKind::serial && device_->GetSerialMode() == 0) {
        const auto parity = static_cast<std::int32_t>(device_->GetSerialParity());
        const auto stopBits = static_cast<std::int32_t>(device_->GetSerialStopBits());
        const auto dataBits = static_cast<std::int32_t>(device_->GetSerialBits());
        const auto handshake = static_cast<std::int32_t>(device_->GetSerialHandshake());
        openSerialSession(
            dynamic_cast<modules::CRemoteInterface*>(registry_->FindByType(modules::ModuleType::remoteInterface)),
            {baudOf(device_->GetSerialBaud()), parity, stopBits, dataBits, handshake, kLineFeed});
    }
    // An enabled serial router has the LED BOARD receiver's line instead of
    // the fixed session, which would otherwise hold it for good.
    if (panelKind == modules::PanelKind::ledBoard) {
        device_->SetDisplayEnable(1, this);
        if (!links::SerialRouterEnabled()) {
            openSerialSession(
                dynamic_cast<modules::CRemoteInterface*>(registry_->FindByType(modules::ModuleType::serialRemote)),
                kFixedPanelLine);
        }
    }
    if (links::SerialRouterEnabled()) announceSerialRouter();
}

void CReceiverAppBase::announceSerialRouter() {
    auto* module = dynamic_cast<modules::CRemoteInterface*>(registry_->FindByType(modules::ModuleType::serialRemote));
    if (module == nullptr) {
        TellOperator("serial router without a serial line");
        return;
    }
    // A router that cannot listen has said so, and the running line names it.
    const std::vector<std::string> down = net::host::FacesNotListening();
    if (std::find(down.begin(), down.end(), links::kSerialRouterFace.name) != down.end()) return;
    const net::host::HostEndpoint endpoint = net::host::HostEndpointOf(0, links::kSerialRouterPort);
    TellOperator("serial router on port " + std::to_string(endpoint.port) + " for the line on " +
                 links::LineTerminalName(module->GetUnit()));
}

// A port that does not open, and one whose session the receiver object
// refuses, is deleted: the line is free again.
void CReceiverAppBase::openSerialSession(modules::CRemoteInterface* module, const links::SerialSettings& settings) {
    if (module == nullptr) return;
    auto* port = new links::CSerialPort;
    if (port->Open(module->GetDeviceName(), module->GetUnit(), settings) != 0) {
        delete port;
        return;
    }
    const std::int32_t slot = device_->AcceptConnection(kSerialSession, remote::SerialConnection(port));
    if (slot < 0) {
        delete port;
        return;
    }
    serialLines_.push_back({port, receiver::GetListenerTable().slots[static_cast<std::size_t>(slot)], slot});
    TellOperator("serial remote control on " + port->TerminalName());
}

// A session that ended by itself has left its slot, which another may
// hold by now.
void CReceiverAppBase::closeSerialLines() {
    for (const SerialLine& line : serialLines_) {
        if (receiver::GetListenerTable().slots[static_cast<std::size_t>(line.slot)] == line.session) {
            device_->RemoveSession(line.slot);
        }
        delete line.port;
    }
    serialLines_.clear();
}

// Through the application's own operations, which the derived application
// may replace.
void CReceiverAppBase::sendStoredSettings() {
    SetFrequency(device_->GetFrequency(), nullptr);
    SetBandwidthIndex(static_cast<std::int16_t>(device_->GetBandwidthIndex()), nullptr);
    SetDemodulation(static_cast<std::int16_t>(device_->GetDemodulation()), nullptr);
    SetTestPointIndex(static_cast<std::int16_t>(device_->GetAntennaTableIndex()), nullptr);
    SetGainControlMode(static_cast<std::int16_t>(device_->GetGainControlMode()), nullptr);
    SetMgcLevel(static_cast<std::int16_t>(device_->GetMgcLevel()), nullptr);
    SetSquelchState(static_cast<std::int16_t>(device_->GetSquelchState()), nullptr);
    SetSquelchThreshold(static_cast<std::int16_t>(device_->GetSquelchThreshold()), nullptr);
    SetAttenuator(static_cast<std::int16_t>(device_->GetAttenuator()), nullptr);
    SetToneState(static_cast<std::int16_t>(device_->GetToneState()), nullptr);
    SetToneThreshold(static_cast<std::int16_t>(device_->GetToneThreshold()), nullptr);
    SetDetector(static_cast<std::int16_t>(device_->GetDetector()), nullptr);
    SetAntennaNumber(static_cast<std::int16_t>(device_->GetAntennaNumber()), nullptr);
    SetAuxByte(static_cast<std::int16_t>(device_->GetAuxByte()), nullptr);
    SetAfc(static_cast<std::int16_t>(device_->GetAfc()), nullptr);
    SetReferenceSource(static_cast<std::int16_t>(device_->GetReferenceSource()), nullptr);
    SetToneControl(static_cast<std::int16_t>(device_->GetToneControl()), nullptr);
}

void CReceiverAppBase::publishModuleStatuses() {
    bool withoutIdentification = false;
    for (std::int16_t type = 0; type < kModuleTypes; ++type) {
        if (type == modules::ModuleType::serialRemote) continue;
        const modules::CModule* module = registry_->FindByType(static_cast<std::uint32_t>(type));
        const auto status = static_cast<std::int16_t>(module != nullptr ? module->fittedState : kNotFitted);
        if (status == kWithoutIdentification) withoutIdentification = true;
        device_->SetModuleStatus(status, type, this);
    }
    auto* panel = dynamic_cast<modules::CFrontPanelModule*>(registry_->FindByType(modules::ModuleType::frontPanel));
    if (panel == nullptr) return;
    panel->SetLed2(0);
    if (withoutIdentification) {
        panel->SetLed8(1);
    } else {
        panel->SetLed4(1);
    }
}

void CReceiverAppBase::publishVersions() {
    char text[kSoftwareVersionBytes + 1] = {};
    formatSignalProcessorVersion(hardware_->dspIfSection(), text);
    device_->SetSoftwareVersions(text, Software::ifSignalProcessor, this);
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    if (auto* converter =
            dynamic_cast<modules::CDcConverter*>(registry_->FindByType(modules::ModuleType::dcConverter))) {
        converter->GetVersion(&major, &minor);
    }
    receiver::FormatDateTime(text, false, static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor), 0, 0, 0);
    device_->SetSoftwareVersions(text, Software::dcConverter, this);
    formatSignalProcessorVersion(
        dynamic_cast<modules::CDspHost*>(registry_->FindByType(modules::ModuleType::ifPanoramaDdc)), text);
    device_->SetSoftwareVersions(text, Software::panoramaSignalProcessor, this);
}

void CReceiverAppBase::publishSerialNumber() {
    std::uint32_t number = 0;
    if (auto* processor =
            dynamic_cast<modules::CProcessorModule*>(registry_->FindByType(modules::ModuleType::processor))) {
        number = processor->GetSerialNumber();
    }
    char text[20] = "---.---/---";
    if (number != 0) {
        std::snprintf(text, sizeof text, "%03u.%03u/%03u", number / 1'000'000, number % 1'000'000 / 1000,
                      number % 1000);
    }
    device_->SetSerialNumber(text, this);
}

void CReceiverAppBase::publishTestPoints() {
    std::int16_t count = 0;
    TestGroupGridBuilder grid;
    const modules::CModule* group = nullptr;
    while (const modules::CTestPoint* point = registry_->TestPointByIndex(static_cast<std::uint32_t>(count))) {
        char name[sizeof point->name + 1] = {};
        std::copy(std::begin(point->name), std::end(point->name), name);
        device_->StoreAntennaTableNames(name, static_cast<std::int16_t>(count + 1));
        grid.Add(name, point->owner != group);
        group = point->owner;
        ++count;
    }
    device_->StoreAntennaTableCount(count);
    for (std::size_t cell = 0; cell < kTestGroupCells; ++cell) {
        device_->StoreTestGroupLabels(grid.Grid()[cell].c_str(), static_cast<std::int16_t>(cell));
    }
}

void CReceiverAppBase::startAppTimer() {
    receiver::StartObjectTimer(*receiver::PublishedTimerDriver(), &appTimer_, kAppTickUs,
                               receiver::TimerMode::keepRecord, *this, receiver::SIG_APP_TIMER);
    temperatureInterval_.Restamp();
}

modules::CRemoteInterface* CReceiverAppBase::remoteModule() const {
    return static_cast<modules::CRemoteInterface*>(hardware_->remoteModule());
}

}  // namespace application
