// The digital scan and the panorama analysis against the signal-processor
// models they read, in one run of the whole firmware in fast virtual time:
// digital-scan sweeps (and their points) per second over the default range
// at the normal sweep speed, against the IF signal processor model's level
// reads per second; and panorama spectra through the analysis (corrected,
// published, compressed, and searched for the highest peak and the next
// peaks beside the centre) per second, against the signal path model's
// spectra per second. Each ratio is the receiver's rate over the model's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "application/app/receiver_app.h"
#include "bench/booted_firmware.h"
#include "bench/quiet_output.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "modules/controller/rx_hardware.h"
#include "modules/dsp/dsp_messages.h"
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

using Clock = std::chrono::steady_clock;
using InReceiver = programs::testing::InReceiverLoop;

constexpr int kLevelReads = 2000;
constexpr int kSpectra = 50;
constexpr int kPanoramaValues = 1229;
constexpr double kPanoramaSpanHz = 1e6;

double secondsSince(Clock::time_point begun) { return std::chrono::duration<double>(Clock::now() - begun).count(); }

// One sweep over the receiver's default digital-scan range; answers its
// points through `points`.
double sweepSeconds(std::int32_t& points) {
    InReceiver::run([] {
        receiver::CDevice& device = receiver::TheDevice();
        std::uint8_t finite = 0;
        device.SetDscanSpeed(2, nullptr);
        device.SetDscanCount(1, &finite, nullptr);
        device.SetOperatingMode(3, nullptr);
    });
    const Clock::time_point begun = Clock::now();
    InReceiver::run([] { receiver::TheDevice().Initiate(0, nullptr); });
    bool running = true;
    while (running) {
        ose::delay(1);
        InReceiver::run([&] {
            const application::CDigitalScan& scan = *application::TheReceiverApplication().digitalScan();
            running = !scan.IsIdle();
            points = scan.stepCount();
        });
    }
    return secondsSince(begun);
}

double levelReadSeconds() {
    const Clock::time_point begun = Clock::now();
    InReceiver::run([] {
        modules::CDspIfSection& dsp = *application::TheReceiverApplication().hardware()->dspIfSection();
        std::int32_t level = 0;
        for (int k = 0; k < kLevelReads; ++k) benchmark::DoNotOptimize(dsp.ReadLevel(&level));
    });
    return secondsSince(begun);
}

double modelSpectrumSeconds(board::SimulatedBoard& board) {
    const Clock::time_point begun = Clock::now();
    for (int k = 0; k < kSpectra; ++k) {
        benchmark::DoNotOptimize(board.signalPath().spectrum(kPanoramaSpanHz, kPanoramaValues, 1, 0));
    }
    return secondsSince(begun);
}

// The analysis of a spectrum of the scene as the panorama delivers it.
double analysisSeconds(board::SimulatedBoard& board) {
    const std::vector<double> spectrum = board.signalPath().spectrum(kPanoramaSpanHz, kPanoramaValues, 1, 0);
    const Clock::time_point begun = Clock::now();
    InReceiver::run([&] {
        application::CTraceAnalysis* analysis = application::TheReceiverApplication().traceAnalysis();
        if (analysis == nullptr) return;
        modules::PanoramaDataMsg block;
        for (int k = 0; k < kSpectra; ++k) {
            for (int i = 0; i < kPanoramaValues; ++i) block.values[i] = static_cast<std::int16_t>(10 * spectrum[static_cast<std::size_t>(i)]);
            block.count = kPanoramaValues;
            block.span = static_cast<std::uint32_t>(kPanoramaSpanHz);
            analysis->ProcessPanorama(block);
            benchmark::DoNotOptimize(analysis->FindPeakAll());
            benchmark::DoNotOptimize(analysis->FindLowerPeakAboveNoise());
            benchmark::DoNotOptimize(analysis->FindUpperPeakAboveNoise());
        }
    });
    return secondsSince(begun);
}

void DigitalScanAndPanorama(benchmark::State& state) {
    const test_support::TemporaryFolder folder("digital_scan_bench");
    const std::filesystem::path nvramPath = folder / "firmware.nvram";
    double sweeps = 0;
    double levels = 0;
    double analysed = 0;
    double modelled = 0;
    std::int32_t points = 0;
    std::int64_t rounds = 0;
    {
        QuietOutput quiet;
        runBootedFirmware(nvramPath, 65536, [&](programs::FirmwareBoard& board) {
            for (auto _ : state) {
                sweeps += sweepSeconds(points);
                levels += levelReadSeconds();
                analysed += analysisSeconds(board.board());
                modelled += modelSpectrumSeconds(board.board());
                ++rounds;
            }
        });
    }
    const auto n = static_cast<double>(rounds);
    state.counters["sweeps_per_s"] = n / sweeps;
    state.counters["points_per_s"] = n * points / sweeps;
    state.counters["model_levels_per_s"] = n * kLevelReads / levels;
    state.counters["points_over_levels"] = (n * points / sweeps) / (n * kLevelReads / levels);
    state.counters["analysed_per_s"] = n * kSpectra / analysed;
    state.counters["model_spectra_per_s"] = n * kSpectra / modelled;
    state.counters["analysed_over_spectra"] = modelled / analysed;
}
BENCHMARK(DigitalScanAndPanorama)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
