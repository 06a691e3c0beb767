// A change of screen in the menus, the main screen to the frequency scan's
// screen and back, as the receiver asks for it when its operating mode
// changes, against window 0 hidden and shown again (the whole display
// composed and sent twice: an update alone sends only what drawing
// changed), side by side in each iteration, on the firmware with a display
// panel booted in this process. The counters give both rates and how many
// full repaints a change of screen costs.
//
// The same change pressed on the panel (SK2 on the main screen, ESC on the
// scan's), from the key leaving the panel's controller to the new screen
// built and on the display, beside the change asked for on the receiver's
// side (its operating mode set, which writes the granted menu state as the
// softkey's wanted one is answered); and the boot to the main screen.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/booted_firmware.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "bench/quiet_output.h"
#include "graphics/windows/window.h"
#include "platform/board/rack/rack_description.h"
#include "receiver/device/device.h"
#include "screens/navigation/menu.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/in_receiver_loop.h"

namespace {

using Clock = std::chrono::steady_clock;
using InReceiver = programs::testing::InReceiverLoop;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kFrequencyScanScreen = 14;
constexpr std::int16_t kFrequencyScanMode = 2;
constexpr std::int16_t kFixedFrequencyMode = 0;

void awaitScreen(std::int16_t menu) {
    while (screens::menu_currentMenu() != menu || !screens::menu_isIdle()) ose::delay(1);
}

double screenChangeSeconds() {
    const Clock::time_point begun = Clock::now();
    InReceiver::run([] { receiver::TheDevice().SetOperatingMode(kFrequencyScanMode, nullptr); });
    awaitScreen(kFrequencyScanScreen);
    InReceiver::run([] { receiver::TheDevice().SetOperatingMode(kFixedFrequencyMode, nullptr); });
    awaitScreen(kMainScreen);
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

// Two full repaints: window 0 hidden (the display composed without it) and
// shown again as it was.
double repaintSeconds() {
    graphics::WindowStatus status{};
    graphics::window_getStatus(0, kernel::argumentOf(&status));
    const Clock::time_point begun = Clock::now();
    graphics::window_hidden(0, kernel::kNoArgument);
    if (status.letter == 'F') {
        graphics::window_active(0, kernel::kNoArgument);
    } else {
        graphics::window_passive(0, kernel::kNoArgument);
    }
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

void MainScreenToFrequencyScanAndBack(benchmark::State& state) {
    const test_support::TemporaryFolder folder("menu_screens_bench");
    const std::filesystem::path nvramPath = folder / "firmware.nvram";
    double changes = 0;
    double repaints = 0;
    {
        QuietOutput quiet;
        runBootedFirmware(
            nvramPath, 65536,
            [&](programs::FirmwareBoard&) {
                awaitScreen(kMainScreen);
                for (auto _ : state) {
                    changes += screenChangeSeconds();
                    repaints += repaintSeconds();
                }
            },
            board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack"));
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["changes_per_s"] = rounds / changes;
    state.counters["repaints_per_s"] = 2 * rounds / repaints;
    state.counters["repaints_per_change"] = 2 * changes / repaints;
}
BENCHMARK(MainScreenToFrequencyScanAndBack)->UseRealTime()->Unit(benchmark::kMillisecond);

void pressKey(board::FrontPanelController& panel, std::string_view legend) {
    for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
        if (key.name != legend) continue;
        const std::uint8_t code = board::panel::controllerKey(key.row, key.column);
        panel.pressKey(code);
        panel.releaseKey(code);
    }
}

double pressedChangeSeconds(board::FrontPanelController& panel) {
    const Clock::time_point begun = Clock::now();
    pressKey(panel, "SK2");
    awaitScreen(kFrequencyScanScreen);
    pressKey(panel, "ESC");
    awaitScreen(kMainScreen);
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

void SoftkeyPressedAgainstModeSet(benchmark::State& state) {
    const test_support::TemporaryFolder folder("menu_screens_bench");
    double pressed = 0;
    double set = 0;
    {
        QuietOutput quiet;
        runBootedFirmware(
            folder / "firmware.nvram", 65536,
            [&](programs::FirmwareBoard&, board::FrontPanelController& panel) {
                awaitScreen(kMainScreen);
                for (auto _ : state) {
                    pressed += pressedChangeSeconds(panel);
                    set += screenChangeSeconds();
                }
            },
            board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack"));
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["pressed_ms"] = 1000 * pressed / (2 * rounds);
    state.counters["mode_set_ms"] = 1000 * set / (2 * rounds);
    state.counters["pressed_per_mode_set"] = pressed / set;
}
BENCHMARK(SoftkeyPressedAgainstModeSet)->UseRealTime()->Unit(benchmark::kMillisecond);

// From power-on to the main screen, which the receiver selects 30 s (of
// the fast clock) after its start.
void BootToMainScreen(benchmark::State& state) {
    const test_support::TemporaryFolder folder("menu_screens_bench");
    double seconds = 0;
    for (auto _ : state) {
        std::filesystem::remove(folder / "firmware.nvram");
        QuietOutput quiet;
        const Clock::time_point begun = Clock::now();
        runBootedFirmware(
            folder / "firmware.nvram", 65536,
            [&](programs::FirmwareBoard&) {
                awaitScreen(kMainScreen);
                seconds += std::chrono::duration<double>(Clock::now() - begun).count();
            },
            board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack"));
    }
    state.counters["boot_to_main_s"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BootToMainScreen)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
