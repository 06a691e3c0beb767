// Scan control: what the application does when a scan runs, holds on a
// signal or stops, and the FASTLEVCW level list of each tick.

#include "application/app/receiver_app.h"
#include "modules/dsp/if_section.h"
#include "platform/ose/ose.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr ose::OSPRIORITY kListRunPriority = 2;
constexpr std::int32_t kContinuousMeasurement = 0;

}  // namespace

// The hardware is tuned to the held frequency, and the squelch and the
// audio follow it.
void CReceiverApp::OnScanSignal() {
    receiver::CDevice& device = *device_;
    device.SetScanStatus(ScanStatus::holding, this);
    SetFrequency(device.GetFrequency(), nullptr);
    SetSquelchState(static_cast<std::int16_t>(device.GetSquelchState()), nullptr);
    if (traceAnalysis_ != nullptr) {
        SetDisplayMenu(static_cast<std::int16_t>(device.GetDisplayMenu()), nullptr);
        SetDisplayMode(static_cast<std::int16_t>(device.GetDisplayMode()), nullptr);
    }
    RefreshMeasurement();
}

// While a scan runs the audio is muted, the squelch line is down and no
// stale level is shown.
void CReceiverApp::OnScanRunning() {
    receiver::CDevice& device = *device_;
    device.SetScanStatus(ScanStatus::running, this);
    audioMuted_ = 1;
    hardware_->dspIfSection()->SetAudioMute(1);
    if (device.GetAudioRemoteMode() > 0) device.SendAudio(0, 0, nullptr, 0);
    DropSquelchLine();
    device.SetLevel(static_cast<std::int16_t>(device.GetMinLevel()), this);
    if (traceAnalysis_ != nullptr) traceAnalysis_->Detach();
    if (device.GetOperatingMode() == OperatingMode::list) PauseForListRun();
}

// The receive path returns to the stored settings.
void CReceiverApp::OnScanStopped() {
    receiver::CDevice& device = *device_;
    device.SetScanStatus(ScanStatus::idle, this);
    device.Abort(this);
    SetFrequency(device.GetFrequency(), nullptr);
    SetAttenuator(static_cast<std::int16_t>(device.GetAttenuator()), nullptr);
    SetMgcLevel(static_cast<std::int16_t>(device.GetMgcLevel()), nullptr);
    SetGainControlMode(static_cast<std::int16_t>(device.GetGainControlMode()), nullptr);
    SetSquelchState(static_cast<std::int16_t>(device.GetSquelchState()), nullptr);
    if (traceAnalysis_ != nullptr) {
        SetDisplayMenu(static_cast<std::int16_t>(device.GetDisplayMenu()), nullptr);
        SetDisplayMode(static_cast<std::int16_t>(device.GetDisplayMode()), nullptr);
    }
    if (device.GetOperatingMode() == OperatingMode::list) ResumeAfterListRun();
    RefreshMeasurement();
}

// The list measurement is served before anything else: the application's
// timers (and with the tick the module monitoring and the power-supply
// checks) pause, and its process runs at a raised priority.
void CReceiverApp::PauseForListRun() {
    CancelOwnTimer(refreshTimer_);
    CancelOwnTimer(afcTimer_);
    CancelOwnTimer(squelchHoldTimer_);
    CancelOwnTimer(appTimer_);
    savedPriority_ = ose::get_pri(OwnerProcess());
    ose::set_pri_for(OwnerProcess(), kListRunPriority);
}

void CReceiverApp::ResumeAfterListRun() {
    if (refreshTimer_ == receiver::kNoTimer) StartRefreshTimer();
    if (appTimer_ == receiver::kNoTimer) startAppTimer();
    if (device_->GetAfc() == 1 && device_->GetMeasureMode() == kContinuousMeasurement &&
        afcTimer_ == receiver::kNoTimer) {
        StartAfcTimer();
    }
    ose::set_pri_for(OwnerProcess(), savedPriority_);
}

// The fast level results the IF signal processor collected since the
// last tick, corrected for the receiver's gain, go out as a level list.
void CReceiverApp::FastLevelListStep() {
    if (device_->GetOperatingMode() != OperatingMode::fastLevelCw) return;
    std::uint32_t count = 0;
    hardware_->dspIfSection()->ReadLevelBlock(listLevels_.data(), &count);
    if (count == 0) return;
    const std::int32_t correction = hardware_->UpdateLevelCorrection();
    for (std::uint32_t i = 0; i < count; ++i) {
        listLevels_[i] = static_cast<std::int16_t>(listLevels_[i] - correction);
    }
    device_->SendListResult(static_cast<std::int32_t>(count), listLevels_.data());
    device_->EndListResult();
}

}  // namespace application
