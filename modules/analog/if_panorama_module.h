#pragma once
// The analog IF PANORAMA (module type 6), as far as it is built: the
// module is found, registered and started like the other signal modules
// and reports its failures as "IF Panorama defective"; of its own
// operations only the two lines that the panorama's digital down-converter
// switches are kept (the active line and the reset pulse), recorded but
// not yet written to the module's control register. Its calibration and
// level correction come with its driver.

#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

class CIfPanorama final : public CSignalModule {
public:
    receiver::StatusRecord GetStatus() override { return StatusWithText(41); }
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection() override { return 0; }
    std::int32_t GetGainCorrection() override { return 0; }
    std::int32_t CheckTestResults(const CTestResults*) override { return 0; }

    void SetActive(std::int32_t on) { active = on != 0 ? 1 : 0; }
    void PulseReset() { ++resetPulses; }

    std::uint8_t active = 1;
    std::uint8_t resetLine = 1;
    std::uint32_t resetPulses = 0;
};

CModule* CreateIfPanoramaModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                ModuleIdentity* identity);

}  // namespace modules
