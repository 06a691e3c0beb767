// The two rates the signal processors bound: panorama spectra delivered to
// their consumer per second (the IF panorama's trace rate) and level
// measurements per second (the scans' measurement rate), each through the
// drivers, the simulated host interface and the processors' models, on the
// kernel stand-in in fast virtual time. The figures are host time per
// spectrum or measurement: the virtual measurement and spectrum times cost
// nothing.

#include <benchmark/benchmark.h>

#include <array>
#include <functional>

#include "bench/receiver_process.h"
#include "modules/analog/if_panorama_module.h"
#include "modules/board/board_access.h"
#include "modules/board/board_startup.h"
#include "modules/dsp/if_section_variants.h"
#include "modules/dsp/panorama_ddc.h"
#include "platform/board/dsp/signal_scene.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose_host.h"
#include "receiver/runtime/generic.h"
#include "receiver/runtime/timer_service.h"

namespace {

constexpr const char* kScene =
    "noise -20 dBuV in 1 kHz\n"
    "carrier 100 MHz level 60 dBuV bandwidth 10 kHz fm 5 kHz\n"
    "carrier 100.3 MHz level 40 dBuV am 30 %\n";

// The board with both processors, brought up in a receiver process that
// runs `body`.
void inReceiver(const std::function<void()>& body) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    board::SimulatedBoard board({}, board::readScene(kScene));
    board.fitProcessor(0x38);
    board.fitProcessor(0x18);
    runInReceiverProcess(kernel, board, body);
}

template <typename Module>
void startModule(Module& module) {
    module.registry = &modules::Hardware().registry;
    module.Start();
}

// Counts the spectra that reach it.
class SpectrumCounter final : public receiver::CGeneric {
public:
    std::int32_t HandleSignal(receiver::CGenericMessage* message) override {
        if (receiver::messageNumberOf(message->signalNumber) == modules::SIG_PANORAMA_DATA) ++spectra;
        return CGeneric::HandleSignal(message);
    }
    std::uint64_t spectra = 0;
};

void PanoramaSpectra(benchmark::State& state) {
    inReceiver([&state] {
        modules::DspModuleList = {};
        modules::CIfPanorama partner;
        modules::CIfPanoramaDdc module;
        startModule(partner);
        startModule(module);
        module.Initialize(&partner);
        module.SetSpan(16);
        SpectrumCounter counter;
        counter.Attach(ose::current_process());
        module.StartFlow(&counter, 20);
        module.RequestBlock();
        for (auto _ : state) {
            const std::uint64_t before = counter.spectra;
            while (counter.spectra == before) receiver::DispatchSignal(ose::receive(ose::any_signal));
        }
        module.StopFlow();
        state.SetItemsProcessed(static_cast<std::int64_t>(counter.spectra));
    });
}
BENCHMARK(PanoramaSpectra)->UseRealTime()->Unit(benchmark::kMicrosecond);

void LevelMeasurements(benchmark::State& state) {
    inReceiver([&state] {
        modules::DspModuleList = {};
        modules::CIfSectionC module;
        startModule(module);
        constexpr std::array<std::uint32_t, 43> table{};
        module.Initialize(table.data(), table.size(), 0, 0);
        module.SetMeasureTime(1000, false);
        std::int64_t measured = 0;
        for (auto _ : state) {
            std::int32_t level = 0;
            if (module.MeasureLevel(&level, nullptr) == 0) ++measured;
            benchmark::DoNotOptimize(level);
        }
        state.SetItemsProcessed(measured);
    });
}
BENCHMARK(LevelMeasurements)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
