// Measurement control: the results read from the IF signal processor and
// published, the periodic CW measurement suspended around changes of the
// receive path, the measurement time handed to the hardware, and the
// automatic attenuator with the overload indication.

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "modules/analog/if_section_module.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int16_t kResultBeingMeasured = 1;
constexpr std::int16_t kResultValid = 2;
constexpr std::int16_t kNoResult = 0;
constexpr std::int32_t kNoOffset = 10'000'000;
constexpr std::int16_t kAttenuatorAuto = 2;
// The automatic attenuator switches out 5 dB below where it switched in.
constexpr std::int32_t kAttenuatorHysteresis = 50;

}  // namespace

bool CReceiverApp::ScanIdleOrHolding() const {
    const std::int16_t status = device_->GetScanStatus();
    return status == ScanStatus::idle || status == ScanStatus::holding;
}

// Any failed reading counts as no result: its output was not written.
bool CReceiverApp::ReadLevel(std::int32_t* level) const {
    return hardware_->dspIfSection()->ReadLevel(level) == 0 && *level != modules::kNoLevel;
}

bool CReceiverApp::ReadOffset(std::int32_t* offset) const {
    return hardware_->dspIfSection()->ReadOffset(offset) == 0 && *offset != kNoOffset;
}

void CReceiverApp::RefreshMeasurement() {
    const std::int16_t status = device_->GetScanStatus();
    if (status == ScanStatus::idle || status == ScanStatus::holding) {
        UpdateLevel();
        UpdateOffset();
        UpdateAttenuator();
        UpdateSquelchGate();
        UpdateSquelchLine();
    } else if (status == ScanStatus::builtInTest) {
        const std::int32_t level = hardware_->GetLevel();
        if (level != modules::kNoLevel) device_->SetLevel(static_cast<std::int16_t>(level), this);
        UpdateOffset();
    }
}

// A reading without a result leaves the published result and its status
// as they are: a level never measured, or one being measured again after
// a change of the receive path, must not read as valid.
void CReceiverApp::UpdateLevel() {
    std::int32_t reading = 0;
    if (!ReadLevel(&reading)) return;
    const auto level = static_cast<std::int16_t>(reading - hardware_->UpdateLevelCorrection());
    device_->SetLevel(level, this);
    if (antennaTable_ != nullptr) {
        const std::int32_t factor = antennaTable_->Lookup(antennaTable_->frequency());
        if (factor != kNoAntennaFactor) {
            device_->SetFieldStrength(static_cast<std::int16_t>(level + factor), this);
            device_->SetFieldStrengthStatus(kResultValid, this);
        } else {
            device_->SetFieldStrengthStatus(kNoResult, this);
        }
    }
    device_->SetLevelStatus(kResultValid, this);
}

void CReceiverApp::UpdateOffset() {
    std::int32_t offset = 0;
    if (!ReadOffset(&offset)) return;
    device_->SetFrequencyOffset(offset, this);
    device_->SetOffsetStatus(kResultValid, this);
}

void CReceiverApp::RestartMeasurement() { hardware_->RestartIfDsp(); }

void CReceiverApp::InvalidateResults() {
    device_->SetOffsetStatus(kResultBeingMeasured, this);
    device_->SetLevelStatus(kResultBeingMeasured, this);
    if (device_->GetFieldStrengthStatus() != kNoResult) device_->SetFieldStrengthStatus(kResultBeingMeasured, this);
}

std::int32_t CReceiverApp::SuspendPeriodicMeasurement() {
    if (!PeriodicMeasurementRuns() || fixedFreqScan_ == nullptr) return 0;
    const std::int32_t running = fixedFreqScan_->IsIdle() ? 0 : 1;
    fixedFreqScan_->Stop();
    return running;
}

void CReceiverApp::ResumePeriodicMeasurement() {
    if (!PeriodicMeasurementRuns() || fixedFreqScan_ == nullptr) return;
    InvalidateResults();
    fixedFreqScan_->Start();
}

void CReceiverApp::HandMeasureTime(std::uint32_t microseconds, std::int32_t useDefault, CReceiverListener* sender) {
    WhileSuspended([&] {
        WithDigitalScanRestart(sender, [&] { hardware_->SetMeasureTime(microseconds, useDefault); });
    });
}

void CReceiverApp::SetMeasureTime(std::int32_t microseconds, CReceiverListener* sender) {
    HandMeasureTime(static_cast<std::uint32_t>(microseconds), 0, sender);
}

void CReceiverApp::SetAverageTime(std::int16_t flag, CReceiverListener* sender) {
    if (flag == 0) HandMeasureTime(0, 1, sender);
}

void CReceiverApp::SetMeasureMode(std::int16_t mode, CReceiverListener* sender) {
    const bool continuousWave = device_->GetOperatingMode() == 0;
    if (mode == MeasureMode::periodic) {
        if (!continuousWave) return;
        if (device_->GetAfc() == 1) CancelOwnTimer(afcTimer_);
        InvalidateResults();
        device_->Initiate(0, this);
    } else if (mode == MeasureMode::continuous) {
        if (continuousWave) Abort(sender);
        if (device_->GetAfc() == 1 && afcTimer_ == receiver::kNoTimer) StartAfcTimer();
    }
}

void CReceiverApp::CancelOwnTimer(receiver::TimerHandle& timer) {
    if (timer == receiver::kNoTimer) return;
    receiver::CancelTimer(*receiver::PublishedTimerDriver(), timer);
    timer = receiver::kNoTimer;
}

// The switch-in level and the wideband level are compared corrected for
// the signal path, so that the attenuator's own change of the correction
// does not switch it straight out again.
void CReceiverApp::UpdateAttenuator() {
    modules::CIfSection* ifSection = hardware_->ifSection();
    if (device_->GetAttenuator() == kAttenuatorAuto && ifSection != nullptr) {
        std::int32_t ifCorrection = 0;
        ifSection->GetLevelCorrection(&ifCorrection);
        const std::int32_t wideband = ifSection->ReadIfLevel();
        if (device_->GetAttenuatorActive() == 0) {
            const std::int32_t threshold = ifSection->GetOverloadThreshold();
            if (wideband > threshold) {
                hardware_->RecordAttenuatorSwitchLevel(threshold - hardware_->UpdateLevelCorrection() + ifCorrection);
                hardware_->SetAttenuator(1);
                device_->SetAttenuatorActive(1, this);
            }
        } else if (wideband - hardware_->UpdateLevelCorrection() + ifCorrection <
                   hardware_->attenuatorSwitchLevel() - kAttenuatorHysteresis) {
            hardware_->SetAttenuator(0);
            device_->SetAttenuatorActive(0, this);
        }
    }
    device_->SetOverload(hardware_->IsOverloaded() != 0 ? 1 : 0, this);
}

}  // namespace application
