// The IF panorama's display: the trace analysis attached while the
// panorama is shown, its display edges, its averaging, and the marker
// searches that retune the receiver to a peak.

#include <algorithm>

#include "application/app/receiver_app.h"
#include "modules/controller/rx_hardware.h"

namespace application {
namespace {

constexpr std::int32_t kPanoramaMenu = 1;
constexpr std::int32_t kPanoramaDisplay = 2;
constexpr std::int32_t kTracesPerSecond = 20;

namespace MarkerSearch {
constexpr std::int16_t lowerPeak = 0;
constexpr std::int16_t upperPeak = 1;
constexpr std::int16_t highestPeak = 2;
}  // namespace MarkerSearch

}  // namespace

void CReceiverApp::ShowPanorama(bool shown) {
    if (shown) {
        traceAnalysis_->Attach(kTracesPerSecond);
    } else {
        traceAnalysis_->Detach();
    }
}

void CReceiverApp::SetDisplayMenu(std::int16_t menu, CReceiverListener*) {
    if (traceAnalysis_ == nullptr) return;
    ShowPanorama(menu == kPanoramaMenu || device_->GetDisplayMode() == kPanoramaDisplay);
}

void CReceiverApp::SetDisplayMode(std::int16_t mode, CReceiverListener*) {
    if (traceAnalysis_ == nullptr) return;
    ShowPanorama(mode == kPanoramaDisplay || device_->GetDisplayMenu() == kPanoramaMenu);
}

// The reference level is the display's top edge.
void CReceiverApp::SetIfpanRefLevel(std::int16_t level, CReceiverListener*) {
    if (traceAnalysis_ == nullptr) return;
    traceAnalysis_->lowerEdge = level * 10 - traceAnalysis_->range;
}

// A new range keeps the top edge where it is.
void CReceiverApp::SetIfpanRange(std::int16_t range, CReceiverListener*) {
    if (traceAnalysis_ == nullptr) return;
    traceAnalysis_->lowerEdge = traceAnalysis_->lowerEdge + traceAnalysis_->range - range * 10;
    traceAnalysis_->range = range * 10;
}

void CReceiverApp::SetIfpanAverageType(std::int16_t type, CReceiverListener*) {
    if (traceAnalysis_ == nullptr) return;
    hardware_->ConfigurePanorama(static_cast<std::uint16_t>(type));
}

// The peaks next to the receive frequency stand out of the noise, or above
// the squelch threshold while the squelch is on.
std::int32_t CReceiverApp::SearchPanorama(std::int16_t search) {
    CTraceAnalysis& analysis = *traceAnalysis_;
    const bool squelched = device_->GetSquelchState() != 0;
    const std::int32_t threshold = device_->GetSquelchThreshold();
    switch (search) {
        case MarkerSearch::highestPeak: return analysis.FindPeakAll();
        case MarkerSearch::lowerPeak:
            return squelched ? analysis.FindLowerPeak(threshold) : analysis.FindLowerPeakAboveNoise();
        case MarkerSearch::upperPeak:
            return squelched ? analysis.FindUpperPeak(threshold) : analysis.FindUpperPeakAboveNoise();
        default: return kNoPeak;
    }
}

void CReceiverApp::SetIfpanMarkerSearch(std::int16_t search, CReceiverListener*) {
    if (traceAnalysis_ == nullptr) return;
    receiver::CDevice& device = *device_;
    const std::int32_t offset = SearchPanorama(search);
    if (offset < -static_cast<std::int64_t>(device.GetMaxSpan())) return;
    const std::int64_t wanted = std::int64_t{device.GetFrequency()} + offset;
    const auto frequency = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(wanted, device.GetMinFrequency(), device.GetMaxFrequency()));
    SetFrequency(frequency, nullptr);
    device.SetFrequency(frequency, this);
}

}  // namespace application
