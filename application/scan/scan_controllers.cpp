/*
 * Places a frequency on the digital scan's graph, gives the receiver object the marker's column,
 * and follows the scan's run state. The state changes only on start, resume and stop; the other
 * events leave it as it is.
 */
#include "application/scan/scan_controllers.h"

#include "receiver/device/device.h"

namespace application {

std::int32_t CDigitalScan::FrequencyToColumn(std::uint32_t start, std::uint32_t stop, std::uint32_t frequency) {
    // Also keeps the division from a zero width: with start equal to stop, no frequency gets past
    // this test.
    if (frequency < start || frequency >= stop) return kOffGraphColumn;
    // The product is formed in 64 bits, since a wide span times the column count could overflow
    // 32. Halfway through the range gives half of kOffGraphColumn, rounded down.
    return static_cast<std::int32_t>(std::int64_t{frequency - start} * kOffGraphColumn / (stop - start));
}

std::int32_t CDigitalScan::SetMarkerFrequency(std::uint32_t frequency) {
    const std::int32_t column = FrequencyToColumn(device_->GetDscanStart(), device_->GetDscanStop(), frequency);
    device_->SetDscanMarkerColumn(static_cast<std::int16_t>(column), application_);
    device_->SetScanDisplayFlag(0, application_);
    return column;
}

void CDigitalScan::HandleEvent(std::int32_t event) {
    if (event == ScanEvent::start || event == ScanEvent::resume) {
        state_ = ScanState::scanning;
    } else if (event == ScanEvent::stop) {
        state_ = ScanState::idle;
    }
}

}  // namespace application
