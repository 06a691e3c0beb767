#pragma once
// The receiver hardware controller: the application's one entry to the
// signal-path hardware. It finds the fitted modules by type, starts every
// module in a fixed order, tunes the preselector and FRONTEND 1 together
// under the programmable logic's strobe, keeps the level correction of the
// signal path (re-applying the IF signal processor's level-dependent
// settings when it changes), measures corrected levels, plans the segments
// of a panoramic sweep, switches the measurement trigger and evaluates the
// self-test's results.
//
// FRONTEND 1, FRONTEND2, IF SECTION, DSP IF SECTION, PROCESSOR and FRONT
// PANEL always exist after the probe; the optional modules (PRESELECTOR,
// DC CONVERTER, IF PANORAMA, IF PANORAMA DDC, EXPANSION RAM) are tested
// before use. The panorama operations do nothing (or answer "no level")
// without the panorama modules.

#include <array>
#include <cstdint>

#include "receiver/runtime/generic.h"
#include "receiver/runtime/timer_service.h"
#include "receiver/status_record.h"

namespace modules {

class CModule;
class CModuleRegistry;
class CFrontend1;
class CFrontend2;
class CProcessorModule;
class CDspIfSection;
class CPreselector;
class CIfPanoramaDdc;
class CIfSection;
class CIfPanorama;
class CTestResults;

// The application's notification after each module start.
class ModuleStartObserver {
public:
    virtual ~ModuleStartObserver() = default;
    virtual void OnModuleStarted(CModule* module, std::int32_t type) = 0;
};


// The level that stands for "no level" (0.1 dB).
inline constexpr std::int32_t kNoLevel = 2000;
inline constexpr std::int32_t kMaxSweepSegments = 249;
inline constexpr std::uint64_t kInitialFrequencyHz = 98'500'000;

class CRxHardware {
public:
    // One planned segment of a panoramic sweep.
    struct SweepSegment {
        std::uint64_t start;
        std::uint64_t centre;
        std::uint64_t word;  // FRONTEND 1's synthesizer word
        std::int32_t ramp;
        std::uint32_t points;
        std::int32_t count;
        std::uint16_t n;
        std::uint16_t r;
    };

    CRxHardware();
    virtual ~CRxHardware() = default;
    CRxHardware(const CRxHardware&) = delete;
    CRxHardware& operator=(const CRxHardware&) = delete;

    virtual void RestartIfDsp();
    virtual void SetMeasureTime(std::uint32_t microseconds, std::int32_t useDefault);
    virtual std::uint64_t NextSwitchFrequency(std::uint64_t frequency);
    virtual std::uint64_t GetSweepRateFactor();
    // Takes the fitted modules from the published registry by type.
    void FindModules();
    // Finds the modules, then starts each in the fixed order.
    virtual void Start(ModuleStartObserver* application);
    virtual void Tune(std::uint64_t frequency, std::int32_t restartMode);
    virtual void PrepareTuneList(std::int32_t count, const std::uint32_t* frequencies);
    virtual void TuneListEntry(std::int32_t entry, std::uint64_t frequency);
    virtual void SetTemperature(std::int32_t degrees);
    virtual std::int32_t GetLevel();
    virtual std::int32_t GetPanoramaLevel();
    virtual void AbortMeasurement();
    virtual std::int32_t UpdateLevelCorrection();
    virtual std::int32_t GetPanoramaLevelCorrection();
    virtual void SetAttenuator(std::int32_t on);
    virtual std::int8_t StartPreselectorTest(std::int32_t switchB);
    virtual void EndPreselectorTest();
    virtual std::int8_t IsOverloaded();
    virtual std::int8_t CheckTestResults(CTestResults* results);
    virtual std::int8_t CheckPreselectorTestResults(CTestResults* results);
    virtual std::int32_t GetNoiseFigure();

    // Sweep planning: answers the step (half the filter bandwidth, Hz).
    // The centred plan gives the stop frequency a point of its own.
    // Both start the segment index at 0.
    virtual std::uint32_t PlanSweepCentred(std::uint64_t start, std::uint64_t stop, std::uint32_t parameter,
                                           std::uint16_t* count, std::uint32_t* points);
    virtual std::uint32_t PlanSweep(std::uint64_t start, std::uint64_t stop, std::uint32_t parameter,
                                    std::uint16_t* count, std::uint32_t* points);
    // The digital scan's sweep: FRONTEND 1's two sweep switches, the
    // PROCESSOR's sweep timer (set up, that is stopped and cleared; reset,
    // that is stopped with its interrupt off), the segment at the index
    // programmed into FRONTEND 1 and the IF signal processor, and the stop
    // of a running sweep.
    virtual void SwitchSweep(std::int32_t on);
    virtual void SetUpSweepTimer();
    virtual void ResetSweepTimer();
    virtual void ProgramSweepSegment();
    virtual void StopSweep();
    // The measurement of the segment at the index: the IF signal
    // processor's blocks go to `receiver`, the sweep timer runs one and a
    // half point intervals beyond the segment, and the index moves on.
    virtual void MeasureSweepSegment(receiver::CGeneric* receiver);
    std::uint32_t sweepIndex() const { return sweepIndex_; }
    void SetSweepIndex(std::uint32_t index) { sweepIndex_ = index; }
    // The digital scan's reference level set-up: manual gain at the
    // reference less 6 dB over the signal path's correction.
    virtual void SetSweepGain(std::int32_t correction, std::int32_t reference);
    std::int32_t sweepReference() const { return sweepReference_; }
    virtual std::int32_t AttenuatorState() { return attenuator_; }
    // {37, 41} when the IF PANORAMA's gain check fails, else {0, 0}; {0, 0}
    // without an IF PANORAMA.
    receiver::StatusRecord CheckIfGain();

    virtual void SetTriggerSink(receiver::CGeneric* sink);
    virtual void EnableInterruptTrigger(std::int32_t on);
    virtual void EnableTimerTrigger(std::uint32_t periodUs);
    virtual void EnableDspTrigger(std::int32_t on);
    // A level measurement of the IF signal processor whose result goes to
    // `receiver` as SIG_LEVEL_RESULT.
    virtual void RequestLevel(receiver::CGeneric* receiver);
    // FRONTEND 1's temperature, thousandths of a degree Celsius.
    virtual std::int32_t ReadFrontendTemperature();
    std::int32_t StartRemoteModule(ModuleStartObserver* application);
    void AttachTraceSource(receiver::CGeneric* consumer, std::int32_t tracesPerSecond);
    void ConfigurePanorama(std::uint32_t traceMode);
    void SetAudioFormat(std::uint32_t rate, std::uint32_t channels);

    // The level-dependent settings the application last gave the IF
    // signal processor; the controller re-applies them with each new
    // level correction.
    void SetGainControlSetting(std::int32_t mode, std::int32_t level);
    void SetSquelchSetting(std::int32_t state, std::int32_t threshold);
    void SetLevelToneSetting(std::int32_t state, std::int32_t pitch, std::int32_t threshold);
    void SetDetectorSetting(std::int32_t detector) { detector_ = detector; }
    std::int32_t detector() const { return detector_; }
    // Recomputes the level correction and, when it changed, sends the
    // switched-on level-dependent settings again with it.
    void TakeNewCorrection();

    // The level (0.1 dB) at which the automatic attenuator last switched
    // in; it stays until the next switch-in.
    void RecordAttenuatorSwitchLevel(std::int32_t level) { attenuatorSwitchLevel_ = level; }
    std::int32_t attenuatorSwitchLevel() const { return attenuatorSwitchLevel_; }

    std::uint64_t frequency() const { return frequency_; }
    std::int32_t levelCorrection() const { return levelCorrection_; }
    std::uint32_t segmentCount() const { return segmentCount_; }
    const SweepSegment& segment(std::uint32_t i) const { return sweep_[i]; }
    receiver::TimerHandle triggerTimer() const { return triggerTimer_; }
    CModule* remoteModule() const { return remote_; }
    CDspIfSection* dspIfSection() const { return dspIfSection_; }
    CIfSection* ifSection() const { return ifSection_; }
    CFrontend1* frontend1() const { return frontend1_; }
    CPreselector* preselector() const { return preselector_; }

private:
    void Announce(ModuleStartObserver* application, CModule* module, std::int32_t type);
    void StartAndAnnounce(ModuleStartObserver* application, CModule* module, std::int32_t type);
    void AddMemory();
    void RaiseStrobe();
    void DropStrobe();
    void ApplyLevelSettings(std::int32_t correction);
    std::int32_t SignalPathCorrection(std::int32_t path, CModule* ifModule);
    std::uint32_t Plan(std::uint64_t start, std::uint64_t stop, std::uint32_t parameter, bool centred,
                       std::uint16_t* count, std::uint32_t* points);
    std::int32_t ReadIfLevel();
    std::int8_t FailsSensitivity(CTestResults* results);

    CModule* remote_ = nullptr;
    CFrontend1* frontend1_ = nullptr;
    CFrontend2* frontend2_ = nullptr;
    CProcessorModule* processor_ = nullptr;
    CDspIfSection* dspIfSection_ = nullptr;
    CPreselector* preselector_ = nullptr;
    CModule* dcConverter_ = nullptr;
    CIfPanoramaDdc* panoramaDdc_ = nullptr;
    CIfSection* ifSection_ = nullptr;
    CIfPanorama* ifPanorama_ = nullptr;
    CModule* frontPanel_ = nullptr;
    std::uint64_t frequency_ = kInitialFrequencyHz;
    std::int32_t levelCorrection_ = 0;
    std::int32_t gainControlMode_ = 0;
    std::int32_t gainControlLevel_ = 0;
    std::int32_t attenuator_ = 0;
    std::int32_t attenuatorSwitchLevel_ = 0;
    std::int32_t squelchThreshold_ = 0;
    std::int32_t squelchState_ = 0;
    std::int32_t levelToneState_ = 0;
    std::int32_t levelTonePitch_ = 500;
    std::int32_t levelToneThreshold_ = 0;
    std::int32_t detector_ = 0;
    std::array<SweepSegment, kMaxSweepSegments> sweep_{};
    std::uint32_t segmentCount_ = 0;
    std::uint32_t sweepParameter_ = 0;
    std::uint32_t sweepIndex_ = 0;
    std::int32_t sweepReference_ = 0;
    receiver::TimerHandle triggerTimer_ = receiver::kNoTimer;
};

// Toggles the DSP IF SECTION's trigger: the timer's and the hardware
// trigger interrupt's callback.
void TriggerIfDsp();

// The file store lies above the modules: its mounts reach the start-up
// through these, set by the layer that has the store. `keep` is the
// registry's non-volatile-memory-valid flag (a warm start).
struct FileStoreMounts {
    void (*mount)(std::uint8_t keep);       // with the EXPANSION RAM's large region
    void (*mountSmall)(std::uint8_t keep);  // with the processor board's small one
};
void SetFileStoreMounts(const FileStoreMounts& mounts);

}  // namespace modules
