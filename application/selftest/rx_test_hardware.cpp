// The built-in test's view of the receiver's own hardware, through the
// hardware controller and the modules it drives.

#include "application/selftest/test_hardware.h"

#include "modules/analog/frontend1_module.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/analog/if_section_module.h"
#include "modules/analog/preselector_module.h"
#include "modules/base/module_registry.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/if_section.h"

namespace application {

CRxTestHardware::CRxTestHardware(modules::CRxHardware& hardware, modules::CModuleRegistry& registry)
    : hardware_(hardware), registry_(registry) {}

std::uint64_t CRxTestHardware::FirstTestPoint(std::int32_t* expected) {
    *expected = 0;
    // Without a preselector both the answer and the expected level are 0, which a caller's loop
    // over the test points takes as the end.
    return hardware_.preselector() != nullptr ? hardware_.preselector()->FirstTestPoint(expected) : 0;
}

std::uint64_t CRxTestHardware::NextTestPoint(std::int32_t* expected) {
    *expected = 0;
    return hardware_.preselector() != nullptr ? hardware_.preselector()->NextTestPoint(expected) : 0;
}

std::uint64_t CRxTestHardware::TestPointHere(std::int32_t* expected) {
    std::uint64_t frequency = 0;
    *expected = 0;
    // The nearest test point is sought from the frequency the hardware controller holds, not from
    // a setting passed in. Without a preselector the frequency stays 0, and the sequencer then
    // skips the signal-path test.
    if (hardware_.preselector() != nullptr) {
        hardware_.preselector()->GetNearestTestPoint(hardware_.frequency(), &frequency, expected);
    }
    return frequency;
}

std::uint32_t CRxTestHardware::FirstTestBandwidth() { return hardware_.ifSection()->FirstTestBandwidth(); }

std::uint32_t CRxTestHardware::NextTestBandwidth() { return hardware_.ifSection()->NextTestBandwidth(); }

void CRxTestHardware::SettleIfDsp() {
    std::int32_t level = 0;
    // Called for the measurement it makes; the level itself is dropped, and the sequencer reads it
    // afterwards through ReadLevel.
    hardware_.dspIfSection()->MeasureLevel(&level, nullptr);
}

std::int32_t CRxTestHardware::SynthesizerUnlocked() {
    std::int16_t expected = 0;
    std::int16_t measured = 0;
    std::int16_t difference = 0;
    // The three voltages are only there because the check wants somewhere to put them; the answer
    // alone tells the lock state.
    return hardware_.frontend1()->CheckTuningVoltage(&expected, &measured, &difference);
}

std::int32_t CRxTestHardware::ReadLevel() { return hardware_.GetLevel(); }

std::int32_t CRxTestHardware::ReadPanoramaLevel() { return hardware_.GetPanoramaLevel(); }

std::int32_t CRxTestHardware::TestGeneratorOn(std::int32_t mode) { return hardware_.StartPreselectorTest(mode); }

void CRxTestHardware::TestGeneratorOff() { hardware_.EndPreselectorTest(); }

std::int32_t CRxTestHardware::CheckTestResults(modules::CTestResults& results) {
    return hardware_.CheckTestResults(&results);
}

std::int32_t CRxTestHardware::CheckTestResultsAttenuated(modules::CTestResults& results) {
    // Judges the full test's second pass, measured with attenuator setting 0, so it goes to a
    // different check from the first pass.
    return hardware_.CheckPreselectorTestResults(&results);
}

receiver::StatusRecord CRxTestHardware::CheckIfGain() { return hardware_.CheckIfGain(); }

bool CRxTestHardware::PanoramaCalibrated() {
    // The cast is unchecked and relies on the registry answering a CIfPanorama, or null, for this
    // type. A missing panorama counts as not calibrated, so the start-up test still runs on a
    // receiver without one.
    const auto* panorama = static_cast<modules::CIfPanorama*>(registry_.FindByType(modules::ModuleType::ifPanorama));
    return panorama != nullptr && panorama->hasStoredCalibration();
}

}  // namespace application
