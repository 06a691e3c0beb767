// The application's start: the sub-objects created once, in their order,
// around the receiver's own start-up; the stored settings of the digital
// scan, the IF panorama and the measurement handed to them; the refresh
// timer started. And the signals of the application's own timers.

#include "application/app/receiver_app.h"
#include "application/scan/scan_states.h"
#include "modules/base/module_registry.h"
#include "modules/board/cpld.h"
#include "modules/dsp/panorama_ddc.h"
#include "receiver/device/device.h"

namespace application {
namespace {

// The period is in microseconds: 200'000 is 200 ms, five refreshes a second.
constexpr std::uint32_t kRefreshPeriodUs = 200'000;
constexpr std::uint32_t kAfcIntervalUs = 1'000'000;
constexpr std::int16_t kExpansionRamFlag = 3;
constexpr receiver::StatusRecord kExpansionRamMissing{38, 27, 0};
constexpr std::int16_t kPanoramaMenu = 1;
constexpr std::int16_t kPanoramaDisplay = 2;
constexpr std::int16_t kSymbolicDisplay = 1;
constexpr std::uint32_t kSquelchLine = 0x02;

// An object that already exists is kept and the arguments go unused, so running CreateSubObjects
// again sets references anew without replacing the objects.
template <typename Object, typename... Arguments>
void createOnce(std::unique_ptr<Object>& object, Arguments&&... arguments) {
    if (object == nullptr) object = std::make_unique<Object>(std::forward<Arguments>(arguments)...);
}

}  // namespace

CReceiverApp::CReceiverApp() {
    afcInterval_.SetPeriod(kAfcIntervalUs);
    afcInterval_.Restamp();
}

// The base's tick runs first and its result is returned, with RunTickStep added behind it. The
// application's own timer signals go to HandleOwnTimer, and the remaining signals to the base
// unchanged.
std::int32_t CReceiverApp::HandleSignal(receiver::CGenericMessage* message) {
    const ose::SIGSELECT number = receiver::messageNumberOf(message->signalNumber);
    if (number == receiver::SIG_APP_TIMER) {
        const std::int32_t handled = CReceiverAppBase::HandleSignal(message);
        RunTickStep();
        return handled;
    }
    // The range test relies on the refresh, AFC and squelch timer numbers lying between these two
    // ends, with no foreign signal among them.
    if (number < SIG_APP_REFRESH_TIMER || number > SIG_APP_SQUELCH_TIMER) {
        return CReceiverAppBase::HandleSignal(message);
    }
    HandleOwnTimer(number, static_cast<receiver::TimerExpiry*>(message)->handle);
    // Own timer signals pass to CGeneric directly, bypassing CReceiverAppBase's handling.
    return CGeneric::HandleSignal(message);
}

// After the base's tick: the remote audio while no scan runs, the
// FASTLEVCW level list while one does.
void CReceiverApp::RunTickStep() {
    if (device_ == nullptr) return;
    if (device_->GetScanStatus() == ScanStatus::running) {
        FastLevelListStep();
    } else {
        RemoteAudioStep();
    }
}

// An object that already belongs to a process stays there. The qualified call runs CGeneric's own
// Attach even if the object's class overrides it.
void CReceiverApp::AttachHere(receiver::CGeneric& object) {
    if (object.OwnerProcess() == ose::no_process) object.receiver::CGeneric::Attach(OwnerProcess());
}

// Needs device_, hardware_ and registry_ set, since they are dereferenced unchecked. The order
// matters: measurementView_ exists before the scans that take a reference to it, and
// testSequencer_ has its parts before StartPanorama runs the start-up test.
void CReceiverApp::CreateSubObjects() {
    receiver::CDevice& device = *device_;
    createOnce(listScan_);
    listScan_->SetReferences(device, *this, *this, *hardware_);
    AttachHere(*listScan_);
    createOnce(fastLevelScan_);
    fastLevelScan_->SetReferences(device, *this, *hardware_);
    createOnce(measurementView_);
    measurementView_->SetReferences(device, *this, *this, *this, *hardware_);
    AttachHere(*measurementView_);
    createOnce(fixedFreqScan_);
    createOnce(freqScan_);
    createOnce(memScan_);
    createOnce(digitalScan_);
    for (CScanBase* scan : std::initializer_list<CScanBase*>{fixedFreqScan_.get(), freqScan_.get(), memScan_.get(),
                                                             digitalScan_.get()}) {
        scan->SetReferences(device, *this, *this, *measurementView_);
        AttachHere(*scan);
    }
    digitalScan_->SetParts(*hardware_, *this);
    createOnce(testSequencer_);
    if (testHardware_ == nullptr) testHardware_ = std::make_unique<CRxTestHardware>(*hardware_, *registry_);
    testSequencer_->SetParts(*this, device, *testHardware_);
    SpeechEncoder();
    CReceiverAppBase::StartUp();
    device.SetFieldStrengthStatus(0, this);
    // Without the expansion RAM the pointer stays null and a status is reported instead. The
    // tuning and antenna setters test for null, so the receiver works on without a table.
    if (antennaTable_ == nullptr) {
        if (device.GetEquipmentFlags(kExpansionRamFlag, nullptr) != 0) {
            CreateAntennaTable();
        } else {
            device.ReportStatus(kExpansionRamMissing, this, nullptr);
        }
    }
    // From here on stored values are read from the device and passed through the normal setters,
    // with the device itself named as the sender.
    SetDscanRefLevel(static_cast<std::int16_t>(device.GetDscanRefLevel()), &device);
    StartPanorama();
    SetDscanSpeed(static_cast<std::int16_t>(device.GetDscanSpeed()), &device);
    SetMeasureTime(device.GetMeasureTime(), &device);
    SetAverageTime(static_cast<std::int16_t>(device.GetMeasureTimeFlag()), &device);
    SetMeasureMode(static_cast<std::int16_t>(device.GetMeasureMode()), &device);
    StartRefreshTimer();
}

// With keepRecord the handle stays usable after expiry, which HandleOwnTimer needs to restart the
// same timer.
void CReceiverApp::StartRefreshTimer() {
    receiver::StartObjectTimer(*receiver::PublishedTimerDriver(), &refreshTimer_, kRefreshPeriodUs,
                               receiver::TimerMode::keepRecord, *this, SIG_APP_REFRESH_TIMER);
}

// The table starts from the device's present frequency, correction and antenna; later changes
// reach it through SetFrequency, SetAntennaCorrection and SetAntennaNumber.
void CReceiverApp::CreateAntennaTable() {
    receiver::CDevice& device = *device_;
    antennaTable_ = std::make_unique<CAntennaTable>();
    antennaTable_->SetDevice(&device);
    antennaTable_->Load();
    antennaTable_->SetFrequency(device.GetFrequency());
    antennaTable_->SetCorrection(device.GetAntennaCorrection());
    antennaTable_->SetAntenna(device.GetAntennaNumber());
}

// Without the IF panorama its display is turned away from the panorama;
// with it, the trace analysis takes the stored display settings and the
// built-in test checks the panorama's gain.
void CReceiverApp::StartPanorama() {
    receiver::CDevice& device = *device_;
    modules::CIfPanoramaDdc* ddc = PanoramaDdc();
    // Both modules are required: one alone is treated as no panorama, and traceAnalysis_ is not
    // created here.
    if (registry_->FindByType(modules::ModuleType::ifPanorama) == nullptr || ddc == nullptr) {
        // Only settings that point at the panorama are changed: menu 1 becomes 0 and display mode
        // 2 becomes 1, while other values stay as stored.
        if (device.GetDisplayMenu() == kPanoramaMenu) device.SetDisplayMenu(0, this);
        if (device.GetDisplayMode() == kPanoramaDisplay) device.SetDisplayMode(kSymbolicDisplay, this);
        return;
    }
    if (traceAnalysis_ == nullptr) traceAnalysis_ = std::make_unique<CTraceAnalysis>(*ddc);
    traceAnalysis_->SetReferences(device, *this, *hardware_);
    AttachHere(*traceAnalysis_);
    SetDisplayMenu(static_cast<std::int16_t>(device.GetDisplayMenu()), &device);
    // The flag tells which form of the span is in force: 0 restores the span value, anything else
    // the index.
    if (device.GetSpanFlag() == 0) {
        SetSpan(device.GetSpan(), &device);
    } else {
        SetSpanIndex(static_cast<std::int16_t>(device.GetSpanIndex()), &device);
    }
    SetIfpanRefLevel(static_cast<std::int16_t>(device.GetIfpanRefLevel()), &device);
    SetIfpanRange(static_cast<std::int16_t>(device.GetIfpanRange()), &device);
    SetIfpanAverageType(static_cast<std::int16_t>(device.GetIfpanAverageType()), &device);
    const receiver::StatusRecord tested = testSequencer_->RunStartUpTest();
    // A default-constructed record means the test has nothing to report; a result is also held
    // back once stopNoticed_ is set.
    if (tested != receiver::StatusRecord{} && !stopNoticed_) device.ReportStatus(tested, this, nullptr);
}

modules::CIfPanoramaDdc* CReceiverApp::PanoramaDdc() const {
    // The cast is unchecked and relies on the registry returning a CIfPanoramaDdc for this type; a
    // null result stays null.
    return static_cast<modules::CIfPanoramaDdc*>(registry_->FindByType(modules::ModuleType::ifPanoramaDdc));
}

bool CReceiverApp::PeriodicMeasurementRuns() const {
    return device_->GetMeasureMode() == MeasureMode::periodic && device_->GetOperatingMode() == OperatingMode::cw;
}

// The handle must match as well as the signal number, so an expiry still queued from a timer since
// cancelled or replaced is ignored.
void CReceiverApp::HandleOwnTimer(ose::SIGSELECT number, receiver::TimerHandle handle) {
    if (number == SIG_APP_REFRESH_TIMER && handle == refreshTimer_) {
        // A running periodic measurement skips the refresh, but the timer is restarted regardless,
        // so refreshing resumes by itself afterwards.
        if (!PeriodicMeasurementRuns()) RefreshMeasurement();
        receiver::RestartTimer(*receiver::PublishedTimerDriver(), refreshTimer_, 0);
    } else if (number == SIG_APP_AFC_TIMER && handle == afcTimer_) {
        afcTimer_ = receiver::kNoTimer;  // a one-shot: its record is free
        UpdateAfc();
        // Unlike the refresh timer, this one is not started again here while a periodic
        // measurement runs.
        if (!PeriodicMeasurementRuns()) StartAfcTimer();
    } else if (number == SIG_APP_SQUELCH_TIMER && handle == squelchHoldTimer_) {
        DropSquelchLine();
        // UpdateSquelchLine starts a new hold time only while the handle is kNoTimer, so a stale
        // handle here would block the next one.
        squelchHoldTimer_ = receiver::kNoTimer;
    }
}

// The mask selects the single bit 0x02 of the strobe register; the last argument is its new level,
// 0 here and 1 in RaiseSquelchLine.
void CReceiverApp::DropSquelchLine() { modules::CpldSetStrobeBits(*modules::DriverCpldShadow, kSquelchLine, 0); }

void CReceiverApp::RaiseSquelchLine() { modules::CpldSetStrobeBits(*modules::DriverCpldShadow, kSquelchLine, 1); }

}  // namespace application
