#pragma once
// The PRESELECTOR at the receiver input: it selects one of six filter paths
// by frequency (below 20 MHz, four tracking bands from 20 MHz to 1.5 GHz,
// above 1.5 GHz), tunes the tracking filter with an 8-bit DAC value from a
// per-MHz table, and switches in the RF attenuator. The driver also gives
// the module's level correction (seven calibrated tables over frequency,
// with a temperature term), its noise figure, the ends of the sweep
// segments the filter allows, and the test points and switches of the
// built-in test.
//
// Devices on the byte bus: monitor ADC 0xD0, filter path 0xD1, test
// switches 0xD2, tracking DAC 0xD3, the DAC's latch 0x07.

#include <array>
#include <cstdint>

#include "data/modules/analog_calibration_defaults.h"
#include "modules/analog/preselector_tables.h"
#include "modules/base/signal_module.h"

namespace modules {

class RecordView;

class CPreselector : public CSignalModule {
public:
    static constexpr std::uint8_t kAdc = 0xD0;
    static constexpr std::uint8_t kFilter = 0xD1;
    static constexpr std::uint8_t kSwitches = 0xD2;
    static constexpr std::uint8_t kDac = 0xD3;
    static constexpr std::uint8_t kLatch = 0x07;
    static constexpr std::uint16_t kNoPath = 0xFFFF;
    static constexpr std::int32_t kLevelTables = 7;
    static constexpr std::int32_t kLevelPoints = 300;
    static constexpr std::int32_t kTestLists = 3;
    static constexpr std::int32_t kTestListPoints = 50;

    struct LevelTable {
        std::int16_t coefficient = 0;  // x 10,000 per degree
        std::int16_t reference = 0;    // degrees Celsius
        std::int16_t offset = 0;
        std::uint32_t start = 0;  // Hz
        std::uint32_t step = 0;
        std::uint16_t count = 0;
        std::array<std::int8_t, kLevelPoints> points{};
    };

    struct TestList {
        std::int16_t coefficient = 0;
        std::uint32_t reference = 25;
        std::uint32_t start = 0;
        std::uint32_t step = 0;
        std::uint16_t count = 0;
        std::array<TestPoint, kTestListPoints> points{};  // frequency, expected level (0.1 dB)
    };

    CPreselector();

    std::int32_t ReadTestPoint(std::int32_t channel) override;
    void Start() override;
    receiver::StatusRecord GetStatus() override { return StatusWithText(kFailureText); }
    std::int32_t Tune(std::uint64_t frequency) override;
    std::int32_t GetNoiseFigure() override;
    std::int32_t GetLevelCorrection(std::int32_t* out) override;
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t frequency) override;
    std::int32_t CheckTestResults(CTestResults* results) override;

    std::int32_t GetNearestTestPoint(std::uint64_t frequency, std::uint64_t* testFrequency, std::int32_t* expected);
    void SetAttenuator(std::int32_t on);
    void SetTestSwitchB(std::int32_t on);
    void SetTestSwitchA(std::int32_t on);
    std::uint64_t FirstTestPoint(std::int32_t* expected);
    std::uint64_t NextTestPoint(std::int32_t* expected);
    std::int32_t CheckSwitchTestPoints();
    std::uint64_t NextSwitchFrequency(std::uint64_t frequency);
    void SetSwitchesCD(std::int32_t mode);

    std::uint16_t path() const { return path_; }
    std::uint16_t lastDacValue() const { return lastDac_; }
    std::uint8_t trackingValue(std::int32_t mhz) const { return tracking_[static_cast<std::size_t>(mhz)]; }
    std::int32_t trackingCount() const { return trackingCount_; }
    const romdata::TrackingBand& band(std::int32_t b) const { return bands_[static_cast<std::size_t>(b)]; }
    const LevelTable& levelTable(std::int32_t t) const { return levels_[static_cast<std::size_t>(t)]; }
    const TestList& testList(std::int32_t l) const { return lists_[static_cast<std::size_t>(l)]; }
    const TestPointGroups& groups() const { return groups_; }
    std::int32_t segmentCount() const { return segmentCount_; }
    const SweepSegment& segment(std::int32_t i) const { return segments_[static_cast<std::size_t>(i)]; }

private:
    static constexpr std::uint8_t kFailureText = 30;

    void LoadCalibration();
    void TakeBand(const RecordView& record);
    void TakeLevelTable(const RecordView& record);
    void TakeTestList(const RecordView& record);
    std::uint16_t PathOf(std::uint32_t frequency) const;
    std::uint8_t TrackingAt(std::uint32_t frequency) const;
    std::int32_t Correction(std::uint32_t frequency) const;
    std::int32_t TemperatureTerm(std::int32_t coefficient, std::int32_t reference) const;
    std::int32_t ListTerm(std::int32_t list) const;
    void SelectPath(std::uint16_t path);
    void WriteFilter(std::uint8_t code);
    void WriteSwitches();
    void InitDac();
    void WriteDac(std::uint8_t value);
    void SetPathMask(std::uint32_t bit);
    std::uint64_t WalkPoint(std::int32_t* expected);
    std::uint64_t EndWalk(std::int32_t* expected);
    void WriteDacBytes(std::uint8_t value);

    std::uint32_t tuned_ = 0;
    std::uint16_t path_ = kNoPath;
    std::uint16_t lastDac_ = 9999;
    std::uint16_t dacInitialised_ = 0;
    std::uint16_t attenuator_ = 0;
    std::uint8_t switchByte_ = 0;
    std::array<romdata::TrackingBand, 4> bands_{};
    std::uint32_t band3End_ = 1'500'000'000;
    std::array<std::uint8_t, kTrackingEntries> tracking_{};
    std::int32_t trackingCount_ = 0;
    std::uint16_t switchA_ = 0, switchB_ = 0, switchC_ = 0, switchD_ = 0;
    std::array<LevelTable, kLevelTables> levels_{};
    std::array<TestList, kTestLists> lists_{};
    std::int16_t walkList_ = 0;
    std::int16_t walkPoint_ = 0;
    TestPointGroups groups_{};
    std::array<SweepSegment, kMaxSegments> segments_{};
    std::int32_t segmentCount_ = 0;
    std::uint32_t segmentCursor_ = 0;
};

CModule* CreatePreselectorModule(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                                 ModuleIdentity* identity);

}  // namespace modules
