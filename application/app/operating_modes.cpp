// The operating modes: which run belongs to the mode, how it is started,
// continued and stopped, and what a mode change does while the CW
// measurement runs periodically.

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int16_t kStartAfresh = 0;

void stopWhenMade(CScanBase* run) {
    if (run != nullptr) run->Stop();
}

}  // namespace

void CReceiverApp::StartRun(CScanBase& run, std::int16_t flag) {
    if (measurementView_ != nullptr) measurementView_->SetScan(&run);
    if (flag == kStartAfresh) {
        run.Start();
    } else {
        run.Continue();
    }
}

void CReceiverApp::Initiate(std::int16_t flag, CReceiverListener*) {
    switch (device_->GetOperatingMode()) {
        case OperatingMode::cw:
            if (fixedFreqScan_ != nullptr) StartRun(*fixedFreqScan_, flag);
            return;
        case OperatingMode::mscan:
            if (memScan_ != nullptr) StartRun(*memScan_, flag);
            return;
        case OperatingMode::sweep:
            if (freqScan_ != nullptr) StartRun(*freqScan_, flag);
            return;
        case OperatingMode::dscan:
            if (digitalScan_ == nullptr) return;
            StartRun(*digitalScan_, flag);
            digitalScan_->SetMarkerFrequency(device_->GetFrequency());
            return;
        case OperatingMode::fastLevelCw:
            if (fastLevelScan_ != nullptr) fastLevelScan_->Start();
            return;
        case OperatingMode::list:
            // The list is always measured from its beginning.
            if (listScan_ != nullptr) listScan_->Start();
            return;
        default:
            return;
    }
}

// A periodic CW measurement keeps going: only a mode change or the switch
// to continuous measurement ends it.
void CReceiverApp::Abort(CReceiverListener*) {
    const bool periodicCw = device_->GetOperatingMode() == OperatingMode::cw &&
                            device_->GetMeasureMode() == MeasureMode::periodic;
    if (!periodicCw) stopWhenMade(fixedFreqScan_.get());
    stopWhenMade(freqScan_.get());
    stopWhenMade(memScan_.get());
    stopWhenMade(digitalScan_.get());
    if (listScan_ != nullptr) listScan_->Stop();
    if (fastLevelScan_ != nullptr) fastLevelScan_->Stop();
}

// Only the periodic measurement follows the mode here: CW starts it, any
// other mode ends it and hands the AFC back to its own timer. The
// receiver object's mode switch does the rest.
void CReceiverApp::SetOperatingMode(std::int16_t mode, CReceiverListener* sender) {
    if (device_->GetMeasureMode() != MeasureMode::periodic) return;
    if (mode == OperatingMode::cw) {
        device_->Initiate(kStartAfresh, this);
        return;
    }
    Abort(sender);
    if (device_->GetAfc() == 1 && afcTimer_ == receiver::kNoTimer) StartAfcTimer();
}

}  // namespace application
