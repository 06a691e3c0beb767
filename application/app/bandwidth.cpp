// The IF bandwidth around the base's reaction: the digital scan's span
// follows it under automatic resolution, and the IF panorama's span
// follows it while the span is not set on its own; the panorama's span
// through the panorama span table.

#include <algorithm>

#include "application/app/receiver_app.h"
#include "modules/dsp/panorama_ddc.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"

namespace application {

// The digital scan shows 190 columns (189 when its first channel is set)
// of the IF bandwidth each, half of them as its span, centred on the
// receive frequency as far as the frequency range lets it. The span is
// never below the scan's minimum (the narrowest bandwidth over 189
// columns is): the receiver refuses every later request while its range
// is narrower.
void CReceiverApp::FollowBandwidthWithDigitalScan(std::int32_t bandwidth) {
    if (device_->GetDscanResolutionAuto() != 1) return;
    const std::int64_t columns = device_->GetDscanFirstChannel() != 0 ? kGraphColumns - 1 : std::int64_t{kGraphColumns};
    const std::int64_t width = std::int64_t{bandwidth} * columns;
    const std::int64_t span = std::max(width / 2, std::int64_t{device_->GetMinDscanSpan()});
    const std::int64_t lowest = std::int64_t{device_->GetMinFrequency()} + span / 2;
    const std::int64_t highest = std::int64_t{device_->GetMaxFrequency()} - span / 2;
    const std::int64_t centre = std::min(std::max(std::int64_t{device_->GetFrequency()}, lowest), highest);
    device_->SetDscanSpan(static_cast<std::uint32_t>(span), this);
    device_->SetDscanCenter(static_cast<std::uint32_t>(centre), this);
    SetDscanSpan(static_cast<std::uint32_t>(span), nullptr);
}

void CReceiverApp::SetBandwidthIndex(std::int16_t index, CReceiverListener* sender) {
    WhileSuspended([&] {
        WithDigitalScanRestart(sender, [&] { CReceiverAppBase::SetBandwidthIndex(index, sender); });
        receiver::StatusRecord ignored{};
        FollowBandwidthWithDigitalScan(receiver::IfBandwidthTable->GetBandwidth(index, &ignored));
        if (traceAnalysis_ != nullptr && device_->GetSpanFlag() == 0 && IsOutsideChange(sender)) {
            SetSpanIndex(index, sender);
        }
    });
}

void CReceiverApp::SetBandwidth(std::int32_t bandwidth, CReceiverListener* sender) {
    WhileSuspended([&] {
        WithDigitalScanRestart(sender, [&] { CReceiverAppBase::SetBandwidth(bandwidth, sender); });
        FollowBandwidthWithDigitalScan(bandwidth);
    });
}

// While the span follows the bandwidth (span flag 0), a change from
// outside takes the span nearest to the IF bandwidth instead.
void CReceiverApp::SetSpanIndex(std::int16_t index, CReceiverListener* sender) {
    if (traceAnalysis_ == nullptr) return;
    const receiver::CBandwidthTable& spans = *receiver::IfPanoramaSpanTable;
    std::int32_t selected = index;
    receiver::StatusRecord status{};
    if (device_->GetSpanFlag() == 0 && IsOutsideChange(sender)) {
        const std::int32_t nearest = spans.FindNearest(&status, device_->GetBandwidth());
        if (nearest >= 0) selected = nearest;
    }
    PanoramaDdc()->SetSpan(selected);
    device_->SetSpan(spans.GetBandwidth(selected, &status), this);
}

void CReceiverApp::SetSpan(std::int32_t span, CReceiverListener* sender) {
    if (traceAnalysis_ == nullptr) return;
    receiver::StatusRecord ignored{};
    const auto index = static_cast<std::int16_t>(receiver::IfPanoramaSpanTable->FindNearest(&ignored, span));
    SetSpanIndex(index, sender);
    device_->SetSpanIndex(index, this);
}

}  // namespace application
