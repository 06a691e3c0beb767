// The digital scan's settings: start, stop, centre and span kept
// consistent with each other, the trace's mode, the marker searches, the
// automatic resolution's save area, the reference level and level limit
// that mirror each other without an antenna table, and the sweep speed of
// the IF signal processor. Changes of what the scan measures restart a
// running digital scan.

#include <algorithm>
#include <limits>

#include "application/app/receiver_app.h"
#include "modules/dsp/if_section.h"
#include "receiver/device/device.h"

namespace application {
namespace {

// The minimum level of the next-peak search in difference mode (dBuV).
constexpr std::int32_t kDifferencePeakLevel = 5;
constexpr std::int16_t kSearchMaximum = 0;
constexpr std::int16_t kSearchNextPeak = 1;

// A frequency that the receiver object can take at all: no wrap below 0
// or above 32 bits. Its limits decide the rest.
bool fitsFrequency(std::int64_t hertz) {
    return hertz >= 0 && hertz <= std::int64_t{std::numeric_limits<std::uint32_t>::max()};
}

}  // namespace

// A start above the stop has no centre and span between them: they keep
// their last values.
void CReceiverApp::SetDscanStart(std::uint32_t start, CReceiverListener* sender) {
    WithDigitalScanRestart(sender, [&] {
        const std::uint32_t stop = device_->GetDscanStop();
        if (start > stop) return;
        device_->SetDscanCenter(start + (stop - start) / 2, this);
        device_->SetDscanSpan(stop - start, this);
    });
}

void CReceiverApp::SetDscanStop(std::uint32_t stop, CReceiverListener* sender) {
    WithDigitalScanRestart(sender, [&] {
        const std::uint32_t start = device_->GetDscanStart();
        if (start > stop) return;
        device_->SetDscanCenter(stop - (stop - start) / 2, this);
        device_->SetDscanSpan(stop - start, this);
    });
}

void CReceiverApp::SetDscanCenter(std::uint32_t centre, CReceiverListener* sender) {
    WithDigitalScanRestart(sender, [&] { PlaceDigitalScan(centre, device_->GetDscanSpan()); });
}

void CReceiverApp::SetDscanSpan(std::uint32_t span, CReceiverListener* sender) {
    WithDigitalScanRestart(sender, [&] { PlaceDigitalScan(device_->GetDscanCenter(), span); });
}

// Half the span on either side of the centre; an end that would wrap is
// not written.
void CReceiverApp::PlaceDigitalScan(std::uint32_t centre, std::uint32_t span) {
    const std::int64_t start = std::int64_t{centre} - span / 2;
    const std::int64_t stop = std::int64_t{centre} + span / 2;
    if (fitsFrequency(start)) device_->SetDscanStart(static_cast<std::uint32_t>(start), this);
    if (fitsFrequency(stop)) device_->SetDscanStop(static_cast<std::uint32_t>(stop), this);
}

void CReceiverApp::SetDscanDiffMode(std::int16_t mode, CReceiverListener*) {
    if (digitalScan_ != nullptr) digitalScan_->SetDiffMode(mode);
}

void CReceiverApp::SetDscanAverageType(std::int16_t type, CReceiverListener*) {
    if (digitalScan_ != nullptr) digitalScan_->ClearTrace(type);
}

// The highest signal, or with the squelch on the next peak above the
// receive frequency that passes the squelch (in difference mode a fixed
// 5 dB); the receiver tunes to what the search found.
void CReceiverApp::SetDscanMarkerSearch(std::int16_t value, CReceiverListener* sender) {
    if (digitalScan_ == nullptr || (value != kSearchMaximum && value != kSearchNextPeak)) return;
    std::uint32_t found = 0;
    if (value == kSearchMaximum || device_->GetSquelchState() == 0) {
        found = digitalScan_->FindMaximum();
    } else {
        const std::int32_t minimum =
            device_->GetDscanDiffMode() != 0 ? kDifferencePeakLevel : device_->GetSquelchThreshold();
        found = digitalScan_->FindNextPeak(device_->GetFrequency(), minimum);
    }
    if (found == 0) return;
    SetFrequency(found, sender);
    device_->SetFrequency(found, this);
}

// Switching on saves span, centre and bandwidth and lets the span follow
// the bandwidth; switching off brings the saved ones back.
void CReceiverApp::SetDscanResolutionAuto(std::int16_t value, CReceiverListener* sender) {
    receiver::CDevice& device = *device_;
    if (value == 1) {
        savedDscanSpan_ = device.GetDscanSpan();
        savedDscanCenter_ = device.GetDscanCenter();
        savedBandwidth_ = static_cast<std::uint32_t>(device.GetBandwidth());
        FollowBandwidthWithDigitalScan(device.GetBandwidth());
        dscanAutoSaved_ = 1;
        return;
    }
    if (dscanAutoSaved_ == 0) return;
    device.SetDscanSpan(savedDscanSpan_, this);
    device.SetDscanCenter(savedDscanCenter_, this);
    SetDscanSpan(savedDscanSpan_, sender);
    const auto bandwidth = static_cast<std::int32_t>(savedBandwidth_);
    SetBandwidth(bandwidth, sender);
    device.SetBandwidth(bandwidth, this);
}

// Without an antenna table the level limit follows the reference level;
// with one the scan shows field strength and the two are independent.
void CReceiverApp::SetDscanRefLevel(std::int16_t level, CReceiverListener* sender) {
    WithDigitalScanRestart(sender, [] {});
    if (antennaTable_ == nullptr) device_->SetDscanLevelLimit(level, this);
}

void CReceiverApp::SetDscanLevelLimit(std::int16_t limit, CReceiverListener* sender) {
    if (antennaTable_ != nullptr) return;
    const auto level = static_cast<std::int16_t>(std::min<std::int32_t>(limit, device_->GetMaxDscanRefLevel()));
    SetDscanRefLevel(level, sender);
    device_->SetDscanRefLevel(level, this);
}

// With another scan running the speed waits for the next change.
void CReceiverApp::SetDscanSpeed(std::int16_t speed, CReceiverListener* sender) {
    if (DigitalScanRuns()) {
        WithDigitalScanRestart(sender, [&] { SelectSweepSpeed(speed); });
    } else if (device_->GetScanStatus() != ScanStatus::running) {
        SelectSweepSpeed(speed);
    }
}

// LOW, NORMAL and HIGH (1 to 3) pick the IF signal processor's sweep
// speed 0 to 2; 0 (a measurement time per channel) keeps the present one.
void CReceiverApp::SelectSweepSpeed(std::int16_t speed) {
    if (speed == 0) return;
    const std::int32_t selected = speed >= 1 && speed <= 3 ? speed - 1 : speed;
    hardware_->dspIfSection()->SelectFilterTable(static_cast<std::uint32_t>(selected));
}

}  // namespace application
