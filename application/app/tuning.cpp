// The receive frequency and the AUX output latch: tuning with the digital
// scan's marker, the frequency's AUX code, and the antenna number and AUX
// byte, which reach the latch only while it carries them.

#include "application/app/receiver_app.h"
#include "modules/base/module_registry.h"
#include "modules/small/processor_module.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::uint32_t kHzPerMhz = 1'000'000;
constexpr std::int32_t kAuxFrequencyCode = 0;
constexpr std::int32_t kAuxAntennaAndControl = 1;

// The decimal digit of `value` at `power` (1, 10, 100, 1000) at the
// latch bits from `shift` on.
AuxNibble digitAt(std::uint32_t value, std::uint32_t power, std::uint32_t shift) {
    return {static_cast<std::uint16_t>(0xFu << shift), static_cast<std::uint16_t>((value / power % 10) << shift)};
}

}  // namespace

void CReceiverApp::SetFrequency(std::uint32_t frequency, CReceiverListener* sender) {
    const std::int32_t suspended = SuspendPeriodicMeasurement();
    if (antennaTable_ != nullptr) antennaTable_->SetFrequency(frequency);
    if (digitalScan_ != nullptr) {
        digitalScan_->SetMarkerFrequency(frequency);
    } else {
        const std::int32_t column =
            CDigitalScan::FrequencyToColumn(device_->GetDscanStart(), device_->GetDscanStop(), frequency);
        device_->SetDscanMarkerColumn(static_cast<std::int16_t>(column), this);
        device_->SetScanDisplayFlag(0, this);
    }
    if (DigitalScanRuns()) return;
    hardware_->Tune(frequency, IsOutsideChange(sender) ? 1 : 0);
    if (device_->GetAuxMode() == kAuxFrequencyCode) WriteAuxFrequencyCode(frequency);
    afcInterval_.Restamp();
    if (suspended != 0) ResumePeriodicMeasurement();
}

// The frequency in whole MHz as four decimal digits: units and tens in the
// high byte, hundreds and thousands in the low byte (1234 MHz: 0x3412).
void CReceiverApp::WriteAuxFrequencyCode(std::uint32_t frequency) {
    auto* processor = static_cast<modules::CProcessorModule*>(registry_->FindByType(modules::ModuleType::processor));
    const std::uint32_t mhz = frequency / kHzPerMhz;
    if (processor == nullptr || processor->auxFrequencyCode == mhz) return;
    processor->auxFrequencyCode = mhz;
    writeAuxNibbles({digitAt(mhz, 1, 8), digitAt(mhz, 10, 12), digitAt(mhz, 100, 0), digitAt(mhz, 1000, 4)});
}

void CReceiverApp::SetAntennaNumber(std::int16_t antenna, CReceiverListener* sender) {
    if (device_->GetAuxMode() == kAuxAntennaAndControl) CReceiverAppBase::SetAntennaNumber(antenna, sender);
    if (antennaTable_ != nullptr) antennaTable_->SetAntenna(antenna);
}

void CReceiverApp::SetAuxByte(std::int16_t value, CReceiverListener* sender) {
    if (device_->GetAuxMode() == kAuxAntennaAndControl) CReceiverAppBase::SetAuxByte(value, sender);
}

void CReceiverApp::SetAuxMode(std::int16_t mode, CReceiverListener* sender) {
    if (mode == kAuxFrequencyCode) {
        WriteAuxFrequencyCode(device_->GetFrequency());
    } else if (mode == kAuxAntennaAndControl) {
        SetAntennaNumber(static_cast<std::int16_t>(device_->GetAntennaNumber()), sender);
        SetAuxByte(static_cast<std::int16_t>(device_->GetAuxByte()), sender);
    }
}

void CReceiverApp::SetAntennaCorrection(std::int16_t selector, CReceiverListener*) {
    if (antennaTable_ != nullptr) antennaTable_->SetCorrection(selector);
}

}  // namespace application
