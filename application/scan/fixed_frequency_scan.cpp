/*
 * Runs the measurement at one fixed frequency, once or over and over. Begin sets up a single step
 * without dwell, and NextStep handles each result and tells by its return value whether another
 * follows. The measure mode is read anew in each call, so a change of mode takes effect at the
 * next one.
 */
#include "application/scan/fixed_frequency_scan.h"

#include "application/measurement/measurement_sink.h"
#include "application/scan/application_control.h"
#include "application/scan/scan_states.h"
#include "modules/analog/settle_timer.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int32_t kAfcOn = 1;
constexpr std::int32_t kExplicitTime = 1;

}  // namespace

bool CFixedFreqScan::Periodic() const { return device_->GetMeasureMode() == MeasureMode::periodic; }

// Only periodic mode starts a measurement here.
bool CFixedFreqScan::Begin() {
    cycleCount_ = 1;
    cyclesLeft_ = 1;
    stepCount_ = 1;
    ReloadSquelch();
    dwellInfinite_ = 0;
    dwellTime_ = 0;
    stepIndex_ = 0;
    if (Periodic()) control_->RestartMeasurement();
    return true;
}

// The pause is the drivers' wait: a one-shot timer whose expiry, a wait
// signal of its own, the process takes alone.
bool CFixedFreqScan::NextStep() {
    const bool periodic = Periodic();
    if (periodic) {
        // The control loops act on the result just taken before the restart below, so the next
        // measurement begins after their changes.
        control_->UpdateAttenuator();
        control_->UpdateSquelchGate();
        control_->UpdateSquelchLine();
        if (device_->GetAfc() == kAfcOn) control_->UpdateAfc();
        if (device_->GetMeasureTimeFlag() == kExplicitTime &&
            static_cast<std::uint32_t>(device_->GetMeasureTime()) < kShortestMeasurementUs) {
            // The pause is the full 1000 us, not the remainder: a set time of 400 waits 1000, one
            // of 1000 does not wait.
            modules::SettleTimer().Wait(kShortestMeasurementUs);
        }
        control_->RestartMeasurement();
    }
    view_->PublishLevel();
    return periodic;
}

void CFixedFreqScan::NotifyRunning() {
    if (!Periodic()) device_->SetScanStatus(ScanStatus::running, application_);
}

void CFixedFreqScan::NotifyStopped() {
    if (!Periodic()) device_->SetScanStatus(ScanStatus::idle, application_);
}

}  // namespace application
