#pragma once
// The remote interface modules (type 5, bus 0 address 0xE0; a serial
// interface of type 0x11 always exists): they install the communication
// processor's serial or Ethernet driver under its device name once per run
// time, give every interface the next unit number, and for Ethernet load
// the station address from record 18030 of the module's identification
// memory into the driver.
//
// The drivers belong to the communication links; they reach this layer
// through RemoteDriverServices, which that layer fills at start-up.

#include <cstdint>

#include "modules/base/module.h"
#include "platform/ose/bios_device_protocol.h"
#include "platform/ose/bios_registry.h"

namespace modules {

inline constexpr std::uint16_t kStationAddressRecord = 18030;

// The Ethernet driver's table entries this layer calls; each answers 0 on
// success.
struct EthernetDriverTable {
    std::int32_t (*open)(std::int32_t unit, std::uint32_t mode, std::uint32_t context,
                         const ose::bios::DriverCallbacks* callbacks, ose::bios::InterruptProcessDescriptor* descriptor);
    std::int32_t (*close)(std::int32_t unit);
    // options: {option, value} pairs ended by the option -1.
    std::int32_t (*configure)(std::int32_t unit, const std::intptr_t* options);
};

struct RemoteDriverServices {
    std::int32_t (*sccUartReset)();
    ose::BiosEntry sccUartEntry;
    std::int32_t (*sccEthernetInit)();
    ose::BiosEntry sccEthernetEntry;
    const EthernetDriverTable* (*sccEthernetDriverTable)();
};

void SetRemoteDriverServices(const RemoteDriverServices* services);

namespace RemoteKind {
enum : std::uint32_t { serial = 1, ethernet = 3, none = 4 };
}

class CRemoteInterface : public CModule {
public:
    void GetTestLimits(std::int32_t, std::int32_t*, std::int32_t*) override {}
    receiver::StatusRecord GetStatus() override;

    virtual const char* GetDeviceName() { return deviceName; }
    virtual std::uint32_t GetUnit() { return unit; }
    virtual std::uint32_t GetKind() { return kind; }

    char deviceName[40] = {};
    std::uint32_t unit = 1;
    std::uint32_t kind = RemoteKind::none;

protected:
    void AssignUnit();
};

class CRemoteSerial final : public CRemoteInterface {
public:
    CRemoteSerial();
    void Start() override;
};

class CRemoteLan final : public CRemoteInterface {
public:
    CRemoteLan();
    void Start() override;
    const std::uint8_t* GetMacAddress() const { return addressReference; }

    std::uint8_t stationAddress[6] = {};
    const std::uint8_t* addressReference = nullptr;
};

// The station address a LAN module uses without record 18030: a locally
// administered address (this firmware's choice of the first three bytes)
// followed by 0x02, 0x03, 0x04.
extern const std::uint8_t kDefaultStationAddress[6];

// The unit counter shared by all remote interfaces and the drivers'
// installed flags, as at power-on.
void ResetRemoteInterfaces();

CModule* CreateRemoteSerialModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                  ModuleIdentity* identity);
CModule* CreateRemoteLanModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity);

}  // namespace modules
