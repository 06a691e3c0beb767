/*
 * Supplies the scan controller with its steps over the marked memory channels. Begin and NextStep
 * choose a channel number, load its settings and squelch, then tune it and publish the number;
 * answering true makes the base class start the measurement, false ends the run. Settings are read
 * anew at Begin and at Continue, the direction at every step.
 */
#include "application/scan/memory_scan.h"

#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int32_t kMemoryChannels = 1000;

}  // namespace

receiver::StatusRecord CMemScanChannel::Apply() {
    if (empty_ != 0) return kMemoryEmpty;
    using L = receiver::CReceiverListener;
    TuneSetting(&L::SetFrequency, static_cast<std::uint32_t>(frequency_));
    // The comparison is with the receiver's value at this moment, so a setting changed by hand
    // since the last step is tuned back to the channel's.
    if (demodulation_ != device_.GetDemodulation()) TuneSetting(&L::SetDemodulation, demodulation_);
    if (bandwidth_ != device_.GetBandwidth()) TuneSetting(&L::SetBandwidthIndex, BandwidthIndex());
    if (attenuator_ != device_.GetAttenuator()) TuneSetting(&L::SetAttenuator, attenuator_);
    if (afc_ != device_.GetAfc()) TuneSetting(&L::SetAfc, afc_);
    if (device_.GetSquelchControl() == kSquelchFromChannel) {
        if (squelchThreshold_ != device_.GetSquelchThreshold()) {
            TuneSetting(&L::SetSquelchThreshold, squelchThreshold_);
        }
        if (squelchState_ != device_.GetSquelchState()) TuneSetting(&L::SetSquelchState, squelchState_);
    }
    if (antenna_ != device_.GetAntennaNumber()) TuneSetting(&L::SetAntennaNumber, antenna_);
    return {};
}

// Built on first use, because the channel holds references to objects that are known only after
// SetReferences.
CMemScanChannel& CMemScan::Channel() {
    if (!channel_.has_value()) channel_.emplace(*device_, *application_);
    return *channel_;
}

void CMemScan::ReadSettings() {
    Channel();
    std::uint8_t infinite = 0;
    cycleCount_ = device_->GetMscanCount(&infinite);
    cyclesInfinite_ = infinite;
    // An endless scan holds this at 1 and never counts it down, so the test for another cycle
    // stays true.
    cyclesLeft_ = infinite != 0 ? 1 : cycleCount_;
    stepCount_ = kMemoryChannels;
    direction_ = device_->GetMscanDirection();
    std::uint8_t dwellInfinite = 0;
    const std::int32_t dwell = device_->GetMscanDwell(&dwellInfinite);
    TakeTimes(device_->GetMscanHoldTime(), device_->GetMscanControl(), dwell, dwellInfinite);
}

std::int16_t CMemScan::NextMarked(std::int16_t channel) const {
    return direction_ != 0 ? receiver::FindNextMemoryChannel(*device_, channel)
                           : receiver::FindPreviousMemoryChannel(*device_, channel);
}

void CMemScan::LoadStep() {
    CMemScanChannel& channel = Channel();
    channel.Load(static_cast<std::int16_t>(stepIndex_));
    const bool fromChannel = device_->GetSquelchControl() == kSquelchFromChannel;
    squelchOn_ = fromChannel ? channel.squelchState() : device_->GetSquelchState();
    const std::int32_t threshold = fromChannel ? channel.squelchThreshold() : device_->GetSquelchThreshold();
    // Brings the threshold to the scale of the measured levels, as ReloadSquelch does: 25 becomes
    // 250.
    squelchThreshold_ = static_cast<std::int16_t>(threshold * 10);
}

bool CMemScan::Begin() {
    ReadSettings();
    stepIndex_ = NextMarked(-1);
    // No channel is marked, so there is nothing to scan and the controller goes idle.
    if (stepIndex_ < 0) return false;
    LoadStep();
    Tune();
    return true;
}

bool CMemScan::NextStep() {
    // Read before the search, so a changed direction reverses the scan from the present channel.
    direction_ = device_->GetMscanDirection();
    stepIndex_ = NextMarked(static_cast<std::int16_t>(stepIndex_));
    if (stepIndex_ < 0) {
        // With a count of 3 the ends of the cycles leave 2, 1 and 0, and the third one stops the
        // scan. A count of 0 still gives one cycle, as the test comes after it.
        if (cyclesInfinite_ == 0) --cyclesLeft_;
        ReportCycleEnd();
        if (cyclesLeft_ > 0) stepIndex_ = NextMarked(-1);
        // Reached with -1 when the cycles are used up, or when no channel is marked any longer.
        if (stepIndex_ < 0) return false;
    }
    LoadStep();
    Tune();
    return true;
}

bool CMemScan::IsRestartNeeded() {
    // Also resets the cycle count, so a continued scan runs the full number again.
    ReadSettings();
    const auto present = static_cast<std::int16_t>(device_->GetMemoryChannel());
    if (NextMarked(present) < 0) return true;
    // The controller calls NextStep after this, which goes on behind the present channel: with 12
    // present and 20 the next one marked upward, the scan continues at 20.
    stepIndex_ = present;
    return false;
}

// An empty channel changes nothing but the present channel number.
void CMemScan::Tune() {
    Channel().Apply();
    device_->SetMemoryChannel(static_cast<std::int16_t>(stepIndex_), application_);
}

std::uint8_t CMemScan::OnSignalFound(std::int32_t level) {
    // Done before the base class decides whether to stay, so it happens even with a dwell time of
    // 0.
    device_->SetMemoryChannel(static_cast<std::int16_t>(stepIndex_), application_);
    return CScanBase::OnSignalFound(level);
}

}  // namespace application
