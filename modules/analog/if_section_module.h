#pragma once
// The analog IF SECTION: the IF filters and amplifiers in front of the IF
// signal processor. The driver holds the module's calibration (a 43-point
// level table for the signal processor and, for the wide and the narrow IF
// prefilter, a bandwidth range with gain, offset and a gain curve over -40
// to +119 °C), hands the level table to its signal-processor partner at
// start, answers the level correction for the partner's bandwidth and the
// module temperature, switches the reference input, estimates the IF level
// for the overload indication and supplies the built-in test's bandwidths
// and result check.
//
// Devices on the byte bus (window 0xC0): monitor ADC 0xC8, initialisation
// 0xC9, reference switch 0xCA.

#include <array>
#include <cstdint>

#include "data/modules/analog_calibration_defaults.h"
#include "modules/analog/if_module.h"
#include "modules/dsp/if_section.h"

namespace modules {

class RecordView;

class CIfSection : public CIfModule {
public:
    static constexpr std::uint32_t kWindow = 0xC0;
    static constexpr std::uint8_t kReferenceSwitch = 0xCA;
    static constexpr std::int32_t kCurvePoints = 160;  // -40 to +119 °C
    static constexpr std::int32_t kLowestCurveTemperature = -40;

    struct BandwidthRange {
        std::uint32_t lower = 0;  // Hz
        std::uint32_t upper = 0;
        std::int16_t gain = 0;    // dB
        std::int16_t offset = 0;  // 0.1 dB
        std::array<std::int8_t, kCurvePoints> curve{};
    };

    void Start() override;
    receiver::StatusRecord GetStatus() override;
    std::int32_t Tune(std::uint64_t) override { return 0; }
    // Answers -1 (nothing written) when the partner's bandwidth lies in
    // neither range, or when there is no partner.
    std::int32_t GetLevelCorrection(std::int32_t* out) override;
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t) override { return GetLevelCorrection(out); }
    std::int32_t CheckTestResults(CTestResults* results) override;

    std::int32_t SetExternalReference(std::int32_t on);
    std::int32_t GetOverloadThreshold() const;
    std::int32_t ReadIfLevel();
    std::int32_t IsOverloaded();
    std::uint32_t FirstTestBandwidth();
    std::uint32_t NextTestBandwidth();

    void SetPartner(CDspIfSection* partner) { partner_ = partner; }
    CDspIfSection* partner() const { return partner_; }
    const BandwidthRange& range(std::int32_t n) const { return ranges_[static_cast<std::size_t>(n)]; }
    bool hasOwnLevelTable() const { return levelTableFlag_ != 0; }

private:
    static constexpr std::uint8_t kFailureText = 36;

    void ReadGainRecord(const RecordView& record, BandwidthRange& range);
    const BandwidthRange* RangeOf(std::uint32_t bandwidth) const;

    CDspIfSection* partner_ = nullptr;
    std::uint8_t levelTableFlag_ = 0;
    std::array<std::uint32_t, romdata::kIfLevelTableValues> levelTable_{};
    std::array<BandwidthRange, 2> ranges_{};
    std::uint32_t testStep_ = 0;
};

CModule* CreateIfSectionModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity);

}  // namespace modules
