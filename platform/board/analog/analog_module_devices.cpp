#include "platform/board/analog/analog_module_devices.h"

#include <cmath>
#include <utility>

namespace board {
namespace {

struct Layout {
    std::string_view name;
    std::uint8_t adc;
    std::vector<std::uint8_t> others;
};

const Layout& layoutOf(AnalogModuleKind kind) {
    static const std::array<Layout, 5> layouts = {{
        {"frontend-1", 0xC1, {0xC0, 0xC4}},
        {"frontend-2", 0xC3, {0xC2}},
        {"if-section", 0xC8, {0xC9, 0xCA}},
        {"preselector", 0xD0, {0xD1, 0xD2, 0xD3, 0x07}},
        {"if-panorama", 0xD8, {0xD9, 0xDA}},
    }};
    return layouts[static_cast<std::size_t>(kind)];
}

constexpr std::uint8_t kSynthesizer = 0xC0;
constexpr std::uint8_t kFrontend1Dac = 0xC4;
constexpr std::uint8_t kTestSwitches = 0xD2;
constexpr int kTuningVoltageChannel = 3;
constexpr int kFirstTestChannel = 2;
constexpr int kLastTestChannel = 4;

// The divider term the pre-tune carries for R (4 to 11): -1 to -5.
int dividerTerm(int r) { return 192 / r / 9 - 6; }

}  // namespace

std::optional<AnalogModuleKind> analogModuleKindNamed(std::string_view name) {
    for (int kind = 0; kind < 5; ++kind) {
        if (layoutOf(static_cast<AnalogModuleKind>(kind)).name == name) return static_cast<AnalogModuleKind>(kind);
    }
    return std::nullopt;
}

AnalogModuleDevices::AnalogModuleDevices(AnalogModuleKind kind, const AdcReadings& readings)
    : kind_(kind), readings_(readings) {
    const Layout& layout = layoutOf(kind);
    adcNumber_ = layout.adc;
    devices_.reserve(layout.others.size());
    for (std::uint8_t number : layout.others) devices_.push_back({number, {}});
    for (int channel = 0; channel < 8; ++channel) adc_.setChannel(channel, readings[static_cast<std::size_t>(channel)]);
    if (kind == AnalogModuleKind::frontend1) {
        device(kSynthesizer)->onWrite = [this](const std::vector<std::uint8_t>& write) {
            followSynthesizerWrite(write);
        };
        device(kFrontend1Dac)->onWrite = [this](const std::vector<std::uint8_t>& write) {
            if (write.size() != 2 || write[0] != 0) return;
            pretune_ = write[1];
            followTuningVoltage();
        };
    }
    if (kind == AnalogModuleKind::preselector) {
        device(kTestSwitches)->onWrite = [this](const std::vector<std::uint8_t>& write) { followTestSwitches(write); };
        followTestSwitches({0x03});
    }
}

void AnalogModuleDevices::plugInto(ByteBus& bus) {
    bus.plug(adcNumber_, adc_);
    for (Placed& placed : devices_) bus.plug(placed.number, placed.device);
}

RecordingDevice* AnalogModuleDevices::device(std::uint8_t number) {
    for (Placed& placed : devices_) {
        if (placed.number == number) return &placed.device;
    }
    return nullptr;
}

void AnalogModuleDevices::followSynthesizer(std::vector<DividerPlanRow> plan, std::array<OscillatorCurve, 3> curves,
                                            std::function<void(std::uint64_t)> tuned) {
    synthesizer_.follow(std::move(plan), std::move(curves));
    tuned_ = std::move(tuned);
}

// Each write ends with its register number. Register 0's first byte
// carries the sweep bit (bit 7); register 3's byte before its last two
// carries R - 4 in bits 7 to 5 and the fast-lock bit (bit 1), the next one
// the band code; register 5 holds bits 47 to 24 of the word, register 4
// (written last) bits 23 to 0.
void AnalogModuleDevices::followSynthesizerWrite(const std::vector<std::uint8_t>& write) {
    if (write.size() < 3) return;
    const auto bits = [&write](std::size_t first) {
        return std::uint64_t{write[first]} << 16 | std::uint64_t{write[first + 1]} << 8 | write[first + 2];
    };
    switch (write.back()) {
        case 0:
            if (write.size() == 3) synthesizer_.sweepMode((write[0] & 0x80) != 0);
            break;
        case 3: {
            const std::uint8_t c1 = write[write.size() - 3];
            dividerR_ = (c1 >> 5) + 4;
            if (const std::optional<int> band = oscillatorBandOf(write[write.size() - 2])) band_ = *band;
            followTuningVoltage();
            if ((c1 & 0x02) != 0) locked(synthesizer_.fastLock(pretune_, band_));
            break;
        }
        case 5:
            if (write.size() == 4) word_ = (word_ & 0xFFFFFF) | bits(0) << 24;
            break;
        case 4:
            if (write.size() != 5) break;
            word_ = (word_ & ~std::uint64_t{0xFFFFFF}) | bits(0);
            locked(synthesizer_.wordWritten(word_, dividerR_, band_));
            break;
        default:
            break;
    }
}

void AnalogModuleDevices::locked(std::optional<std::uint64_t> receiveHz) {
    if (!receiveHz || !synthesizer_.following()) return;
    followTuningVoltage();
    if (tuned_) tuned_(*receiveHz);
}

// The reading is in the ADC's upper bits: the driver takes bits 15 to 7 as
// DAC steps. Until the loop locks, the voltage is the pre-tune's, less the
// divider term; a locked loop holds it where the oscillator runs, however
// far the small steps since the last pre-tune have taken it.
void AnalogModuleDevices::followTuningVoltage() {
    const std::optional<double> held = synthesizer_.following() ? synthesizer_.tuningVoltage() : std::nullopt;
    const int steps = held ? static_cast<int>(std::lround(*held)) : pretune_ - dividerTerm(dividerR_);
    const int reading = (steps << 7) + readings_[kTuningVoltageChannel];
    adc_.setChannel(kTuningVoltageChannel, static_cast<std::uint16_t>(reading));
}

// Bit 0 of the switch byte is switch A inverted.
void AnalogModuleDevices::followTestSwitches(const std::vector<std::uint8_t>& write) {
    const bool switchA = !write.empty() && (write.back() & 0x01) == 0;
    for (int channel = kFirstTestChannel; channel <= kLastTestChannel; ++channel) {
        adc_.setChannel(channel, switchA ? readings_[static_cast<std::size_t>(channel)] : 0);
    }
    if (generatorSwitched_) generatorSwitched_(switchA);
}

}  // namespace board
