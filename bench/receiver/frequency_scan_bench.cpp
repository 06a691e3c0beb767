// Frequency-scan steps per second against the bare tune-and-read loop, in
// one run of the whole firmware in fast virtual time with the signal
// processors' models: the scan steps 10 kHz at a time over a range without
// a signal above its squelch (so it never holds), each step tuned through
// the application and the receiver object and measured by the IF signal
// processor; the reference tunes FRONTEND 1 and reads the processor's
// level as fast as it can. The ratio is scan steps over bare steps.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "application/app/receiver_app.h"
#include "bench/booted_firmware.h"
#include "bench/quiet_output.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "modules/analog/frontend1_module.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/if_section.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
#include "receiver/device/device.h"
#include "receiver/runtime/generic.h"
#include "receiver/startup/receiver_start.h"
#include "tests/support/temporary_folder.h"
#include "tests/system/in_receiver_loop.h"

namespace {

constexpr std::uint32_t kStart = 300'000'000;
constexpr std::uint32_t kStep = 10'000;
constexpr std::uint32_t kSteps = 200;

using Clock = std::chrono::steady_clock;

using InReceiver = programs::testing::InReceiverLoop;

// One cycle of kSteps steps, from INITiate to the scan's stop.
double scanSeconds() {
    InReceiver::run([] {
        receiver::CDevice& device = receiver::TheDevice();
        device.SetFscanStart(kStart, nullptr);
        device.SetFscanStop(kStart + (kSteps - 1) * kStep, nullptr);
        device.SetFscanStep(kStep, nullptr);
        device.SetFscanCount(1, nullptr, nullptr);
        device.SetSquelchThreshold(80, nullptr);
        device.SetSquelchState(1, nullptr);
        device.SetOperatingMode(2, nullptr);
    });
    const Clock::time_point begun = Clock::now();
    InReceiver::run([] { receiver::TheDevice().Initiate(0, nullptr); });
    bool running = true;
    while (running) {
        ose::delay(1);
        InReceiver::run([&] { running = !application::TheReceiverApplication().freqScan()->IsIdle(); });
    }
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

// kSteps tunes of FRONTEND 1 with a level read after each.
double bareSeconds() {
    const Clock::time_point begun = Clock::now();
    InReceiver::run([] {
        modules::CRxHardware& hardware = *application::TheReceiverApplication().hardware();
        std::int32_t level = 0;
        for (std::uint32_t k = 0; k < kSteps; ++k) {
            hardware.frontend1()->Tune(kStart + k * kStep);
            benchmark::DoNotOptimize(hardware.dspIfSection()->ReadLevel(&level));
        }
    });
    return std::chrono::duration<double>(Clock::now() - begun).count();
}

void FrequencyScanSteps(benchmark::State& state) {
    const test_support::TemporaryFolder folder("frequency_scan_bench");
    const std::filesystem::path nvramPath = folder / "firmware.nvram";
    double scan = 0;
    double bare = 0;
    std::int64_t cycles = 0;
    {
        QuietOutput quiet;
        runBootedFirmware(nvramPath, 65536, [&](programs::FirmwareBoard&) {
            for (auto _ : state) {
                scan += scanSeconds();
                bare += bareSeconds();
                ++cycles;
            }
        });
    }
    const double steps = static_cast<double>(cycles) * kSteps;
    state.counters["scan_steps_per_s"] = steps / scan;
    state.counters["bare_steps_per_s"] = steps / bare;
    state.counters["ratio"] = bare / scan;
}
BENCHMARK(FrequencyScanSteps)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
