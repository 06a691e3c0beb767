/*
 * Finds the receiver's modules, starts them in a fixed order and then makes them act together for
 * tuning, levels, sweeps, triggers and self-tests. Start fills the module pointers that the other
 * methods use; the preselector and the two panorama modules may be absent and are tested for null,
 * the others must exist. Tuning ends by recomputing the level correction and passing a change on
 * to the signal processor. A sweep is planned into a table, and each segment is then programmed
 * and measured in turn.
 */
#include "modules/controller/rx_hardware.h"

#include <algorithm>

#include "modules/analog/frontend1_module.h"
#include "modules/analog/frontend2_module.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/analog/if_section_module.h"
#include "modules/analog/preselector_module.h"
#include "modules/analog/settle_timer.h"
#include "modules/base/module_registry.h"
#include "modules/base/test_results.h"
#include "modules/board/board_startup.h"
#include "modules/board/cpld.h"
#include "modules/dsp/if_section.h"
#include "modules/dsp/panorama_ddc.h"
#include "modules/small/expansion_ram_module.h"
#include "modules/small/processor_module.h"

namespace modules {
namespace {

constexpr std::uint32_t kStrobeTuning = 0x01;
constexpr std::int32_t kOverloadLevel = 1130;
constexpr std::uint32_t kPanoramaDefaultMeasureTimeUs = 200'000;
constexpr std::uint32_t kPreselectorTestSettleUs = 100'000;
constexpr std::int32_t kIfPath = 0;
constexpr std::int32_t kPanoramaPath = 1;
constexpr receiver::StatusRecord kSensitivityOutOfRange{37, 23, 0};
constexpr receiver::StatusRecord kIfPanoramaDefective{37, 41, 0};

// The types that the fixed part of the start handles itself.
bool startedApart(std::uint32_t type) {
    // The remote interface is listed although Start does not start it: that is left to
    // StartRemoteModule, and the general loop must not do it earlier.
    switch (type) {
        case ModuleType::ifSection:
        case ModuleType::frontPanel:
        case ModuleType::remoteInterface:
        case ModuleType::ifPanorama:
        case ModuleType::frontend1:
        case ModuleType::frontend2:
        case ModuleType::dcConverter:
        case ModuleType::preselector:
        case ModuleType::dspIfSection:
        case ModuleType::ifPanoramaDdc:
            return true;
        default:
            return false;
    }
}

// A module's correction; a module that answers with an error (and writes
// nothing) adds nothing.
std::int32_t correctionOf(CSignalModule* module) {
    std::int32_t correction = 0;
    // A null module counts as 0, so sums can include the optional preselector without a test.
    if (module != nullptr && module->GetLevelCorrection(&correction) != 0) correction = 0;
    return correction;
}

std::int32_t pathGain(CFrontend2* frontend2, std::int32_t path) {
    // Unlike correctionOf, this needs a module that exists. Path 0 leads to the IF section and
    // path 1 to the IF panorama.
    std::int32_t gain = 0;
    if (frontend2->GetPathGain(path, &gain) != 0) gain = 0;
    return gain;
}

// Must be filled before Start, since AddMemory reads it there; a hook left null is skipped.
FileStoreMounts fileStoreMounts{};

}  // namespace

// Clears the global registry, so the registry has to be published after this object is built and
// before Start uses it.
CRxHardware::CRxHardware() { ModuleRegistry = nullptr; }

// ---- Start ----

void CRxHardware::Announce(ModuleStartObserver* application, CModule* module, std::int32_t type) {
    if (application != nullptr) application->OnModuleStarted(module, type);
}

void CRxHardware::StartAndAnnounce(ModuleStartObserver* application, CModule* module, std::int32_t type) {
    // An absent module is neither started nor announced. The observer hears of a module only after
    // its Start has returned.
    if (module == nullptr) return;
    module->Start();
    Announce(application, module, type);
}

void SetFileStoreMounts(const FileStoreMounts& mounts) { fileStoreMounts = mounts; }

// The board's spare memory (or the EXPANSION RAM's) goes to the signal pool
// of the calling process's block, and the file store's RAM volume lies in
// the large region with the EXPANSION RAM, else in the small one.
void CRxHardware::AddMemory() {
    const ose::PROCESS pool = ose::get_bid(ose::current_process());
    // The flag is handed to whichever mount hook runs, after the memory has gone to the pool.
    const std::uint8_t keep = ModuleRegistry->nonvolatileMemoryValid;
    if (auto* expansion = static_cast<CExpansionRam*>(ModuleRegistry->FindByType(ModuleType::expansionRam))) {
        expansion->AddMemoryToPool(pool);
        if (fileStoreMounts.mount != nullptr) fileStoreMounts.mount(keep);
    } else {
        processor_->AddMemoryToPool(pool);
        if (fileStoreMounts.mountSmall != nullptr) fileStoreMounts.mountSmall(keep);
    }
}

void CRxHardware::FindModules() {
    // The casts rely on the registry holding the matching class under each type. A type that is
    // not fitted leaves its pointer null.
    CModuleRegistry& registry = *ModuleRegistry;
    dcConverter_ = registry.FindByType(ModuleType::dcConverter);
    frontend1_ = static_cast<CFrontend1*>(registry.FindByType(ModuleType::frontend1));
    frontend2_ = static_cast<CFrontend2*>(registry.FindByType(ModuleType::frontend2));
    processor_ = static_cast<CProcessorModule*>(registry.FindByType(ModuleType::processor));
    ifSection_ = static_cast<CIfSection*>(registry.FindByType(ModuleType::ifSection));
    dspIfSection_ = static_cast<CDspIfSection*>(registry.FindByType(ModuleType::dspIfSection));
    preselector_ = static_cast<CPreselector*>(registry.FindByType(ModuleType::preselector));
    ifPanorama_ = static_cast<CIfPanorama*>(registry.FindByType(ModuleType::ifPanorama));
    panoramaDdc_ = static_cast<CIfPanoramaDdc*>(registry.FindByType(ModuleType::ifPanoramaDdc));
    frontPanel_ = registry.FindByType(ModuleType::frontPanel);
}

void CRxHardware::Start(ModuleStartObserver* application) {
    FindModules();
    CModuleRegistry& registry = *ModuleRegistry;
    StartAndAnnounce(application, frontPanel_, ModuleType::frontPanel);
    AddMemory();
    StartAndAnnounce(application, dcConverter_, ModuleType::dcConverter);
    StartAndAnnounce(application, frontend2_, ModuleType::frontend2);
    StartAndAnnounce(application, frontend1_, ModuleType::frontend1);
    StartAndAnnounce(application, preselector_, ModuleType::preselector);
    // The DDC is started and linked before the IF panorama that works with it. Without an IF
    // panorama the DDC stays unstarted, because startedApart also keeps it out of the loop below.
    if (ifPanorama_ != nullptr) {
        StartAndAnnounce(application, panoramaDdc_, ModuleType::ifPanoramaDdc);
        ifPanorama_->SetPartner(panoramaDdc_);
        StartAndAnnounce(application, ifPanorama_, ModuleType::ifPanorama);
    }
    StartAndAnnounce(application, dspIfSection_, ModuleType::dspIfSection);
    // The IF section follows the same order: its partner is running and linked before it starts.
    ifSection_->SetPartner(dspIfSection_);
    StartAndAnnounce(application, ifSection_, ModuleType::ifSection);
    std::uint32_t type = 0;
    // The type variable is the cursor of the walk. Processor and expansion RAM are started here
    // too, although AddMemory has already used one of them.
    for (CModule* module = registry.First(&type); module != nullptr; module = registry.Next(&type)) {
        if (!startedApart(type)) StartAndAnnounce(application, module, static_cast<std::int32_t>(type));
    }
    // Comes last so that the modules started above are in place when their test points are linked.
    registry.LinkTestPoints();
}

std::int32_t CRxHardware::StartRemoteModule(ModuleStartObserver* application) {
    // Looked up here and not in FindModules, so remote_ is set by this call. The result is 1 if
    // the interface was found and started, else 0.
    remote_ = ModuleRegistry->FindByType(ModuleType::remoteInterface);
    if (remote_ == nullptr) return 0;
    StartAndAnnounce(application, remote_, ModuleType::remoteInterface);
    return 1;
}

// ---- Tuning and level correction ----

void CRxHardware::RaiseStrobe() { CpldSetStrobeBits(*DriverCpldShadow, kStrobeTuning, 1); }

void CRxHardware::DropStrobe() { CpldSetStrobeBits(*DriverCpldShadow, kStrobeTuning, 0); }

void CRxHardware::ApplyLevelSettings(std::int32_t correction) {
    // Gain control takes a tenth of the unit used by corrections and thresholds: correction 25 and
    // level 400 give 42, the remainder being dropped. Squelch and level tone get the undivided
    // sum. Settings whose state is not 1 are left alone.
    if (gainControlMode_ == 1) dspIfSection_->SetGainControl(1, (correction + gainControlLevel_) / 10);
    if (squelchState_ == 1) dspIfSection_->SetSquelch(1, correction + squelchThreshold_);
    if (levelToneState_ == 1) {
        dspIfSection_->SetLevelTone(1, static_cast<std::uint32_t>(levelTonePitch_),
                                    correction + levelToneThreshold_);
    }
}

void CRxHardware::TakeNewCorrection() {
    // The old value has to be saved first, because UpdateLevelCorrection overwrites it. An
    // unchanged correction sends nothing to the signal processor.
    const std::int32_t before = levelCorrection_;
    const std::int32_t after = UpdateLevelCorrection();
    if (after != before) ApplyLevelSettings(after);
}

void CRxHardware::Tune(std::uint64_t frequency, std::int32_t restartMode) {
    RaiseStrobe();
    if (preselector_ != nullptr) preselector_->Tune(frequency);
    // A non-zero answer from the front end overrides the caller's wish to go on without a restart.
    if (frontend1_->Tune(frequency) != 0) restartMode = 0;
    DropStrobe();
    frequency_ = frequency;
    // The new thresholds must reach the signal processor before it restarts, or the first
    // measurement would use those of the old frequency.
    TakeNewCorrection();
    if (restartMode == 0) dspIfSection_->RestartAfterTuning();
}

void CRxHardware::PrepareTuneList(std::int32_t count, const std::uint32_t* frequencies) {
    frontend1_->PrepareTuneList(count, frequencies);
}

void CRxHardware::TuneListEntry(std::int32_t entry, std::uint64_t frequency) {
    // Needs a list loaded by PrepareTuneList. The front end takes its values from the entry, while
    // the preselector and frequency_ need the frequency itself, so both arguments must describe
    // the same point.
    RaiseStrobe();
    frontend1_->TuneListEntry(entry);
    if (preselector_ != nullptr) preselector_->Tune(frequency);
    frequency_ = frequency;
    TakeNewCorrection();
    // The correction is worked out while the front end settles; the restart has to wait until it
    // has settled and the strobe is down.
    frontend1_->WaitListSettled();
    DropStrobe();
    dspIfSection_->RestartAfterTuning();
}

std::int32_t CRxHardware::UpdateLevelCorrection() {
    // Adds up the IF path from preselector to IF section and stores the sum, which
    // TakeNewCorrection later compares against.
    levelCorrection_ = correctionOf(ifSection_) + pathGain(frontend2_, kIfPath) + correctionOf(frontend1_) +
                       correctionOf(preselector_);
    return levelCorrection_;
}

std::int32_t CRxHardware::SignalPathCorrection(std::int32_t path, CModule* ifModule) {
    // The preselector's share is left out here; GetPanoramaLevelCorrection adds it itself. The
    // module passed in must be a signal module, as the cast does not check it.
    return correctionOf(static_cast<CSignalModule*>(ifModule)) + pathGain(frontend2_, path) +
           correctionOf(frontend1_);
}

std::int32_t CRxHardware::GetPanoramaLevelCorrection() {
    if (ifPanorama_ == nullptr) return 0;
    return SignalPathCorrection(kPanoramaPath, ifPanorama_) + correctionOf(preselector_);
}

std::int32_t CRxHardware::ReadIfLevel() {
    // Starting from kNoLevel means that a call which writes nothing also reports no level.
    std::int32_t level = kNoLevel;
    if (dspIfSection_->ReadLevel(&level) == IfDspStatus::levelFailed) level = kNoLevel;
    return level;
}

std::int32_t CRxHardware::GetLevel() {
    const std::int32_t level = ReadIfLevel();
    // The marker must be returned before the subtraction, which would turn it into an
    // ordinary-looking level. A reading of 850 with a correction of 120 gives 730.
    if (level == kNoLevel) return level;
    return level - SignalPathCorrection(kIfPath, ifSection_);
}

std::int32_t CRxHardware::GetPanoramaLevel() {
    if (panoramaDdc_ == nullptr || ifPanorama_ == nullptr) return kNoLevel;
    std::uint32_t level = 0;
    panoramaDdc_->MeasureLevel(&level);
    return static_cast<std::int32_t>(level) - SignalPathCorrection(kPanoramaPath, ifPanorama_);
}

std::int8_t CRxHardware::IsOverloaded() {
    // The IF section's own detector decides first. Otherwise the last measured level is used
    // without a new measurement: 1300 with a correction of 150 gives 1150 and counts as overload,
    // while exactly 1130 does not.
    if (ifSection_->IsOverloaded() != 0) return 1;
    return dspIfSection_->GetLastLevel() - UpdateLevelCorrection() > kOverloadLevel ? 1 : 0;
}

std::int32_t CRxHardware::GetNoiseFigure() {
    return preselector_ != nullptr ? preselector_->GetNoiseFigure() : frontend1_->GetNoiseFigure();
}

void CRxHardware::SetTemperature(std::int32_t degrees) {
    dspIfSection_->SetTemperature(degrees);
    ifSection_->SetTemperature(degrees);
    frontend2_->SetTemperature(degrees);
    if (preselector_ != nullptr) preselector_->SetTemperature(degrees);
    if (panoramaDdc_ != nullptr) {
        panoramaDdc_->SetTemperature(degrees);
        if (ifPanorama_ != nullptr) ifPanorama_->SetTemperature(degrees);
    }
    // Done once after the modules have the new temperature, so their corrections are read in one
    // consistent state.
    TakeNewCorrection();
}

void CRxHardware::SetAttenuator(std::int32_t on) {
    // Without a preselector nothing changes, not even the stored attenuator state.
    if (preselector_ == nullptr) return;
    preselector_->SetAttenuator(on);
    attenuator_ = on;
    TakeNewCorrection();
    dspIfSection_->RestartAfterTuning();
}

void CRxHardware::SetGainControlSetting(std::int32_t mode, std::int32_t level) {
    // Only stores the setting; ApplyLevelSettings sends it when the correction next changes. The
    // squelch and level tone setters work the same way.
    gainControlMode_ = mode;
    gainControlLevel_ = level;
}

void CRxHardware::SetSquelchSetting(std::int32_t state, std::int32_t threshold) {
    squelchState_ = state;
    squelchThreshold_ = threshold;
}

void CRxHardware::SetLevelToneSetting(std::int32_t state, std::int32_t pitch, std::int32_t threshold) {
    levelToneState_ = state;
    levelTonePitch_ = pitch;
    levelToneThreshold_ = threshold;
}

// ---- Forwarding to the signal processors ----

void CRxHardware::SetMeasureTime(std::uint32_t microseconds, std::int32_t useDefault) {
    dspIfSection_->SetMeasureTime(microseconds, useDefault != 0);
    if (panoramaDdc_ == nullptr) return;
    // The default of 200 ms applies to the panorama alone; the IF signal processor gets the flag
    // and chooses for itself.
    panoramaDdc_->SetMeasureTime(
        static_cast<std::int32_t>(useDefault != 0 ? kPanoramaDefaultMeasureTimeUs : microseconds));
}

std::uint64_t CRxHardware::NextSwitchFrequency(std::uint64_t frequency) {
    const std::uint64_t frontend = frontend1_->NextSwitchFrequency(frequency);
    if (preselector_ == nullptr) return frontend;
    // The nearer of the two limits counts, because a sweep segment must not need a switch in
    // either module. Plan uses it to place its cuts.
    return std::min(frontend, preselector_->NextSwitchFrequency(frequency));
}

std::uint64_t CRxHardware::GetSweepRateFactor() { return dspIfSection_->GetSweepRateFactor(); }

void CRxHardware::RestartIfDsp() { dspIfSection_->Restart(); }

void CRxHardware::RequestLevel(receiver::CGeneric* receiver) { dspIfSection_->MeasureLevel(nullptr, receiver); }

std::int32_t CRxHardware::ReadFrontendTemperature() { return frontend1_->ReadTemperature(); }

void CRxHardware::AbortMeasurement() { dspIfSection_->Abort(); }

void CRxHardware::SetAudioFormat(std::uint32_t rate, std::uint32_t channels) {
    dspIfSection_->SetAudioFormat(rate, channels);
}

void CRxHardware::ConfigurePanorama(std::uint32_t traceMode) {
    if (panoramaDdc_ != nullptr) panoramaDdc_->SetTraceMode(traceMode);
}

void CRxHardware::AttachTraceSource(receiver::CGeneric* consumer, std::int32_t tracesPerSecond) {
    if (panoramaDdc_ == nullptr) return;
    panoramaDdc_->StartFlow(consumer, tracesPerSecond);
    panoramaDdc_->RequestBlock();
}

// ---- Sweep planning ----

std::uint32_t CRxHardware::Plan(std::uint64_t start, std::uint64_t stop, std::uint32_t parameter, bool centred,
                                std::uint16_t* count, std::uint32_t* points) {
    // Kept for MeasureSweepSegment, which passes it to the trigger timer.
    sweepParameter_ = parameter;
    // The step is the point spacing of the whole sweep and the return value. It is used as a
    // divisor, so the half bandwidth must not be 0.
    const std::uint32_t step = dspIfSection_->GetHalfBandwidth();
    std::uint32_t n = 0;
    std::uint32_t total = 0;
    std::uint64_t f = start;
    do {
        // A segment ends at the next switching frequency or at stop. That frequency must lie above
        // f for the loop to advance.
        const std::uint64_t end = std::min(NextSwitchFrequency(f), stop);
        const std::uint64_t centre = (f + end) / 2;
        // Rounds the segment up to whole steps. From 1000 to 2050 with step 100 there are 10 full
        // steps up to 2000, so e becomes 2100 and p 11. The next segment starts at 2100, which
        // keeps its points on the same grid.
        auto p = static_cast<std::uint32_t>((end - f) / step);
        std::uint64_t e = f + static_cast<std::uint32_t>(p * step);
        if (e < end) {
            e += step;
            ++p;
        }
        std::uint64_t next = e;
        // When the grid meets stop exactly, a centred sweep gets one more point on stop itself:
        // 1000 to 2000 in steps of 100 gives 11 points, and next becomes 2100.
        if (centred && e == stop) {
            ++p;
            next = e + step;
        }
        const std::uint64_t rate = GetSweepRateFactor();
        std::uint64_t span = dspIfSection_->GetSegmentSpan(f) & 0xFFFFFFFF;
        if (centred) span += step / 2;
        SweepSegment& segment = sweep_[n];
        // The ramp is computed up to next, the rounded end, so it covers the points counted in p.
        // The centre stored below still refers to the unrounded end.
        frontend1_->ComputeSweepSegment(f, next, span, rate, sweepParameter_, &segment.word, &segment.ramp,
                                        &segment.count, &segment.n, &segment.r);
        segment.start = f;
        segment.centre = centre;
        segment.points = p;
        ++n;
        total += p;
        // The loop body runs at least once: with start equal to stop a plain sweep gets one
        // segment of 0 points and a centred one a single point. The limit on n keeps the index
        // inside the table.
        f = next;
    } while (f < stop && n < kMaxSweepSegments);
    segmentCount_ = n;
    // A new plan begins again at its first segment.
    sweepIndex_ = 0;
    *count = static_cast<std::uint16_t>(n);
    *points = total;
    return step;
}

std::uint32_t CRxHardware::PlanSweepCentred(std::uint64_t start, std::uint64_t stop, std::uint32_t parameter,
                                            std::uint16_t* count, std::uint32_t* points) {
    return Plan(start, stop, parameter, true, count, points);
}

std::uint32_t CRxHardware::PlanSweep(std::uint64_t start, std::uint64_t stop, std::uint32_t parameter,
                                     std::uint16_t* count, std::uint32_t* points) {
    return Plan(start, stop, parameter, false, count, points);
}

void CRxHardware::SwitchSweep(std::int32_t on) {
    frontend1_->SetSweepMode(on);
    frontend1_->SelectSweepTable(on);
}

// Stops the timer and no more; its time is set for each segment when MeasureSweepSegment starts
// it.
void CRxHardware::SetUpSweepTimer() { processor_->StopTriggerTimer(); }

void CRxHardware::ResetSweepTimer() { processor_->ResetTriggerTimer(); }

void CRxHardware::ProgramSweepSegment() {
    // Past the last segment this does nothing. The index is not advanced here, so a repeated call
    // programs the same segment again.
    if (sweepIndex_ >= segmentCount_) return;
    const SweepSegment& segment = sweep_[sweepIndex_];
    frontend1_->StartSweep(segment.start, segment.word, static_cast<std::uint32_t>(segment.ramp), segment.n,
                           segment.r);
    // The signal processor gets the same word, ramp and n as the front end, so that both describe
    // one ramp.
    dspIfSection_->StartTrace(segment.word, static_cast<std::uint64_t>(segment.ramp), segment.points, segment.n, 0, 0);
}

void CRxHardware::StopSweep() { dspIfSection_->Abort(); }

// A segment without points has no point interval to add.
void CRxHardware::MeasureSweepSegment(receiver::CGeneric* receiver) {
    if (sweepIndex_ >= segmentCount_) return;
    const SweepSegment& segment = sweep_[sweepIndex_];
    // Requires ProgramSweepSegment for the same index. The trace is resumed before the timer
    // starts, so it is ready for the first trigger.
    dspIfSection_->ResumeTrace(receiver);
    const auto time = static_cast<std::uint32_t>(segment.count);
    // Lets the timer run about one and a half point intervals beyond the segment. A time of 1000
    // with 10 points gives 100 per point, half of that is 50, and 3 times 50 adds 150.
    const std::uint32_t beyond = segment.points == 0 ? 0 : 3 * ((time / segment.points) / 2);
    processor_->StartTriggerTimer(sweepParameter_, time + beyond);
    // Moves on, so the next ProgramSweepSegment takes the following segment.
    ++sweepIndex_;
}

void CRxHardware::SetSweepGain(std::int32_t correction, std::int32_t reference) {
    sweepReference_ = reference;
    // Storing the setting makes later correction changes keep the sweep's gain. With reference 500
    // it holds 440, and a correction of 100 sends 54 now.
    SetGainControlSetting(1, reference - 60);
    dspIfSection_->SetGainControl(1, (correction + reference - 60) / 10);
}

// ---- Triggers ----

void CRxHardware::SetTriggerSink(receiver::CGeneric* sink) {
    if (sink == nullptr) {
        // The interrupt source is turned off before the sink is cleared, so no trigger arrives for
        // a sink that is being removed.
        processor_->EnableInterruptSource1(0);
        TriggerSink = nullptr;
        return;
    }
    // Sink and callback exclude each other. The source is enabled last, once the sink is in place.
    TriggerCallback = nullptr;
    dspIfSection_->SetStreamMode(0);
    TriggerSink = sink;
    processor_->EnableInterruptSource1(1);
}

void CRxHardware::EnableInterruptTrigger(std::int32_t on) {
    if (on != 0) {
        TriggerSink = nullptr;
        TriggerCallback = TriggerIfDsp;
        // Stream mode 1 goes with triggers that TriggerIfDsp toggles, from the interrupt or the
        // timer; EnableDspTrigger uses mode 2, and 0 ends either.
        dspIfSection_->SetStreamMode(1);
        processor_->EnableInterruptSource1(1);
    } else {
        processor_->EnableInterruptSource1(0);
        TriggerCallback = nullptr;
        dspIfSection_->SetStreamMode(0);
    }
}

void CRxHardware::EnableTimerTrigger(std::uint32_t periodUs) {
    receiver::TimerDriver& driver = *receiver::PublishedTimerDriver();
    // A period of 0 cancels the timer and forgets its handle. The other trigger methods leave a
    // running timer alone, so end it here before choosing another trigger.
    if (periodUs == 0) {
        receiver::CancelTimer(driver, triggerTimer_);
        triggerTimer_ = receiver::kNoTimer;
        dspIfSection_->SetStreamMode(0);
        return;
    }
    // The interrupt trigger is taken out first, otherwise both sources would toggle the signal
    // processor.
    processor_->EnableInterruptSource1(0);
    TriggerSink = nullptr;
    TriggerCallback = nullptr;
    dspIfSection_->SetStreamMode(1);
    receiver::StartTimerCallback(driver, &triggerTimer_, periodUs, receiver::TimerMode::periodic, TriggerIfDsp);
}

void CRxHardware::EnableDspTrigger(std::int32_t on) {
    if (on != 0) {
        processor_->EnableInterruptSource1(0);
        TriggerSink = nullptr;
        TriggerCallback = nullptr;
        dspIfSection_->SetStreamMode(2);
    } else {
        dspIfSection_->SetStreamMode(0);
    }
}

void TriggerIfDsp() {
    // Runs as a plain callback without an object, so it finds the signal processor through the
    // global registry and does nothing while there is none.
    if (ModuleRegistry == nullptr) return;
    if (CDspIfSection* dsp = ModuleRegistry->GetRxHardware()->dspIfSection()) dsp->ToggleTrigger();
}

// ---- Self-test ----

std::int8_t CRxHardware::StartPreselectorTest(std::int32_t switchB) {
    frontend2_->SetTestSwitch(1);
    // Without a preselector there are no switches to check, and the result is 1 at once.
    if (preselector_ == nullptr) return 1;
    preselector_->SetTestSwitchA(1);
    preselector_->SetTestSwitchB(switchB);
    SettleTimer settle;
    // The test points are read only after 100 ms, when the switched path has settled.
    settle.Wait(kPreselectorTestSettleUs);
    return static_cast<std::int8_t>(preselector_->CheckSwitchTestPoints());
}

void CRxHardware::EndPreselectorTest() {
    frontend2_->SetTestSwitch(0);
    if (preselector_ == nullptr) return;
    // Switches are released in the reverse of the order in which the test set B after A.
    preselector_->SetTestSwitchB(0);
    preselector_->SetTestSwitchA(0);
}

std::int8_t CRxHardware::FailsSensitivity(CTestResults* results) {
    // A zero answer means the sensitivity is in order. Otherwise the error is recorded, and the 1
    // returned here makes the callers stop.
    if (results->NonePassed() == 0) return 0;
    results->AddError(kSensitivityOutOfRange);
    return 1;
}

std::int8_t CRxHardware::CheckTestResults(CTestResults* results) {
    if (FailsSensitivity(results) != 0) return 1;
    // Modules are asked from the IF section back towards the input, and the first one that reports
    // a failure ends the check. The casts give the list one element type.
    for (CSignalModule* module : {static_cast<CSignalModule*>(ifSection_), static_cast<CSignalModule*>(frontend2_),
                                  static_cast<CSignalModule*>(frontend1_)}) {
        if (module->CheckTestResults(results) != 0) return 1;
    }
    return 0;
}

std::int8_t CRxHardware::CheckPreselectorTestResults(CTestResults* results) {
    if (FailsSensitivity(results) != 0) return 1;
    if (preselector_ == nullptr) return 0;
    return preselector_->CheckTestResults(results) != 0 ? 1 : 0;
}

receiver::StatusRecord CRxHardware::CheckIfGain() {
    if (ifPanorama_ == nullptr) return {};
    const std::int32_t level = ReadIfLevel();
    const std::int32_t ifCorrection = correctionOf(ifSection_);
    // Removing the IF correction and IF path gain takes the reading back to the input of the
    // second front end; adding the panorama path gain gives the level arriving at the IF panorama.
    // A level of 900 with 100, 200 and 150 gives 750.
    const std::int32_t input = pathGain(frontend2_, kPanoramaPath) + ((level - ifCorrection) - pathGain(frontend2_, kIfPath));
    // An empty record means no error, which is also the answer when no IF panorama is fitted.
    return ifPanorama_->StoreGainCalibration(input) != 0 ? kIfPanoramaDefective : receiver::StatusRecord{};
}

}  // namespace modules
