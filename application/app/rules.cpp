// The rules every setting follows: the scan state it looks at, and who
// made the change.

#include "application/app/receiver_app.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int16_t kScanRunning = 2;
constexpr std::int16_t kDigitalScanMode = 3;

}  // namespace

bool CReceiverApp::DigitalScanRuns() const {
    return device_->GetScanStatus() == kScanRunning && device_->GetOperatingMode() == kDigitalScanMode;
}

// The receiver object passes on changes from the front panel, and a
// remote session's from its requests; the application and its scans call
// with no sender or as themselves.
bool CReceiverApp::IsOutsideChange(const CReceiverListener* sender) const {
    return sender != nullptr && sender != this;
}

}  // namespace application
