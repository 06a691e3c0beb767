// A step of knob 1 on the panel, from the controller's knob frame to the
// new frequency drawn in the display frame, beside the same change of
// frequency asked for over SCPI (a FREQ command on a real connection) to
// the same redraw, in the same run, on the firmware booted with a display
// panel in fast virtual time. The counters give both latencies in wall time
// and the knob's as a share of the SCPI command's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "bench/booted_firmware.h"
#include "bench/quiet_output.h"
#include "modules/board/lcd_frame.h"
#include "paramdb/descriptors/receiver_parameters.h"
#include "platform/board/rack/rack_description.h"
#include "screens/fields/field.h"
#include "screens/navigation/menu.h"
#include "screens/screen_object.h"
#include "tests/platform/net/tcp_client.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/loopback_scpi_port.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::int16_t kMainScreen = 6;
constexpr std::int16_t kFieldInstances = 509;
constexpr auto kLongestRedraw = std::chrono::seconds(5);

// Where the display shows a value: the rectangle of its field, in pixels of
// the whole display (the main screen's windows start at its corner).
struct Rectangle {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The widest field online that shows the frequency: the big one of the main
// screen.
Rectangle frequencyField() {
    Rectangle widest;
    for (std::int16_t field = 0; field < kFieldInstances; ++field) {
        screens::ScreenInfo info{};
        if (screens::field_getScreenInfo(field, kernel::argumentOf(&info)) >= 100) continue;
        const bool online = info.screenState % 2 == 1;
        if (!online || info.parameter != PAR_FREQUENCY || info.width <= widest.width) continue;
        widest = {info.x, info.y, info.width, info.height};
    }
    return widest;
}

bool pixel(const modules::LcdFramePicture& picture, int x, int y) {
    const std::uint8_t byte = picture[static_cast<std::size_t>(y) * modules::kLcdFrameBytesPerRow + x / 8];
    return (byte & (0x80 >> (x % 8))) != 0;
}

bool differsIn(const modules::LcdFramePicture& a, const modules::LcdFramePicture& b, const Rectangle& area) {
    for (int y = area.y; y < area.y + area.height && y < modules::kLcdFrameHeight; ++y) {
        for (int x = area.x; x < area.x + area.width && x < modules::kLcdFrameWidth; ++x) {
            if (pixel(a, x, y) != pixel(b, x, y)) return true;
        }
    }
    return false;
}

// Seconds from `change` to the frame showing something new in `area`;
// negative when the frame did not change there in time. The firmware runs
// while this process waits.
template <typename Change>
double secondsToRedraw(const Rectangle& area, Change change) {
    const modules::LcdFramePicture before = modules::SnapshotLcdFrame().picture;
    const Clock::time_point begun = Clock::now();
    change();
    while (Clock::now() - begun < kLongestRedraw) {
        if (differsIn(before, modules::SnapshotLcdFrame().picture, area)) {
            return std::chrono::duration<double>(Clock::now() - begun).count();
        }
        ose::delay(1);
    }
    return -1;
}

void awaitMainScreen() {
    while (screens::menu_currentMenu() != kMainScreen || !screens::menu_isIdle()) ose::delay(1);
}

void KnobStepBesideScpiFrequency(benchmark::State& state) {
    const test_support::TemporaryFolder folder("panel_tuning_bench");
    const programs::testing::LoopbackScpiPort ports;
    double knob = 0;
    double scpi = 0;
    std::string error;
    {
        QuietOutput quiet;
        runBootedFirmware(
            folder / "firmware.nvram", 65536,
            [&](programs::FirmwareBoard&, board::FrontPanelController& panel) {
                awaitMainScreen();
                const Rectangle area = frequencyField();
                net::testing::TcpClient client;
                if (area.width == 0 || !client.connect(net::host::BoundHostPort(programs::testing::kReceiverScpiPort))) {
                    error = area.width == 0 ? "the main screen shows no frequency" : "no SCPI connection";
                    return;
                }
                bool upper = false;
                for (auto _ : state) {
                    const double stepped = secondsToRedraw(area, [&] { panel.turnKnob(1, 1); });
                    upper = !upper;
                    const double set =
                        secondsToRedraw(area, [&] { client.send(upper ? "FREQ 101 MHz\n" : "FREQ 100 MHz\n"); });
                    if (stepped < 0 || set < 0) {
                        error = "the frequency was not redrawn";
                        return;
                    }
                    knob += stepped;
                    scpi += set;
                }
            },
            board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack"));
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["knob_ms"] = 1000 * knob / rounds;
    state.counters["scpi_ms"] = 1000 * scpi / rounds;
    state.counters["knob_per_scpi"] = knob / scpi;
}
BENCHMARK(KnobStepBesideScpiFrequency)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
