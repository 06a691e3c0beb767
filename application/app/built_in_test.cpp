// The built-in test as the receiver interface starts and stops it: the
// signal-path test holds the receiver in scan status 1 until it is
// switched off again, the full test runs within the call. A test that
// cannot run, or one asked for while a scan runs, is refused with its
// reason; the result flag tells the caller (1: refused or an error found).

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "modules/base/module_registry.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::uint8_t kPreselectorNotInstalled = 26;
constexpr std::uint8_t kNotDuringScan = 8;
constexpr std::uint8_t kNotDuringTest = 16;
constexpr std::uint8_t kSignalPathOk = 22;
constexpr std::uint8_t kWholeTestOk = 21;
constexpr std::int32_t kModuleFailed = 2;
constexpr std::int16_t kReport = 1;

constexpr StatusRecord kTestCannotRun{receiver::kHardwareMissing, kPreselectorNotInstalled, 0};

void setResult(std::int16_t* result, std::int16_t value) {
    if (result != nullptr) *result = value;
}

}  // namespace

void CReceiverApp::ReportTestStatus(const StatusRecord& status, CReceiverListener* sender) {
    device_->ReportStatus(status, this, sender);
}

void CReceiverApp::RefuseTest(const StatusRecord& reason, CReceiverListener* sender, std::int16_t* result) {
    ReportTestStatus(reason, sender);
    setResult(result, 1);
}

// Phase 1 of the device's self-test relay starts the signal-path test,
// phase 0 ends it; `report` 1 asks for the outcome to be reported.
void CReceiverApp::SetSelftest(std::int16_t value, std::int16_t report, CReceiverListener* sender,
                               std::int16_t* result) {
    setResult(result, 0);
    switch (device_->GetScanStatus()) {
        case ScanStatus::idle:
            if (value == 1) StartSignalPathTest(report, sender, result);
            return;
        case ScanStatus::builtInTest:
            if (value == 0) EndSignalPathTest(report, sender);
            return;
        case ScanStatus::running:
        case ScanStatus::holding:
            if (value == 1) RefuseTest({receiver::kSettingsConflict, kNotDuringScan, 0}, sender, result);
            return;
        default:
            return;
    }
}

void CReceiverApp::StartSignalPathTest(std::int16_t report, CReceiverListener* sender, std::int16_t* result) {
    StatusRecord outcome{};
    if (testSequencer_ == nullptr) return RefuseTest(kTestCannotRun, sender, result);
    testSequencer_->SaveSettings(sender);
    if (testSequencer_->RunSignalPathTest(outcome) == 0) return RefuseTest(kTestCannotRun, sender, result);
    device_->SetScanStatus(ScanStatus::builtInTest, this);
    if (outcome != StatusRecord{}) {
        if (report == kReport && !stopNoticed_) ReportTestStatus(outcome, sender);
        setResult(result, 1);
    } else if (report == kReport && sender == device_) {
        ReportTestStatus({0, kSignalPathOk, 0}, sender);
    }
}

// The test generator off, the settings back, and with `report` the
// status of every fitted module that failed.
void CReceiverApp::EndSignalPathTest(std::int16_t report, CReceiverListener* sender) {
    if (testSequencer_ != nullptr) {
        testSequencer_->StopTestGenerator();
        testSequencer_->RestoreSettings();
    }
    device_->SetScanStatus(ScanStatus::idle, this);
    if (report != kReport) return;
    for (std::int16_t type = 0; type < kModuleTypes; ++type) {
        StatusRecord ignored{};
        modules::CModule* module = registry_->FindByType(static_cast<std::uint32_t>(type));
        if (module != nullptr && device_->GetModuleStatus(type, &ignored) == kModuleFailed) {
            ReportTestStatus(module->GetStatus(), sender);
        }
    }
}

// The full test runs within the call, in scan status 1; the settings are
// put back and the scan status is 0 again afterwards, whether the test
// ran or not. A test the stop ended reports nothing and has not passed.
void CReceiverApp::SetTestStart(std::int16_t report, CReceiverListener* sender, std::int16_t* result) {
    setResult(result, 0);
    if (device_->GetScanStatus() != ScanStatus::idle) {
        return RefuseTest({receiver::kSettingsConflict, kNotDuringTest, 0}, sender, result);
    }
    if (testSequencer_ == nullptr) return RefuseTest(kTestCannotRun, sender, result);
    testSequencer_->SaveSettings(sender);
    device_->SetScanStatus(ScanStatus::builtInTest, this);
    if (testSequencer_->RunFullTest() == 0) {
        RefuseTest(kTestCannotRun, sender, result);
    } else if (stopNoticed_) {
        setResult(result, 1);
    } else {
        bool anyError = false;
        for (StatusRecord error = testSequencer_->FirstError(); error != StatusRecord{};
             error = testSequencer_->NextError()) {
            if (report == kReport) ReportTestStatus(error, sender);
            anyError = true;
        }
        if (anyError) {
            setResult(result, 1);
        } else if (report == kReport && sender == device_) {
            ReportTestStatus({0, kWholeTestOk, 0}, sender);
        }
    }
    testSequencer_->RestoreSettings();
    device_->SetScanStatus(ScanStatus::idle, this);
}

}  // namespace application
