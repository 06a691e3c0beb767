// The automatic frequency control: one step per AFC period, only on a
// valid level well above the noise, with the squelch open and a valid
// offset outside the dead band, and not within a second after the
// frequency was set.

#include "application/app/afc_step.h"

#include <algorithm>
#include <cstdlib>

#include "application/app/receiver_app.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int32_t kThermalNoiseFloor = -670;  // 0.1 dBuV in 1 Hz
constexpr std::int32_t kPeakDetectorMargin = 100;
constexpr std::int32_t kPeakDetector = 1;
constexpr std::int32_t kFastDetector = 2;
constexpr std::uint32_t kShortestAfcPeriodUs = 10'000;

struct Resolution {
    std::int64_t step;      // Hz the new frequency is rounded to
    std::int64_t deadBand;  // Hz of offset left alone
};

Resolution resolutionFor(std::int32_t bandwidth) {
    if (bandwidth < 1000) return {1, 1};
    if (bandwidth < 5000) return {10, 10};
    return {100, 200};
}

}  // namespace

std::int32_t AfcSignalToNoise(std::int32_t level, std::int32_t noiseBandwidth, std::int32_t noiseValue,
                              std::int32_t detector) {
    std::int32_t ratio = level - (noiseBandwidth + noiseValue + kThermalNoiseFloor);
    if (detector == kPeakDetector || detector == kFastDetector) ratio -= kPeakDetectorMargin;
    return ratio;
}

// Signed 64-bit arithmetic: a step down from near the bottom of the range
// goes below 0 Hz, which must end at the lower limit, not wrap round to
// the top of the range.
std::uint32_t AfcStepFrequency(std::uint32_t frequency, std::int32_t offset, std::int32_t bandwidth,
                               std::uint32_t minimum, std::uint32_t maximum) {
    const Resolution resolution = resolutionFor(bandwidth);
    const std::int64_t size = std::llabs(offset);
    if (size <= resolution.deadBand) return frequency;
    const std::int64_t step = size > bandwidth / 3 ? offset / 2 : offset / 4;
    std::int64_t target = static_cast<std::int64_t>(frequency) + step;
    if (target >= 0) target = resolution.step * ((target + resolution.step / 2) / resolution.step);
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, minimum, maximum));
}

void CReceiverApp::UpdateAfc() {
    if (!ScanIdleOrHolding() || !afcInterval_.Elapsed()) return;
    std::int32_t level = 0;
    if (!ReadLevel(&level)) return;
    const std::int32_t corrected = level - hardware_->UpdateLevelCorrection();
    StatusRecord status{};
    const std::int32_t noiseBandwidth =
        receiver::IfBandwidthTable->GetLevelCorrection(device_->GetBandwidthIndex(), &status);
    const std::int32_t ratio =
        AfcSignalToNoise(corrected, noiseBandwidth, hardware_->GetNoiseFigure(), device_->GetDetector());
    if (ratio < kAfcMinimumSignalToNoise) return;
    if (device_->GetSquelchState() == 1 && device_->GetSquelchThreshold() * 10 > corrected) return;
    std::int32_t offset = 0;
    if (!ReadOffset(&offset)) return;
    const std::uint32_t frequency = device_->GetFrequency();
    const std::uint32_t target = AfcStepFrequency(frequency, offset, device_->GetBandwidth(),
                                                  device_->GetMinFrequency(), device_->GetMaxFrequency());
    if (target == frequency) return;
    // Tuned here and told to the receiver object as the application's
    // change: the application's own SetFrequency would restamp the AFC
    // interval and write the AUX code.
    hardware_->Tune(target, 1);
    if (antennaTable_ != nullptr) antennaTable_->SetFrequency(target);
    device_->SetFrequency(target, this);
}

std::uint32_t CReceiverApp::AfcPeriod() const {
    if (device_->GetMeasureTimeFlag() == 0) {
        return static_cast<std::uint32_t>(
            receiver::IfBandwidthTable->GetParameter(device_->GetDemodulation(), device_->GetBandwidthIndex()));
    }
    return std::max(static_cast<std::uint32_t>(device_->GetMeasureTime()), kShortestAfcPeriodUs);
}

void CReceiverApp::StartAfcTimer() {
    receiver::StartObjectTimer(*receiver::PublishedTimerDriver(), &afcTimer_, AfcPeriod(), receiver::TimerMode::oneShot,
                               *this, SIG_APP_AFC_TIMER);
}

void CReceiverApp::SetAfc(std::int16_t value, CReceiverListener*) {
    if (afcTimer_ == receiver::kNoTimer && value == 1) {
        if (!PeriodicMeasurementRuns()) StartAfcTimer();
    } else if (afcTimer_ != receiver::kNoTimer && value == 0) {
        CancelOwnTimer(afcTimer_);
    }
}

}  // namespace application
