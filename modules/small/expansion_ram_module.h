#pragma once
// The EXPANSION RAM (type 0x0B, bus 0 address 0xC0): 3 MB of RAM from
// 0x100000, given to the operating system once (two thirds to a signal
// pool, one third to the heap), and the clock chip on the bit-serial port,
// which the module takes at its start and keeps.

#include "modules/base/module.h"
#include "modules/buses/bus_port.h"
#include "platform/ose/ose.h"

namespace modules {

class CExpansionRam final : public CModule {
public:
    static constexpr std::uint32_t kAreaStart = 0x100000;
    static constexpr std::uint32_t kAreaBytes = 0x300000;

    void GetTestLimits(std::int32_t, std::int32_t*, std::int32_t*) override {}
    void Start() override;
    receiver::StatusRecord GetStatus() override { return {}; }
    virtual std::uint32_t AddMemoryToPool(ose::PROCESS pool);

    CBusPort* clockPort = nullptr;
    std::uint8_t memoryFlag = 0;
};

CModule* CreateExpansionRamModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                  ModuleIdentity* identity);

}  // namespace modules
