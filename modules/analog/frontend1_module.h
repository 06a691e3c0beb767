#pragma once
// FRONTEND 1, the first conversion stage: its synthesizer runs at the
// receive frequency plus the first IF (S = f + 3,466.7 MHz). Tuning picks
// the divider pair N, R and the oscillator band from the synthesizer table
// expanded per MHz, computes the 48-bit synthesizer word in 64-bit integer
// arithmetic and, on a large step, re-locks the loop with the fast-lock bit
// after setting the oscillator's pre-tune voltage. The module also runs
// linear sweep ramps, precomputed frequency lists, a temperature-corrected
// pre-tune, a tuning-voltage check and its level correction over frequency.
//
// Devices on the byte bus: synthesizer and control registers 0xC0 (each
// write ends with its register number), monitor ADC 0xC1, DAC 0xC4.

#include <array>
#include <cstdint>
#include <initializer_list>

#include "modules/analog/frontend1_tables.h"
#include "modules/analog/settle_timer.h"
#include "modules/base/signal_module.h"

namespace modules {

inline constexpr std::uint64_t kFirstIfHz = 3'466'700'000;

// The synthesizer word for synthesizer frequency S (Hz) with N and R: bits
// 47 to 0 go to registers 5 and 4.
std::uint64_t SynthesizerWord(std::uint64_t s, std::uint32_t n, std::uint32_t r);

// A frequency of a list, tuned later without computation.
struct PreparedTuning {
    std::uint32_t frequency;
    std::uint32_t index;
    std::uint32_t index10;
    std::uint64_t word;
    std::uint8_t bandCode;
    std::uint8_t rCode;
};

class CFrontend1 : public CSignalModule {
public:
    static constexpr std::uint8_t kSynthesizer = 0xC0;
    static constexpr std::uint8_t kAdc = 0xC1;
    static constexpr std::uint8_t kDac = 0xC4;
    static constexpr std::int32_t kMaxPreparedTunings = 50;
    static constexpr std::int32_t kLevelEntries = 3100;
    static constexpr std::int32_t kLevelPoints = 499;
    static constexpr std::int32_t kIfEntries = 250;
    static constexpr std::int32_t kIfPoints = 49;
    static constexpr std::int32_t kTuningVoltageChannel = 3;
    static constexpr std::int32_t kTemperatureChannel = 7;

    CFrontend1();

    std::int32_t ReadTestPoint(std::int32_t channel) override;
    void GetTestLimits(std::int32_t channel, std::int32_t* minimum, std::int32_t* maximum) override;
    void Start() override;
    receiver::StatusRecord GetStatus() override { return StatusWithText(kFailureText); }
    std::uint16_t ReadAdcChannel(std::int32_t device, std::int32_t channel) override;
    std::int32_t Tune(std::uint64_t frequency) override;
    std::int32_t GetNoiseFigure() override;
    std::int32_t GetLevelCorrection(std::int32_t* out) override;
    std::int32_t GetGainCorrection(std::int32_t* out, std::uint64_t frequency) override;
    std::int32_t CheckTestResults(CTestResults*) override { return 0; }

    void PrepareTuneList(std::int32_t count, const std::uint32_t* frequencies);
    std::int32_t TuneListEntry(std::int32_t index);
    void WaitListSettled();
    std::int32_t CheckTuningVoltage(std::int16_t* expected, std::int16_t* measured, std::int16_t* difference);
    virtual std::int32_t ReadTemperature();
    std::uint64_t NextSwitchFrequency(std::uint64_t frequency);
    void SetSweepMode(std::int32_t on);
    void SelectSweepTable(std::int32_t on);
    void ComputeSweepSegment(std::uint64_t start, std::uint64_t end, std::uint64_t h, std::uint64_t s,
                             std::uint32_t k, std::uint64_t* word, std::int32_t* ramp, std::int32_t* count,
                             std::uint16_t* n, std::uint16_t* r);
    void StartSweep(std::uint64_t start, std::uint64_t word, std::uint32_t ramp, std::uint16_t n, std::uint16_t r);

    // What the last tuning left, for the test sequencer and for tests.
    std::uint32_t tunedFrequency() const { return tunedFrequency_; }
    std::uint16_t band() const { return band_; }
    std::uint16_t rCode() const { return rCode_; }
    std::uint8_t pretune() const { return pretune_; }
    std::int16_t rTerm() const { return rTerm_; }
    std::uint64_t synthesizerWord() const { return word_; }
    std::int32_t currentTemperature() const { return temperatureMilli_; }
    std::int8_t temperatureTerm(std::int32_t band) const { return temperatureTerm_[static_cast<std::size_t>(band)]; }
    const ExpandedSynthesizerTable& normalTable() const { return normal_; }
    std::int32_t pretuneCount() const { return pretuneCount_; }
    std::uint8_t pretuneEntry(std::int32_t i) const { return pretuneTable_[static_cast<std::size_t>(i)]; }
    std::int32_t levelCount() const { return levelCount_; }
    std::int32_t ifCorrection() const { return ifCorrection_; }
    std::int32_t preparedCount() const { return preparedCount_; }
    std::uint32_t tableBase() const { return tableBase_; }

private:
    static constexpr std::uint8_t kFailureText = 43;

    struct Lookup {
        std::uint32_t mhz;
        std::uint32_t index;
        SynthesizerEntry entry;
    };

    struct PointTable {
        std::uint32_t start;
        std::uint32_t step;
        std::uint16_t count;
    };

    void LoadCalibration();
    void BuildTables();
    void InitSynthesizer();

    Lookup LookUp(std::uint64_t synthesizerHz) const;
    const SynthesizerEntry& EntryAt(std::uint32_t index) const;
    std::uint8_t PretuneAt(std::uint32_t index10, std::uint16_t band) const;
    void MergeCodes(std::uint16_t band, std::uint16_t rCode, std::uint8_t bandCode, std::uint8_t rBits);
    std::int32_t FinishTuning(const Lookup& at, std::uint32_t index10, bool list);
    bool IsLargeStep(std::uint32_t mhz, const SynthesizerEntry& entry) const;
    void FollowBand(std::uint16_t band);
    std::int32_t LevelAt(std::uint64_t frequency) const;
    double SweepRatio(std::uint64_t x, std::uint64_t h) const;
    double SweepRatio(double x, std::uint64_t h) const;
    const SynthesizerEntry& SweepEntry(double x) const;

    void WriteRegister(std::initializer_list<std::uint8_t> bytes, bool setClock = true);
    void WriteRegister3Short();
    void WriteRegister3();
    void WriteRegister0(bool setClock);
    void WriteWord();
    void WriteDac(std::uint8_t channel, std::uint8_t value);

    std::uint8_t Register3Byte1() const;
    std::uint8_t Register3Byte2() const;

    // Synthesizer state.
    std::uint16_t lastMhz_ = 0xFFFF;
    std::uint16_t lastN_ = 0xFFFF;
    std::uint16_t lastBand_ = 0xFFFF;
    std::uint16_t lastR_ = 0xFFFF;
    std::uint64_t word_ = 0;
    std::uint16_t band_ = 0;
    std::uint16_t rCode_ = 0;
    std::uint8_t bandCodeBits_ = 0x60;
    std::uint8_t rCodeBits_ = 0x00;
    std::uint8_t fastLock_ = 0;
    std::uint8_t p0_ = 1, p2_ = 0, p3_ = 1, p4_ = 1;
    std::uint8_t q0_ = 1, q1_ = 1, q2_ = 0, q3_ = 1, q7_ = 0;
    std::uint8_t u0_ = 1, u1_ = 1, u2_ = 0, u5_ = 1, u6_ = 0, fieldV_ = 0, u8_ = 1, u9_ = 0, u10_ = 0;
    std::uint8_t fieldW_ = 0, flagX_ = 0;
    std::uint8_t fieldA_ = 0, fieldB_ = 0x0F, fieldC_ = 0x17, sweepBit_ = 0;
    std::uint16_t sweepMode_ = 0;
    std::uint32_t tableBase_ = 3400;
    const ExpandedSynthesizerTable* selected_ = nullptr;
    std::uint32_t switchCursor_ = 0;
    ExpandedSynthesizerTable normal_;
    ExpandedSynthesizerTable coarse_;

    // Timing.
    std::uint32_t settleTime_ = 1000;
    std::uint32_t lockTime_ = 2000;
    std::uint32_t adcSettling_ = 100;
    SettleTimer settle_;
    SettleTimer listSettle_;
    SettleTimer listLock_;

    // Pre-tuning.
    PretuneBands pretuneBands_{};
    std::array<std::int32_t, 3> temperatureCoefficient_{375, 563, 750};
    std::array<std::int32_t, 3> referenceMilli_{25'789, 25'789, 25'789};
    std::int32_t temperatureMilli_ = 25'999;
    std::array<std::int8_t, 3> temperatureTerm_{};
    std::array<std::uint8_t, kPretuneEntries> pretuneTable_{};
    std::int32_t pretuneCount_ = 0;
    std::uint8_t pretune_ = 0;
    std::int16_t rTerm_ = 0;
    std::array<std::uint16_t, 8> dacValues_{};

    // Corrections.
    PointTable levelPoints_{0, 10'000'000, 301};
    std::array<std::int8_t, kLevelPoints> levelPointValues_{};
    std::array<std::int8_t, kLevelEntries> levelTable_{};
    std::int32_t levelCount_ = 0;
    PointTable ifPoints_{3'457'000'000, 2'000'000, 26};
    std::array<std::int8_t, kIfPoints> ifPointValues_{};
    std::array<std::int8_t, kIfEntries> ifTable_{};
    std::int32_t ifCount_ = 0;
    std::int32_t ifCorrection_ = 0;
    std::uint32_t tunedFrequency_ = 1234;

    // List mode.
    std::array<PreparedTuning, kMaxPreparedTunings> prepared_{};
    std::int32_t preparedCount_ = 0;
};

CModule* CreateFrontend1Module(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity);

}  // namespace modules
