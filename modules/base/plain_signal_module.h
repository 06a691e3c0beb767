#pragma once
// A signal-path module whose own driver is not part of the firmware yet
// (the modules with signal processors). It is found, registered and started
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
    std::int32_t GetLevelCorrection(std::int32_t* out) override {
        *out = 0;
        return 0;
    }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return GetLevelCorrection(out); }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }

private:
    std::uint8_t failureText_;
};

CModule* CreateDspIfSectionBModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateDspIfSectionCModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);
CModule* CreateIfPanoramaDdcModule(CModuleRegistry*, CIdMemory*, std::int32_t, ModuleIdentity*);

}  // namespace modules
