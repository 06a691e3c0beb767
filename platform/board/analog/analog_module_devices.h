#pragma once
// The devices an analog module carries on the byte bus, as its driver meets
// them: a serial monitor ADC and write-only registers.
//
//   FRONTEND 1   ADC 0xC1; synthesizer and control registers 0xC0, DAC 0xC4
//   FRONTEND2    ADC 0xC3; control register 0xC2
//   IF SECTION   ADC 0xC8; initialisation 0xC9, reference switch 0xCA
//   PRESELECTOR  ADC 0xD0; filter path 0xD1, test switches 0xD2, tracking
//                DAC 0xD3, DAC latch 0x07
//   IF PANORAMA  ADC 0xD8; initialisation 0xD9, control register 0xDA
//
// The ADC answers the rack's readings (raw 16-bit words), with two
// behaviours of the hardware behind it: FRONTEND 1's oscillator tuning
// voltage (channel 3) stands where the pre-tune DAC (channel 0) put it,
// less the divider term of the R the synthesizer runs with, until the loop
// locks, and then where the locked oscillator needs it on its band's
// tuning curve (with the synthesizer followed); the rack's reading of
// channel 3 is added to it (0 for a sound module); the
// PRESELECTOR's test-generator channels 2 to 4 carry their readings only
// while test switch A is on.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/board/analog/recording_device.h"
#include "platform/board/analog/synthesizer_model.h"
#include "platform/board/logic/byte_bus.h"

namespace board {

enum class AnalogModuleKind { frontend1, frontend2, ifSection, preselector, ifPanorama };

using AdcReadings = std::array<std::uint16_t, 8>;

// The rack's names: frontend-1, frontend-2, if-section, preselector,
// if-panorama.
std::optional<AnalogModuleKind> analogModuleKindNamed(std::string_view name);

class AnalogModuleDevices {
public:
    AnalogModuleDevices(AnalogModuleKind kind, const AdcReadings& readings);
    AnalogModuleDevices(const AnalogModuleDevices&) = delete;
    AnalogModuleDevices& operator=(const AnalogModuleDevices&) = delete;

    // The devices must stay where they are while plugged.
    void plugInto(ByteBus& bus);

    AnalogModuleKind kind() const { return kind_; }
    std::uint8_t adcNumber() const { return adcNumber_; }
    MonitorAdc& adc() { return adc_; }
    // The write-only device at `number`, or none.
    RecordingDevice* device(std::uint8_t number);
    // FRONTEND 1: the synthesizer's divider plan and its oscillators'
    // tuning curves, and who is told the receive frequency each time the
    // oscillator locks.
    void followSynthesizer(std::vector<DividerPlanRow> plan, std::array<OscillatorCurve, 3> curves,
                           std::function<void(std::uint64_t)> tuned);
    const SynthesizerModel& synthesizer() const { return synthesizer_; }
    // PRESELECTOR: who is told each time test switch A, which couples the
    // test generator in, is switched.
    void followTestGenerator(std::function<void(bool)> switched) { generatorSwitched_ = std::move(switched); }

private:
    struct Placed {
        std::uint8_t number;
        RecordingDevice device;
    };

    void followTuningVoltage();
    void followSynthesizerWrite(const std::vector<std::uint8_t>& write);
    void locked(std::optional<std::uint64_t> receiveHz);
    void followTestSwitches(const std::vector<std::uint8_t>& write);

    AnalogModuleKind kind_;
    AdcReadings readings_;
    std::uint8_t adcNumber_ = 0;
    MonitorAdc adc_;
    std::vector<Placed> devices_;
    std::uint8_t pretune_ = 0;
    int dividerR_ = 4;
    int band_ = 0;
    std::uint64_t word_ = 0;
    SynthesizerModel synthesizer_;
    std::function<void(std::uint64_t)> tuned_;
    std::function<void(bool)> generatorSwitched_;
};

}  // namespace board
