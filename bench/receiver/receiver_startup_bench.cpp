// The receiver's bring-up and its tuning rate: the whole firmware booted
// from the default rack and scene to a running receiver (every module
// probed and started, the receive frequency tuned and measured) in fast
// virtual time, with the process's peak resident memory; and retunes per
// second through the receiver hardware controller, alternating between
// two frequencies a band apart, on the started modules.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "application/app/receiver_app.h"
#include "bench/booted_firmware.h"
#include "bench/quiet_output.h"
#include "kernel/startup/bsw_process.h"
#include "kernel/startup/system_startup.h"
#include "modules/board/board_startup.h"
#include "modules/controller/rx_hardware.h"
#include "modules/identification/module_probe.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/board/front_panel/front_panel_port.h"
#include "platform/ose/ose_host.h"
#include "programs/firmware_board.h"
#include "programs/firmware_layers.h"
#include "receiver/runtime/timer_service.h"
#include "tests/support/temporary_folder.h"

namespace {

double peakResidentMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}


void BootToRunning(benchmark::State& state) {
    const test_support::TemporaryFolder folder("receiver_startup_bench");
    const std::filesystem::path nvramPath = folder / "firmware.nvram";
    {
        QuietOutput quiet;
        for (auto _ : state) runBootedFirmware(nvramPath, 8192, [](programs::FirmwareBoard&) {});
    }
    state.counters["peak_MB"] = peakResidentMegabytes();
}
BENCHMARK(BootToRunning)->UseRealTime()->Unit(benchmark::kMillisecond);

void Retunes(benchmark::State& state) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    programs::FirmwareBoard board(programs::DefaultRack());
    receiver::TimerDriver timers(board.board().bus());
    const ose::PROCESS process = ose::create_process(
        ose::ProcessType::prioritized, "application",
        [&] {
            modules::InitBoardHardware();
            timers.InitTimeServer();
            receiver::PublishTimerDriver(&timers);
            modules::HardwareObjects& hardware = modules::Hardware();
            modules::ScanModuleBuses(hardware.registry, hardware.reader);
            modules::ModuleRegistry = &hardware.registry;
            modules::CRxHardware& controller = hardware.rxHardware;
            controller.Start(nullptr);
            std::int64_t tunes = 0;
            for (auto _ : state) {
                controller.Tune((tunes & 1) != 0 ? 145'500'000 : 433'920'000, 1);
                ++tunes;
            }
            state.SetItemsProcessed(tunes);
            receiver::PublishTimerDriver(nullptr);
            ose::host::request_exit(0);
        },
        65536, 4);
    ose::start(process);
    kernel.run();
}
BENCHMARK(Retunes)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
