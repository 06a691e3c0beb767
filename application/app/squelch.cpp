// The squelch: the audio gate of the IF signal processor with
// PAR_SQUELCH_OPEN, and the board's squelch output line, which drops only
// when the signal has stayed away for the hold time.

#include "application/app/receiver_app.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/device.h"

namespace application {

void CReceiverApp::UpdateSquelchGate() {
    if (device_->GetSquelchState() != 1) return;
    const bool signalPresent = device_->GetLevel() >= device_->GetSquelchThreshold() * 10;
    if (signalPresent) {
        if (audioMuted_ != 0) {
            audioMuted_ = 0;
            hardware_->dspIfSection()->SetAudioMute(0);
        }
        if (device_->GetSquelchOpen() != 1) device_->SetSquelchOpen(1, this);
        return;
    }
    if (audioMuted_ == 0) {
        audioMuted_ = 1;
        hardware_->dspIfSection()->SetAudioMute(1);
        // The remote listeners hear the gate close as an empty block.
        if (device_->GetAudioRemoteMode() > 0) device_->SendAudio(0, 0, nullptr, 0);
    }
    if (device_->GetSquelchOpen() != 0) device_->SetSquelchOpen(0, this);
}

void CReceiverApp::UpdateSquelchLine() {
    if (squelchLineEnabled_ != 1) return;
    const bool signalLost =
        device_->GetSquelchState() == 1 && device_->GetLevel() < device_->GetSquelchThreshold() * 10;
    if (!signalLost) {
        CancelOwnTimer(squelchHoldTimer_);
        RaiseSquelchLine();
    } else if (squelchHoldTimer_ == receiver::kNoTimer) {
        receiver::StartObjectTimer(*receiver::PublishedTimerDriver(), &squelchHoldTimer_,
                                   static_cast<std::uint32_t>(squelchHoldTime_), receiver::TimerMode::oneShot, *this,
                                   SIG_APP_SQUELCH_TIMER);
    }
}

// Any non-zero flag enables the line: one that stayed other than 1 would
// keep it from ever following the squelch again.
void CReceiverApp::SetSquelchLineEnable(std::int32_t flag) {
    if (flag == 0) {
        squelchLineEnabled_ = 0;
        DropSquelchLine();
        CancelOwnTimer(squelchHoldTimer_);
    } else if (squelchLineEnabled_ == 0) {
        squelchLineEnabled_ = 1;
        RefreshMeasurement();
    }
}

}  // namespace application
