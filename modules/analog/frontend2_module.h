#pragma once
// FRONTEND2, the second conversion stage. It does not tune: the driver sets
// a few control lines and supplies the gains of the module's IF paths,
// corrected for temperature (path 0 feeds the IF SECTION, path 1 the IF
// PANORAMA). Gains, coefficients and reference temperatures come from the
// module's calibration records; the defaults are paths at 10.7 MHz with no
// gain and no drift.
//
// Devices on the byte bus: control register 0xC2 (two bytes), monitor ADC
// 0xC3.

#include <array>
#include <cstdint>

#include "modules/base/signal_module.h"

namespace modules {

class CFrontend2 : public CSignalModule {
public:
    static constexpr std::uint8_t kControl = 0xC2;
    static constexpr std::uint8_t kAdc = 0xC3;
    static constexpr std::int32_t kPaths = 3;

    struct PathCalibration {
        std::uint16_t first = 0;  // kept, not used
        std::int16_t gain = 0;         // receiver level unit
        std::int16_t coefficient = 0;  // gain change x 10,000 per degree
        std::int16_t reference = 25;   // degrees Celsius
        std::uint32_t frequency = 10'700'000;
    };

    std::int32_t ReadTestPoint(std::int32_t channel) override;
    void Start() override;
    receiver::StatusRecord GetStatus() override { return StatusWithText(kFailureText); }
    std::uint16_t ReadAdcChannel(std::int32_t device, std::int32_t channel) override;
    std::int32_t Tune(std::uint64_t) override { return 0; }
    std::int32_t GetLevelCorrection(std::int32_t* out) override { return GetPathGain(0, out); }
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return GetPathGain(0, out); }
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }

    // gain + trunc((T - reference) x coefficient / 10,000) of path 0 to 2;
    // a path outside them writes nothing.
    std::int32_t GetPathGain(std::int32_t path, std::int32_t* out);
    void SetTestSwitch(std::int32_t on);
    void SetSwitch0(std::int32_t on);

    const PathCalibration& path(std::int32_t n) const { return paths_[static_cast<std::size_t>(n)]; }

private:
    static constexpr std::uint8_t kFailureText = 44;

    void WriteControl();

    std::uint8_t e0_ = 1, e1_ = 1;
    std::uint8_t switch0_ = 1;
    std::array<std::uint8_t, 6> s_{};  // S1 to S6
    std::uint8_t testSwitch_ = 0;
    std::array<PathCalibration, kPaths> paths_{};
};

CModule* CreateFrontend2Module(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity);

}  // namespace modules
