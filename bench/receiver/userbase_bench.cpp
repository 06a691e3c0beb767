// The parameter store's two costs that matter for the receiver: changing a
// parameter (store, save, and a value drain that is told of the change) and
// writing every parameter kept over power-off to the battery RAM.
//
// The store runs on the kernel stand-in with its battery RAM in a
// temporary host file, outside any process, as at start-up.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <stdexcept>

#include "data/parameters/receiver_parameter_table.h"
#include "kernel/core/error_store.h"
#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "paramdb/store/userbase.h"
#include "platform/board/memory/battery_ram.h"
#include "platform/ose/ose_host.h"

namespace {

namespace ChangeFlag = paramdb::ChangeFlag;
using paramdb::ValueDescriptor;

void check(kernel::Result result, const char* step) {
    if (result != kernel::kDone) {
        throw std::runtime_error(std::string(step) + " answered " + std::to_string(result));
    }
}

// A value drain that takes the change and answers at once.
std::uint64_t notified = 0;
kernel::Result countingDrain(kernel::Instance, const paramdb::DrainEvent*) {
    ++notified;
    return kernel::kDone;
}

class Store {
public:
    Store()
        : kernel_({.clock = ose::host::ClockMode::fast}),
          path_(std::filesystem::temp_directory_path() / ("userbase_bench_" + std::to_string(::getpid()) + ".nvram")),
          ram_(std::make_unique<board::BatteryRam>(path_)) {
        kernel::nvllib_attachMemory(ram_.get());
        std::int16_t driverIndex = 9;
        check(kernel::returns_init(kernel::kWholeModule, kernel::kNoArgument), "Returns - Init");
        check(paramdb::userbase_init(kernel::kWholeModule, kernel::kNoArgument), "Userbase - Init");
        check(kernel::nonvolatile_initDriver(kernel::kWholeModule, kernel::argumentOf(&driverIndex)),
              "Nonvolatile - InitDriver");
        check(paramdb::userbase_install(kernel::kWholeModule, kernel::kNoArgument), "Userbase - Install");
        check(kernel::nonvolatile_installDriver(kernel::kWholeModule, kernel::kNoArgument),
              "Nonvolatile - InstallDriver");
        check(paramdb::userbase_testRam(kernel::kWholeModule, kernel::kNoArgument), "Userbase - TestRam");
        check(paramdb::userbase_reload(kernel::kWholeModule, kernel::kNoArgument), "Userbase - Reload");
        const paramdb::Drain drain{paramdb::DrainClass::Callback, countingDrain, 0, 0};
        for (kernel::Instance p : {PAR_AUDIO_VOLUME, PAR_LEVEL}) {
            check(paramdb::userbase_setValueDrain(p, kernel::argumentOf(&drain)), "Userbase - SetValueDrain");
        }
    }

    ~Store() {
        kernel::nvllib_attachMemory(nullptr);
        ram_.reset();
        std::filesystem::remove(path_);
    }

    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

private:
    ose::host::Kernel kernel_;
    std::filesystem::path path_;
    std::unique_ptr<board::BatteryRam> ram_;
};

void changeRepeatedly(benchmark::State& state, kernel::Instance parameter, std::uint8_t flags) {
    Store store;
    notified = 0;
    std::int16_t value = 0;
    for (auto _ : state) {
        ++value;
        ValueDescriptor v{0, 1, nullptr, reinterpret_cast<std::uint8_t*>(&value), 2, flags};
        if (paramdb::userbase_changeValue(parameter, kernel::argumentOf(&v)) != kernel::kDone) {
            state.SkipWithError("userbase_changeValue failed");
            break;
        }
    }
    state.counters["changes/s"] = benchmark::Counter(static_cast<double>(notified), benchmark::Counter::kIsRate);
}

// A parameter kept in area 1, written through to the battery RAM block by
// block at every change.
void BM_ChangeSavedWithValueDrain(benchmark::State& state) {
    changeRepeatedly(state, PAR_AUDIO_VOLUME, ChangeFlag::store | ChangeFlag::save | ChangeFlag::notify);
}
BENCHMARK(BM_ChangeSavedWithValueDrain);

// A measured value that is not kept over power-off.
void BM_ChangeVolatileWithValueDrain(benchmark::State& state) {
    changeRepeatedly(state, PAR_LEVEL, ChangeFlag::store | ChangeFlag::notify);
}
BENCHMARK(BM_ChangeVolatileWithValueDrain);

// Every parameter kept over power-off written whole (24.7 kB of records in
// area 1, 34 bytes in area 0), then area 0's cache flushed.
void BM_FullNonvolatileSave(benchmark::State& state) {
    Store store;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const paramdb::UserParameterDescriptor& d : romdata::kReceiverParameterTable) {
            if (d.nonvolatileArea == paramdb::kNoNonvolatileArea) {
                continue;
            }
            ValueDescriptor whole{0, paramdb::kAllElements, nullptr, nullptr, 0, ChangeFlag::save};
            if (paramdb::userbase_changeValue(static_cast<kernel::Instance>(d.number), kernel::argumentOf(&whole)) !=
                kernel::kDone) {
                state.SkipWithError("userbase_changeValue failed");
                return;
            }
            bytes += std::int64_t{d.elementSize} * d.elementCount;
        }
        kernel::nonvolatile_outemptyDriver(0, kernel::kNoArgument);
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_FullNonvolatileSave)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
