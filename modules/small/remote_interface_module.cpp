/*
 * Brings up the serial and Ethernet interfaces on driver functions supplied from outside.
 * SetRemoteDriverServices has to come before a module's Start, or that Start only numbers the unit
 * and, for Ethernet, determines the address. The first Start of each kind that finds its services
 * installs the driver and sets a shared flag; later ones skip the installation. Each LAN Start
 * with services then opens its unit, configures the station address and closes the unit again.
 */
#include "modules/small/remote_interface_module.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ose/ose.h"

namespace modules {

const std::uint8_t kDefaultStationAddress[6] = {0x02, 0x52, 0x58, 0x02, 0x03, 0x04};

namespace {

constexpr std::uint8_t kRemoteInterfaceDefective = 39;
constexpr ose::OSERRCODE kSerialInstallFailed = 0x230064;
constexpr ose::OSERRCODE kEthernetInstallFailed = 0x2500C8;
constexpr ose::OSERRCODE kEthernetOpenFailed = 0x250084;
constexpr ose::OSERRCODE kEthernetConfigureFailed = 0x25007F;
constexpr ose::OSERRCODE kEthernetCloseFailed = 0x25007A;
constexpr std::uint32_t kDriverVersion = 0x4000;
constexpr std::intptr_t kStationAddressOption = 0x4000;

const RemoteDriverServices* services = nullptr;
std::uint32_t unitCounter = 1;
std::uint8_t serialDriverInstalled = 0;
std::uint8_t ethernetDriverInstalled = 0;

std::optional<CRemoteLan> remoteLan;
// Serial modules are made anew by every call of their factory and live
// until power-off.
std::vector<std::unique_ptr<CRemoteSerial>> serialModules;

}  // namespace

// Only the pointer is kept, so the services object must outlive every Start that uses it.
void SetRemoteDriverServices(const RemoteDriverServices* given) { services = given; }

// Resets the bookkeeping alone: existing modules keep their unit numbers, and no driver is
// removed.
void ResetRemoteInterfaces() {
    unitCounter = 1;
    serialDriverInstalled = 0;
    ethernetDriverInstalled = 0;
}

receiver::StatusRecord CRemoteInterface::GetStatus() { return StatusWithText(kRemoteInterfaceDefective); }

// The first unit is 1. The number is taken at Start, not at construction, so units follow the
// order of the Start calls, across both kinds.
void CRemoteInterface::AssignUnit() { unit = unitCounter++; }

CRemoteSerial::CRemoteSerial() {
    std::strcpy(deviceName, "SCCUART");
    kind = RemoteKind::serial;
}

// Without the remote layer's driver services (a firmware built without
// them) a module installs no driver.
void CRemoteSerial::Start() {
    // Comes before the early return, so a module uses up a number even when it installs no driver.
    AssignUnit();
    if (serialDriverInstalled != 0 || services == nullptr || services->sccUartReset == nullptr) return;
    services->sccUartReset();
    if (ose::biosInstall(GetDeviceName(), services->sccUartEntry, 0) != 0) ose::error(kSerialInstallFailed);
    serialDriverInstalled = 1;
}

CRemoteLan::CRemoteLan() {
    std::strcpy(deviceName, "SCCETH");
    kind = RemoteKind::ethernet;
}

// Record 18030 holds the station address last byte first in its bytes 8
// to 13.
void CRemoteLan::Start() {
    AssignUnit();
    // The default goes in first, so a missing reader, a failed Open or a missing or short record
    // still leaves a complete address.
    std::copy(std::begin(kDefaultStationAddress), std::end(kDefaultStationAddress), stationAddress);
    addressReference = stationAddress;
    if (reader != nullptr) {
        if (reader->Open(busAddress) == 0) {
            const std::uint8_t* record = nullptr;
            // Byte 13 is the highest one read, hence at least 14 bytes.
            if (reader->FindRecord(kStationAddressRecord, 0, &record) >= 0 && RecordLength(record) >= 14) {
                // Index 0 takes record byte 13 and index 5 takes byte 8: bytes 8 to 13 of 04 03 02
                // 58 52 02 become 02 52 58 02 03 04.
                for (int i = 0; i < 6; ++i) stationAddress[i] = record[13 - i];
            }
        } else {
            reader = nullptr;
            fittedState = FittedState::withoutIdentification;
        }
    }
    if (services == nullptr || services->sccEthernetDriverTable == nullptr) return;
    // Only the installation is done once; the address below is stored for each LAN module under
    // its own unit.
    if (ethernetDriverInstalled == 0) {
        services->sccEthernetInit();
        if (ose::biosInstall(GetDeviceName(), services->sccEthernetEntry, 0) != 0) ose::error(kEthernetInstallFailed);
        ethernetDriverInstalled = 1;
    }
    const EthernetDriverTable* table = services->sccEthernetDriverTable();
    const auto driverUnit = static_cast<std::int32_t>(unit);
    // The unit is opened only to store the address: nothing is received, so
    // no callback is called and the interrupt process described is not made.
    const ose::bios::DriverCallbacks callbacks{};
    ose::bios::InterruptProcessDescriptor unused{};
    if (table->open(driverUnit, kDriverVersion, 0, &callbacks, &unused) != 0) ose::error(kEthernetOpenFailed);
    // One option and value pair, then the -1 that ends the list. The value is the address of
    // stationAddress, passed as an integer.
    const std::intptr_t options[] = {kStationAddressOption, reinterpret_cast<std::intptr_t>(addressReference), -1};
    if (table->configure(driverUnit, options) != 0) ose::error(kEthernetConfigureFailed);
    if (table->close(driverUnit) != 0) ose::error(kEthernetCloseFailed);
}

CModule* CreateRemoteSerialModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                  ModuleIdentity* identity) {
    // The vector holds pointers, so when it grows the modules themselves stay in place and
    // addresses returned earlier remain valid.
    serialModules.push_back(std::make_unique<CRemoteSerial>());
    CRemoteSerial* module = serialModules.back().get();
    module->TakeFromFactory(registry, reader, address, *identity,
                            identity->variant() == 1 ? "REM RS232.2" : "REMOTE RS232");
    return module;
}

CModule* CreateRemoteLanModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity) {
    // There is room for one LAN module: another call destroys the earlier one and builds the new
    // one in the same storage.
    CRemoteLan& module = remoteLan.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "REMOTE LAN");
    return &module;
}

}  // namespace modules
