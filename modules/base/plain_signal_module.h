#pragma once
// A signal-path module whose own driver is not part of the firmware yet
// (FRONTEND 1, FRONTEND2, PRESELECTOR, IF SECTION, IF PANORAMA and the
// modules with signal processors). It is found, registered and started
// like the others (bus ports, identification memory, test points,
// calibration) and reports its failures with its driver's text, but it
// tunes nothing and adds no correction.

#include "modules/base/signal_module.h"

namespace modules {

class CPlainSignalModule final : public CSignalModule {
public:
    explicit CPlainSignalModule(std::uint8_t failureText) : failureText_(failureText) {}

    receiver::StatusRecord GetStatus() override { return StatusWithText(failureText_); }
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection() override { return 0; }
    std::int32_t GetGainCorrection() override { return 0; }
    std::int32_t CheckTestResults(const CTestResults*) override { return 0; }

private:
    std::uint8_t failureText_;
};

CModule* CreateFrontend1Module(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateFrontend2Module(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateIfSectionModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateDspIfSectionBModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateDspIfSectionCModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateIfPanoramaDdcModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateIfPanoramaModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreatePreselectorModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);

}  // namespace modules
