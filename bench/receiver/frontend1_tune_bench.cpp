// Tunings per second through CFrontend1::Tune on the simulated board: the
// driver's arithmetic, its register writes through the byte-bus port to
// the device models, and its settle waits on the internal timer service, in
// fast virtual time. Small steps (1 MHz, the step of a scan) wait 1 ms of
// virtual time for the loop to settle; large steps (100 MHz and more) also
// re-lock the loop for 2 ms. The wall time of the tunings alone is measured.

#include <benchmark/benchmark.h>

#include <chrono>

#include "modules/analog/frontend1_module.h"
#include "modules/base/module_registry.h"
#include "modules/board/board_access.h"
#include "modules/board/cpld.h"
#include "modules/board/time_base_scale.h"
#include "modules/buses/cpld_bus_port.h"
#include "modules/buses/dsp_host_port.h"
#include "platform/board/rack/rack_description.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose_host.h"
#include "receiver/runtime/timer_service.h"

namespace {

constexpr int kTunesPerIteration = 2000;

// Runs the tunings of a started FRONTEND 1 in a process; answers their
// wall time and adds their virtual time to `virtualUs`.
template <typename Frequency>
double timeTunings(Frequency frequencyOf, std::uint64_t& virtualUs) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    board::SimulatedBoard board(board::readRack("byte-bus frontend-1 adc 24000 24000 8000 0 0 0 0 47680 end"));
    modules::CpldShadow shadow{};
    modules::AttachBoard(board.bus(), board.core());
    modules::DriverCpldShadow = &shadow;
    modules::ByteBusOpenFlag = 0;
    modules::SetTimeBaseScale(modules::kTimeBaseFrequencyHz);
    modules::CCpldBusPort byteBus;
    modules::CDspHostPort hostPort;
    // The ports' constructors clear the shadow's address, as at image start.
    modules::PortCpldShadow = &shadow;
    byteBus.Open();
    modules::CModuleRegistry registry;
    registry.AddPort(&byteBus);
    registry.AddPort(&hostPort);
    receiver::TimerDriver timers(board.bus());
    receiver::PublishTimerDriver(&timers);
    auto frontend = std::make_unique<modules::CFrontend1>();
    modules::ModuleIdentity identity = modules::ModuleIdentity::madeUp(40410020, 0);
    frontend->TakeFromFactory(&registry, nullptr, 0x1C0, identity, "FRONTEND 1");
    double seconds = 0;
    const ose::PROCESS pid = ose::create_process(
        ose::ProcessType::prioritized, "tuner",
        [&] {
            timers.InitTimeServer();
            frontend->Start();
            const std::uint64_t virtualStart = ose::host::now_us();
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kTunesPerIteration; ++i) benchmark::DoNotOptimize(frontend->Tune(frequencyOf(i)));
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            virtualUs += ose::host::now_us() - virtualStart;
            ose::host::request_exit(0);
        },
        8192, 4);
    ose::start(pid);
    kernel.run();
    receiver::PublishTimerDriver(nullptr);
    return seconds;
}

template <typename Frequency>
void runTunings(benchmark::State& state, Frequency frequencyOf) {
    std::uint64_t virtualUs = 0;
    for (auto _ : state) state.SetIterationTime(timeTunings(frequencyOf, virtualUs));
    state.SetItemsProcessed(state.iterations() * kTunesPerIteration);
    state.counters["virtual_us_per_tune"] =
        static_cast<double>(virtualUs) / static_cast<double>(state.iterations() * kTunesPerIteration);
}

// 100 MHz up to 119 MHz and back, in 1 MHz steps: N and band stay.
void BM_Frontend1SmallSteps(benchmark::State& state) {
    runTunings(state, [](int i) { return 100'000'000ull + static_cast<std::uint64_t>(i % 20) * 1'000'000; });
}
BENCHMARK(BM_Frontend1SmallSteps)->Unit(benchmark::kMillisecond)->UseManualTime();

// Across the range in steps of 700 MHz.
void BM_Frontend1LargeSteps(benchmark::State& state) {
    runTunings(state, [](int i) { return static_cast<std::uint64_t>(i % 5) * 700'000'000ull + 10'000'000; });
}
BENCHMARK(BM_Frontend1LargeSteps)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
