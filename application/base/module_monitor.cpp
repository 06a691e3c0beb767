// The work of one application tick: one test point checked, failed modules
// that recovered given back their status, the selected test point shown,
// the temperature handed to the modules every 15 s and the power supply
// read every 3 s. Every value goes to the receiver object with the
// application as sender, so the object does not call the application back.

#include <array>

#include "application/base/receiver_app_base.h"
#include "modules/analog/frontend1_module.h"
#include "modules/base/module_registry.h"
#include "modules/small/dc_converter_module.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::uint32_t kAlwaysCheckedMask = 0x800;
constexpr std::int16_t kFailed = 2;
constexpr std::int32_t kMaxBatteryMinutes = 999;
constexpr std::int32_t kBatteryWarningMinutes = 10;
constexpr std::int16_t kNotEquipped = 2;
constexpr StatusRecord kDcConverterSilent{37, 25, 0};  // "Hardware error", "Communication error to DC Converter"
constexpr StatusRecord kBatteryLow{61, 28, 0};         // "Power fail", "Battery empty in less than 10 minutes"

// Thousandths of a degree to degrees, rounded half away from zero.
std::int32_t wholeDegrees(std::int32_t milli) { return (milli + (milli < 0 ? -500 : 500)) / 1000; }

}  // namespace

void CReceiverAppBase::MonitorModules() {
    checkNextTestPoint();
    recoverModules();
    showTestPoint();
    if (temperatureInterval_.Elapsed()) handOverTemperature();
    if (powerInterval_.Elapsed()) {
        checkPowerSupply();
        powerInterval_.Restamp();
    }
}

// A fault is reported once, when the module's status turns to FAIL. A
// module the registry does not hold under any type has no status element
// to mark.
void CReceiverAppBase::checkNextTestPoint() {
    modules::CTestPoint* faulty = registry_->CheckNextTestPoint(registry_->combinedTestMask() | kAlwaysCheckedMask);
    if (faulty == nullptr) return;
    modules::CModule* module = faulty->owner;
    const std::int32_t type = registry_->TypeOf(module);
    if (type < 0 || type >= kModuleTypes) return;
    const auto element = static_cast<std::int16_t>(type);
    if (device_->GetModuleStatus(element, nullptr) == kFailed) return;
    device_->SetModuleStatus(kFailed, element, this);
    device_->ReportStatus(module->GetStatus(), this, nullptr);
}

// The states are read in one go: a recovery changes its own module's state
// and the summaries of its group, which all lie before it, so none read
// here is changed before the loop comes to it.
void CReceiverAppBase::recoverModules() {
    std::array<std::int16_t, kModuleTypes> states{};
    device_->GetModuleStatuses(states);
    for (std::int16_t type = 0; type < kModuleTypes; ++type) {
        if (states[static_cast<std::size_t>(type)] != kFailed) continue;
        const modules::CModule* module = registry_->FindByType(static_cast<std::uint32_t>(type));
        if (module != nullptr && module->failed == 0) {
            device_->SetModuleStatus(static_cast<std::int16_t>(module->fittedState), type, this);
        }
    }
}

// Like the values, the limits' availability is written only when it
// changes: marking it again every tick would have the store save and show
// the parameter anew each time.
void CReceiverAppBase::markTestLimits(std::int16_t valid) {
    if (device_->GetTestLimitsValid() != valid) device_->SetTestLimitsValid(valid, this);
}

void CReceiverAppBase::showTestPoint() {
    const modules::CTestPoint* shown = selectedTestPoint_;
    if (shown == nullptr) {
        markTestLimits(0);
        return;
    }
    if (device_->GetTestResult() != shown->state) device_->SetTestResult(static_cast<std::int16_t>(shown->state), this);
    if (device_->GetTestPoint() != shown->value) device_->SetTestPoint(static_cast<std::int16_t>(shown->value), this);
    if (shown->selectedEntry < 0) {
        markTestLimits(0);
        return;
    }
    markTestLimits(1);
    const modules::TestLimit& entry = shown->limits[shown->selectedEntry];
    const std::int16_t limits[2] = {entry.minimum(), entry.maximum()};
    for (std::int16_t element = 0; element < 2; ++element) {
        if (device_->GetTestLimits(element, nullptr) != limits[element]) {
            device_->SetTestLimits(limits[element], element, this);
        }
    }
}

void CReceiverAppBase::handOverTemperature() {
    temperature_ = wholeDegrees(hardware_->frontend1()->ReadTemperature());
    hardware_->SetTemperature(temperature_);
    temperatureInterval_.Restamp();
}

// Without a DC CONVERTER the supply parameters show "absent"; while its
// controller does not answer, the fault is reported every 3 s and the
// supply parameters keep their values.
void CReceiverAppBase::checkPowerSupply() {
    auto* converter = static_cast<modules::CDcConverter*>(registry_->FindByType(modules::ModuleType::dcConverter));
    if (converter != nullptr && converter->CommunicationFault() != 0) {
        device_->ReportStatus(kDcConverterSilent, this, nullptr);
        return;
    }
    device_->SetPowerSource(static_cast<std::int16_t>(converter != nullptr ? converter->GetPowerSource() : 0), this);
    for (std::int16_t battery = 0; battery < 2; ++battery) {
        const std::int32_t state = converter != nullptr ? converter->GetBatteryState(battery) : kNotEquipped;
        const auto charge =
            static_cast<std::int32_t>(converter != nullptr ? converter->GetBatteryCharge(battery) : 0);
        device_->SetBatteryState(static_cast<std::int16_t>(state), battery, this);
        device_->SetBatteryCharge(static_cast<std::int16_t>(charge >= 0 && charge <= 100 ? charge : 0), battery,
                                  this);
    }
    const auto minutes = static_cast<std::int32_t>(converter != nullptr ? converter->GetBatteryTime() : 0xFFFF);
    if (minutes < 0 || minutes > kMaxBatteryMinutes) {
        device_->SetBatteryTimeValid(0, this);
        device_->SetBatteryTime(0, this);
        return;
    }
    if (minutes <= kBatteryWarningMinutes && minutes != device_->GetBatteryTime()) {
        device_->ReportStatus(kBatteryLow, this, nullptr);
    }
    device_->SetBatteryTimeValid(1, this);
    device_->SetBatteryTime(static_cast<std::int16_t>(minutes), this);
}

}  // namespace application
