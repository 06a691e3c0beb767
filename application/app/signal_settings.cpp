// The receive path's settings around the base's hardware reactions: a
// running periodic measurement is suspended while they change, a running
// digital scan is stopped and started again around what it measures, and
// the squelch and attenuator hand over to the measurement control.

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int16_t kAttenuatorAuto = 2;

}  // namespace

void CReceiverApp::SetDemodulation(std::int16_t demodulation, CReceiverListener* sender) {
    WhileSuspended([&] {
        WithDigitalScanRestart(sender, [&] { CReceiverAppBase::SetDemodulation(demodulation, sender); });
    });
}

void CReceiverApp::SetDetector(std::int16_t detector, CReceiverListener* sender) {
    WhileSuspended([&] {
        WithDigitalScanRestart(sender, [&] { CReceiverAppBase::SetDetector(detector, sender); });
    });
}

void CReceiverApp::SetGainControlMode(std::int16_t mode, CReceiverListener* sender) {
    WhileSuspended([&] {
        if (!DigitalScanRuns()) CReceiverAppBase::SetGainControlMode(mode, sender);
    });
}

void CReceiverApp::SetMgcLevel(std::int16_t level, CReceiverListener* sender) {
    WhileSuspended([&] {
        if (!DigitalScanRuns()) CReceiverAppBase::SetMgcLevel(level, sender);
    });
}

// Squelch off opens the audio at once, unless a scan runs and keeps it
// muted.
void CReceiverApp::SetSquelchState(std::int16_t state, CReceiverListener* sender) {
    CReceiverAppBase::SetSquelchState(state, sender);
    if (state == 0) {
        if (device_->GetScanStatus() != ScanStatus::running) {
            audioMuted_ = 0;
            hardware_->dspIfSection()->SetAudioMute(0);
        }
        device_->SetSquelchOpen(0, this);
        UpdateSquelchLine();
    } else if (state == 1) {
        RefreshMeasurement();
    }
}

void CReceiverApp::SetSquelchThreshold(std::int16_t threshold, CReceiverListener* sender) {
    CReceiverAppBase::SetSquelchThreshold(threshold, sender);
    RefreshMeasurement();
}

// AUTO leaves the switch to the automatic attenuator.
void CReceiverApp::SetAttenuator(std::int16_t value, CReceiverListener* sender) {
    WhileSuspended([&] {
        if (DigitalScanRuns()) return;
        if (value == 0 || value == 1) {
            CReceiverAppBase::SetAttenuator(value, sender);
        } else if (value == kAttenuatorAuto) {
            RefreshMeasurement();
        }
    });
}

}  // namespace application
