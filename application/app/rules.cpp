// The rules every setting follows: the scan state it looks at, and who
// made the change.

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "receiver/device/device.h"

namespace application {

bool CReceiverApp::DigitalScanRuns() const {
    return device_->GetScanStatus() == ScanStatus::running && device_->GetOperatingMode() == OperatingMode::dscan;
}

// The receiver object passes on changes from the front panel, and a
// remote session's from its requests; the application and its scans call
// with no sender or as themselves.
bool CReceiverApp::IsOutsideChange(const CReceiverListener* sender) const {
    return sender != nullptr && sender != this;
}

}  // namespace application
