// The front panel through its socket, as `firmware --panel PATH` serves it,
// on the firmware booted with a display panel in real time (the clock a
// person at the panel lives by):
//
// - a key typed on the socket until the display frame shows its effect
//   (STEP UP and STEP DOWN in turn on the main screen, which redraw the
//   frequency), the median of 20, beside the interval at which the firmware
//   shows the display frame (`--display`, at most four times a second);
// - keys per second sustained: a burst of STEP UP lines written to the
//   socket at once until the receiver has taken every step (none refused
//   or lost: the frequency ends exactly that many steps up), beside the
//   same burst pressed straight on the panel's controller, which bounds
//   what the serial link takes.

#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/quiet_output.h"
#include "modules/board/lcd_frame.h"
#include "platform/board/front_panel/panel_protocol.h"
#include "platform/board/rack/rack_description.h"
#include "programs/firmware_display.h"
#include "tests/system/firmware_runner.h"

namespace {

using Clock = std::chrono::steady_clock;
using programs::testing::FirmwareRunner;

constexpr int kLatencyKeys = 20;
constexpr int kBurstKeys = 200;
constexpr std::uint32_t kStepHertz = 1000;
constexpr std::uint32_t kStartHertz = 100'000'000;
constexpr auto kLongestWait = std::chrono::seconds(30);

class PanelConnection {
public:
    explicit PanelConnection(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        for (int attempt = 0; attempt < 200 && fd_ < 0; ++attempt) {
            fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
                ::close(fd_);
                fd_ = -1;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
    }
    ~PanelConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    PanelConnection(const PanelConnection&) = delete;
    PanelConnection& operator=(const PanelConnection&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool write(const std::string& text) const {
        return ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
    }

private:
    int fd_ = -1;
};

std::string answer(net::testing::TcpClient& client, const std::string& query) {
    client.send(query + "\n");
    std::string text = client.readLine(20000);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

std::uint32_t frequency(net::testing::TcpClient& client) {
    return static_cast<std::uint32_t>(std::stod(answer(client, "FREQ?")));
}

modules::LcdFramePicture frame(FirmwareRunner& runner) {
    modules::LcdFramePicture picture{};
    runner.inFirmware([&] { picture = modules::SnapshotLcdFrame().picture; });
    return picture;
}

// Seconds from the key written to the socket until the display frame
// changes; negative when it did not change in time.
double keyToDisplaySeconds(FirmwareRunner& runner, const PanelConnection& panel, const std::string& key) {
    const modules::LcdFramePicture before = frame(runner);
    const Clock::time_point begun = Clock::now();
    if (!panel.write(key + "\n")) return -1;
    while (Clock::now() - begun < kLongestWait) {
        if (frame(runner) != before) return std::chrono::duration<double>(Clock::now() - begun).count();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return -1;
}

// Seconds until the receiver has taken `keys` steps up from `from`;
// negative when it did not get there in time (a step refused or lost).
double secondsToTakeSteps(net::testing::TcpClient& client, std::uint32_t from, int keys,
                          const std::function<void()>& press) {
    const std::uint32_t wanted = from + static_cast<std::uint32_t>(keys) * kStepHertz;
    const Clock::time_point begun = Clock::now();
    press();
    while (Clock::now() - begun < kLongestWait) {
        const std::uint32_t now = frequency(client);
        if (now == wanted) return std::chrono::duration<double>(Clock::now() - begun).count();
        if (now > wanted) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return -1;
}

struct Figures {
    double latencyMedian = -1;
    double socketKeysPerSecond = -1;
    double controllerKeysPerSecond = -1;
    std::string error;
};

Figures measure() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("panel_socket_bench_" + std::to_string(::getpid()) + ".panel"))
            .string();
    FirmwareRunner runner("panel_socket_bench",
                          board::readRackFile(std::string(RECEIVER_SOURCE_DIR) + "/data/racks/display-panel.rack"),
                          ose::host::ClockMode::real_time);
    runner.servePanelAt(path);
    Figures figures;
    runner.run([&] {
        net::testing::TcpClient client;
        if (!runner.connectScpi(client)) {
            figures.error = "no SCPI connection";
            return;
        }
        const bool mainScreen = runner.bringUpMainScreen(client);
        const PanelConnection panel(path);
        if (!mainScreen || !panel.connected()) {
            figures.error = "no main screen or no panel connection";
            return;
        }
        answer(client, "FREQ:STEP " + std::to_string(kStepHertz) + ";:FREQ " + std::to_string(kStartHertz) + ";*OPC?");
        std::vector<double> latencies;
        for (int key = 0; key < kLatencyKeys; ++key) {
            const double seconds = keyToDisplaySeconds(runner, panel, key % 2 == 0 ? "STEPUP" : "STEPDOWN");
            if (seconds < 0) {
                figures.error = "a key did not change the display";
                return;
            }
            latencies.push_back(seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        std::nth_element(latencies.begin(), latencies.begin() + kLatencyKeys / 2, latencies.end());
        figures.latencyMedian = latencies[kLatencyKeys / 2];

        std::string burst;
        for (int key = 0; key < kBurstKeys; ++key) burst += "STEPUP\n";
        const double bySocket = secondsToTakeSteps(client, frequency(client), kBurstKeys, [&] { panel.write(burst); });
        std::uint8_t stepUp = 0;
        for (const board::panel::KeyLegend& key : board::panel::keyLegends()) {
            if (key.name == "STEPUP") stepUp = board::panel::controllerKey(key.row, key.column);
        }
        const double byController = secondsToTakeSteps(client, frequency(client), kBurstKeys, [&] {
            runner.inFirmware([&] {
                for (int key = 0; key < kBurstKeys; ++key) {
                    runner.panel().pressKey(stepUp);
                    runner.panel().releaseKey(stepUp);
                }
            });
        });
        if (bySocket < 0 || byController < 0) {
            figures.error = std::string("a step of the burst was not taken ") + (bySocket < 0 ? "through the socket" : "on the controller") +
                            ", the frequency at " + std::to_string(frequency(client));
            return;
        }
        figures.socketKeysPerSecond = kBurstKeys / bySocket;
        figures.controllerKeysPerSecond = kBurstKeys / byController;
    });
    std::filesystem::remove(path);
    return figures;
}

void KeyToDisplayBesideFrameInterval(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) {
        QuietOutput quiet;
        figures = measure();
    }
    if (!figures.error.empty()) {
        state.SkipWithError(figures.error.c_str());
        return;
    }
    const double frameInterval = std::chrono::duration<double>(programs::kShortestDisplayInterval).count();
    state.counters["key_to_display_ms"] = 1000 * figures.latencyMedian;
    state.counters["frame_interval_ms"] = 1000 * frameInterval;
    state.counters["latency_per_frame"] = figures.latencyMedian / frameInterval;
    state.counters["socket_keys_per_s"] = figures.socketKeysPerSecond;
    state.counters["controller_keys_per_s"] = figures.controllerKeysPerSecond;
    state.counters["socket_per_controller"] = figures.socketKeysPerSecond / figures.controllerKeysPerSecond;
}
BENCHMARK(KeyToDisplayBesideFrameInterval)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
