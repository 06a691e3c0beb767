// SCPI round trips over loopback TCP against the whole running firmware
// (in fast virtual time): a setting and its query in one program message,
// and a burst of 1,000 settings in one message followed by a query. Wall
// time, in messages and settings per second.

#include <benchmark/benchmark.h>

#include <string>

#include "tests/system/firmware_runner.h"

namespace {

using net::testing::TcpClient;

// Boots the firmware, connects one client and runs the benchmark loop on
// the client's thread.
template <typename Loop>
void againstTheFirmware(benchmark::State& state, const Loop& loop) {
    programs::testing::FirmwareRunner firmware("scpi_lan_bench");
    firmware.run([&] {
        TcpClient client;
        if (!firmware.connectScpi(client)) {
            state.SkipWithError("the SCPI server did not answer");
            for (auto _ : state) {
            }
            return;
        }
        loop(client);
    });
}

void SettingAndQueryRoundTrip(benchmark::State& state) {
    againstTheFirmware(state, [&](TcpClient& client) {
        std::uint32_t frequency = 100'000'000;
        for (auto _ : state) {
            frequency = frequency == 100'000'000 ? 100'001'000 : 100'000'000;
            client.send("FREQ " + std::to_string(frequency) + ";FREQ?\n");
            benchmark::DoNotOptimize(client.readLine());
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    });
}
BENCHMARK(SettingAndQueryRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

constexpr int kBurstSettings = 1000;

void BurstOfSettingsInOneMessage(benchmark::State& state) {
    std::string burst;
    for (int i = 0; i < kBurstSettings; ++i) burst += "FREQ " + std::to_string(100'000'000 + 1000 * i) + ";";
    burst += "FREQ?\n";
    againstTheFirmware(state, [&](TcpClient& client) {
        for (auto _ : state) {
            client.send(burst);
            benchmark::DoNotOptimize(client.readLine());
        }
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBurstSettings);
    });
}
BENCHMARK(BurstOfSettingsInOneMessage)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
