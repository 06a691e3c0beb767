// The base application's reaction to the interface operations that touch
// the hardware. Levels come in dBuV and go to the IF signal processor in
// 0.1 dBuV plus the receiver's gain correction; the receiver hardware
// controller keeps the settings without the correction, to send them again
// whenever the correction changes.

#include "application/base/receiver_app_base.h"
#include "modules/analog/if_section_module.h"
#include "modules/base/module_registry.h"
#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/dsp/if_section.h"
#include "modules/small/processor_module.h"
#include "receiver/device/bandwidth_table.h"
#include "receiver/device/device.h"

namespace application {
namespace {

constexpr std::int32_t kTonePitch = 500;
// The two masks differ only in bit 10 (0x400), which is set for the tone alone.
constexpr std::uint32_t kToneOnlyMask = 0x7FF;
constexpr std::uint32_t kToneWithAfMask = 0x3FF;
constexpr std::uint16_t kAntennaTensBits = 0xF000;
constexpr std::uint16_t kAntennaUnitsBits = 0x0F00;
constexpr std::uint16_t kAuxHighBits = 0x00F0;
constexpr std::uint16_t kAuxLowBits = 0x000F;
// A code no frequency band produces: the next frequency change writes the
// AUX output again.
constexpr std::uint32_t kAuxCodeNone = 1'000'000;

// Negative values wrap: bandwidth index -1 reaches SelectFilter as 0xFFFFFFFF, far above a real
// row, and not as row 0.
std::uint32_t asUnsigned(std::int32_t value) { return static_cast<std::uint32_t>(value); }

}  // namespace

std::int32_t CReceiverAppBase::correction() { return hardware_->UpdateLevelCorrection(); }

// Unlike squelch and tone, the gain goes out in whole dB: with correction -37 and level 30, (-37 +
// 300) / 10 gives 26, the fraction cut towards zero. The stored setting is 300, without the
// correction, so that a later correction is not added on top of an old one.
void CReceiverAppBase::setGain(std::int32_t mode, std::int32_t mgcLevel) {
    hardware_->dspIfSection()->SetGainControl(asUnsigned(mode), (correction() + mgcLevel * 10) / 10);
    hardware_->SetGainControlSetting(mode, mgcLevel * 10);
}

void CReceiverAppBase::setSquelch(std::int32_t state, std::int32_t threshold) {
    // The sum must fit in 16 bits. Threshold 20 with correction -37 sends 163, while 200 is
    // stored.
    const auto corrected = static_cast<std::int16_t>(correction() + threshold * 10);
    hardware_->dspIfSection()->SetSquelch(asUnsigned(state), corrected);
    hardware_->SetSquelchSetting(state, threshold * 10);
}

void CReceiverAppBase::setLevelTone(std::int32_t state, std::int32_t threshold) {
    hardware_->dspIfSection()->SetLevelTone(asUnsigned(state), kTonePitch, correction() + threshold * 10);
    hardware_->SetLevelToneSetting(state, kTonePitch, threshold * 10);
}

void CReceiverAppBase::SetDemodulation(std::int16_t value, CReceiverListener*) {
    hardware_->dspIfSection()->SetDemodulation(asUnsigned(value));
}

// Mode and level travel together, so each of these two setters takes the changed half from its
// argument and the other half from the receiver object. The squelch and tone setters below work
// the same way.
void CReceiverAppBase::SetGainControlMode(std::int16_t value, CReceiverListener*) {
    setGain(value, device_->GetMgcLevel());
}

void CReceiverAppBase::SetMgcLevel(std::int16_t value, CReceiverListener*) {
    setGain(device_->GetGainControlMode(), value);
}

void CReceiverAppBase::SetBandwidthIndex(std::int16_t value, CReceiverListener*) {
    hardware_->dspIfSection()->SelectFilter(asUnsigned(value));
    // The filter is selected before the new correction is taken, and the bandwidth is stored last.
    hardware_->TakeNewCorrection();
    receiver::StatusRecord status{};
    const std::int32_t bandwidth = receiver::IfBandwidthTable->GetBandwidth(value, &status);
    device_->SetBandwidth(bandwidth, this);
}

// A bandwidth no row fits gives index -1, which the signal processor and
// the receiver object refuse.
void CReceiverAppBase::SetBandwidth(std::int32_t value, CReceiverListener* sender) {
    receiver::StatusRecord status{};
    const auto index = static_cast<std::int16_t>(receiver::IfBandwidthTable->FindNearest(&status, value));
    // Called directly because the store below names the application as sender, which keeps the
    // object from calling back; without this call no filter would be selected. It also stores the
    // table's bandwidth for the row, which may differ from the one requested.
    SetBandwidthIndex(index, sender);
    device_->SetBandwidthIndex(index, this);
}

void CReceiverAppBase::SetSquelchState(std::int16_t value, CReceiverListener*) {
    setSquelch(value, device_->GetSquelchThreshold());
}

void CReceiverAppBase::SetSquelchThreshold(std::int16_t value, CReceiverListener*) {
    setSquelch(device_->GetSquelchState(), value);
}

void CReceiverAppBase::SetAttenuator(std::int16_t value, CReceiverListener*) {
    // Only 1 switches the attenuator on; any other value counts as off, and the receiver object is
    // told the resulting state, not the request.
    const std::int16_t on = value == 1 ? 1 : 0;
    hardware_->SetAttenuator(on);
    device_->SetAttenuatorActive(on, this);
}

void CReceiverAppBase::SetToneState(std::int16_t value, CReceiverListener*) {
    setLevelTone(value, device_->GetToneThreshold());
}

void CReceiverAppBase::SetToneThreshold(std::int16_t value, CReceiverListener*) {
    setLevelTone(device_->GetToneState(), value);
}

void CReceiverAppBase::SetDetector(std::int16_t value, CReceiverListener*) {
    hardware_->dspIfSection()->SetDetector(asUnsigned(value));
    hardware_->SetDetectorSetting(value);
}

void CReceiverAppBase::SetFrequency(std::uint32_t value, CReceiverListener*) { hardware_->Tune(value, 1); }

void CReceiverAppBase::SetToneControl(std::int16_t value, CReceiverListener*) {
    hardware_->dspIfSection()->SetToneMix(value == 0 ? kToneOnlyMask : kToneWithAfMask);
}

void CReceiverAppBase::SetTestPointIndex(std::int16_t value, CReceiverListener*) {
    // The parameter counts from 1 and the registry from 0, so 1 selects test point 0. Below 1
    // nothing is selected, and the group name stays as it was.
    if (value < 1) {
        selectedTestPoint_ = nullptr;
        return;
    }
    selectedTestPoint_ = registry_->TestPointByIndex(asUnsigned(value - 1));
    if (selectedTestPoint_ != nullptr) device_->StoreTestGroupName(selectedTestPoint_->owner->identity.name());
}

void CReceiverAppBase::SetReferenceSource(std::int16_t value, CReceiverListener*) {
    if (auto* ifSection = static_cast<modules::CIfSection*>(registry_->FindByType(modules::ModuleType::ifSection))) {
        // The sense is inverted: 0 selects the external reference, any other value the internal
        // one. Without an IF section nothing happens.
        ifSection->SetExternalReference(value == 0 ? 1 : 0);
    }
}

void CReceiverAppBase::SetAntennaNumber(std::int16_t value, CReceiverListener*) {
    // The number is split into decimal digits, one per nibble: 42 gives 0x4000 and 0x0200. A
    // negative value is first taken modulo 256.
    const std::uint32_t antenna = static_cast<std::uint16_t>(value) % 256;
    writeAuxLatch(kAntennaTensBits, static_cast<std::uint16_t>((antenna / 10) << 12), kAntennaUnitsBits,
                  static_cast<std::uint16_t>((antenna % 10) << 8));
}

void CReceiverAppBase::SetAuxByte(std::int16_t value, CReceiverListener*) {
    const auto bits = static_cast<std::uint16_t>(value);
    writeAuxLatch(kAuxHighBits, bits & kAuxHighBits, kAuxLowBits, bits & kAuxLowBits);
}

// The shadow is shared with the hardware code: it changes with interrupts
// disabled, one nibble at a time, and goes out whole after each.
void CReceiverAppBase::writeAuxNibbles(std::initializer_list<AuxNibble> nibbles) {
    const bool wereEnabled = ose::disable_interrupts();
    std::uint32_t& shadow = modules::DriverCpldShadow->applicationRegister;
    for (const AuxNibble& nibble : nibbles) {
        // The bits are not masked here, so callers must pass only bits inside the nibble's mask,
        // or neighbouring nibbles would change.
        shadow = (shadow & ~std::uint32_t{nibble.mask}) | nibble.bits;
        modules::BoardBus().write16(modules::kCpldAuxLatch, static_cast<std::uint16_t>(shadow));
    }
    // Restoring the earlier state, not simply enabling, lets this run with interrupts already
    // disabled.
    ose::restore_interrupts(wereEnabled);
}

void CReceiverAppBase::writeAuxLatch(std::uint16_t firstMask, std::uint16_t first, std::uint16_t secondMask,
                                     std::uint16_t second) {
    // The latch briefly holds the new first nibble with the old second one: antenna 42 to 57
    // passes through 0x5200 before 0x5700.
    writeAuxNibbles({{firstMask, first}, {secondMask, second}});
    if (auto* processor =
            static_cast<modules::CProcessorModule*>(registry_->FindByType(modules::ModuleType::processor))) {
        processor->auxFrequencyCode = kAuxCodeNone;
    }
}

}  // namespace application
