/*
 * Drives the second front end's control register and supplies its path gains and test-point
 * readings. The switch settings live in members, and a change to one resends the whole register
 * from them. Start sets the defaults, writes them out and then loads the path calibration that the
 * gain calculation uses later.
 */
#include "modules/analog/frontend2_module.h"

#include <optional>

#include "modules/analog/adc_reading.h"
#include "modules/analog/settle_timer.h"
#include "modules/identification/record_view.h"

namespace modules {
namespace {

constexpr std::uint32_t kControlClockHz = 10'000'000;
constexpr std::uint32_t kPowerUpWaitUs = 500'000;
constexpr std::uint16_t kPathRecord = 18006;

}  // namespace

void CFrontend2::Start() {
    paths_.fill({});
    CModuleAdc::Start();
    switch0_ = 1;
    s_.fill(0);
    testSwitch_ = 0;
    e0_ = e1_ = 1;
    WriteControl();
    SettleTimer().Wait(kPowerUpWaitUs);
    // The control register is already written here, so without a reader only the calibration is
    // skipped and the paths stay as reset above.
    if (reader == nullptr) return;
    // One record per path in chain order; the module has three paths, so a
    // further record has no place and is not read.
    RecordChain records(reader);
    std::int32_t read = 0;
    for (; read < kPaths; ++read) {
        const std::optional<RecordView> record = records.Next(kPathRecord);
        if (!record) break;
        paths_[static_cast<std::size_t>(read)] = {record->u16(8), record->i16(10), record->i16(12), record->i16(14),
                                                  record->u32(16)};
    }
    // A negative gain of a further path is stored relative to path 0.
    if (identity.variant() == 0 && read >= 2) {
        // Path 0 itself is never adjusted: with a gain of 120 there, a stored -20 becomes 100.
        for (std::size_t p = 1; p < paths_.size(); ++p) {
            if (paths_[p].gain < 0) paths_[p].gain = static_cast<std::int16_t>(paths_[p].gain + paths_[0].gain);
        }
    }
}

// Corrects the stored gain for temperature: a gain of 100 with a coefficient of 50, read 400 above
// the reference, gives 100 + 400 * 50 / 10,000 = 102. An unknown path leaves *out untouched.
std::int32_t CFrontend2::GetPathGain(std::int32_t path, std::int32_t* out) {
    if (path < 0 || path >= kPaths) return 0;
    const PathCalibration& p = paths_[static_cast<std::size_t>(path)];
    *out = p.gain + (temperature - p.reference) * p.coefficient / 10'000;
    return 0;
}

void CFrontend2::SetTestSwitch(std::int32_t on) {
    testSwitch_ = on != 0 ? 1 : 0;
    WriteControl();
}

// The bit is inverted: a nonzero argument clears it, and 0 restores the state set by Start.
void CFrontend2::SetSwitch0(std::int32_t on) {
    switch0_ = on == 0 ? 1 : 0;
    WriteControl();
}

// Packs switch0_ into bit 0 of the second byte, s_ from bit 1 upwards and testSwitch_ into bit 7.
// After Start the bytes are 0x03 and 0x01; turning the test switch on makes the second 0x81.
void CFrontend2::WriteControl() {
    std::uint8_t second = switch0_;
    for (std::size_t i = 0; i < s_.size(); ++i) second = static_cast<std::uint8_t>(second | s_[i] << (i + 1));
    second = static_cast<std::uint8_t>(second | testSwitch_ << 7);
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(e0_ | e1_ << 1), second};
    byteBusPort->SetClock(kControlClockHz);
    byteBusPort->Write(kControl, bytes, 2);
}

std::uint16_t CFrontend2::ReadAdcChannel(std::int32_t device, std::int32_t channel) {
    return ReadSettledAdcChannel(*this, device, channel);
}

// The shift keeps the upper ten bits of the 16-bit reading, so Calibrated receives 0 to 1023.
std::int32_t CFrontend2::ReadTestPoint(std::int32_t channel) { return Calibrated(ReadAdcChannel(kAdc, channel) >> 6); }

namespace {

std::optional<CFrontend2> theFrontend2;

}  // namespace

CModule* CreateFrontend2Module(CModuleRegistry* registry, CIdMemory* reader, std::int32_t address,
                               ModuleIdentity* identity) {
    // The module lives in static storage owned here; another call destroys the previous instance
    // and builds a new one in its place.
    CFrontend2& module = theFrontend2.emplace();
    module.TakeFromFactory(registry, reader, address, *identity, "FRONTEND2");
    return &module;
}

}  // namespace modules
