// A signal round trip between two processes of the kernel stand-in, beside a
// plain two-thread condition-variable ping-pong, the least any design built on
// host threads can cost when it lets the host place the threads. Both time
// the round trips only, not the set-up of threads and kernel. At the end the
// program prints each round trip's time and the kernel's share of the
// ping-pong's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "bench/rate_reporter.h"
#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace {

constexpr int round_trips_per_iteration = 2000;

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration elapsed) { return std::chrono::duration<double>(elapsed).count(); }

// Processes that take no part: half of them interrupt processes between
// invocations, half processes waiting for a signal that never comes. The
// kernel's hot path must not grow with them.
void start_bystanders(std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) {
        const bool interrupt = i % 2 == 0;
        ose::start(ose::create_process(
            interrupt ? ose::ProcessType::interrupt : ose::ProcessType::prioritized, "bystander",
            [interrupt] {
                if (!interrupt) ose::receive(ose::any_signal);
            },
            4096, 5));
    }
}

void BM_KernelSignalRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        ose::host::Kernel kernel;
        start_bystanders(state.range(0));
        Clock::duration elapsed{};
        const ose::PROCESS echo = ose::create_process(
            ose::ProcessType::prioritized, "echo",
            [] {
                for (int i = 0; i < round_trips_per_iteration; ++i) {
                    ose::Signal* sig = ose::receive(ose::any_signal);
                    ose::send(&sig, ose::sender(&sig));
                }
            },
            4096, 10);
        const ose::PROCESS pinger = ose::create_process(
            ose::ProcessType::prioritized, "pinger",
            [echo, &elapsed] {
                ose::Signal* sig = ose::alloc(sizeof(ose::Signal), 1);
                const Clock::time_point start = Clock::now();
                for (int i = 0; i < round_trips_per_iteration; ++i) {
                    ose::send(&sig, echo);
                    sig = ose::receive(ose::any_signal);
                }
                elapsed = Clock::now() - start;
                ose::free_buf(&sig);
            },
            4096, 10);
        ose::start(echo);
        ose::start(pinger);
        kernel.run();
        state.SetIterationTime(seconds(elapsed));
    }
    state.SetItemsProcessed(state.iterations() * round_trips_per_iteration);
}
BENCHMARK(BM_KernelSignalRoundTrip)->ArgName("bystanders")->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ConditionVariablePingPong(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable ping_ready;
        std::condition_variable pong_ready;
        int turn = 2;  // 0: pinger, 1: echo, 2: echo not started yet
        std::thread echo([&] {
            std::unique_lock lock(mutex);
            turn = 0;
            pong_ready.notify_one();
            for (int i = 0; i < round_trips_per_iteration; ++i) {
                ping_ready.wait(lock, [&] { return turn == 1; });
                turn = 0;
                pong_ready.notify_one();
            }
        });
        Clock::duration elapsed{};
        {
            std::unique_lock lock(mutex);
            pong_ready.wait(lock, [&] { return turn == 0; });
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < round_trips_per_iteration; ++i) {
                turn = 1;
                ping_ready.notify_one();
                pong_ready.wait(lock, [&] { return turn == 0; });
            }
            elapsed = Clock::now() - start;
        }
        echo.join();
        state.SetIterationTime(seconds(elapsed));
    }
    state.SetItemsProcessed(state.iterations() * round_trips_per_iteration);
}
BENCHMARK(BM_ConditionVariablePingPong)->Unit(benchmark::kMillisecond)->UseManualTime();

// The console's report, followed by the round trip of each benchmark in
// nanoseconds and each kernel round trip as a share of the ping-pong's.
void printRoundTrips(const RateReporter& reporter) {
    const auto nanoseconds = [](double rate) { return 1e9 / (rate * round_trips_per_iteration); };
    const std::string pingPong = "BM_ConditionVariablePingPong/manual_time";
    for (const auto& [name, rate] : reporter.rates()) {
        std::printf("%-55s %9.0f ns a round trip", name.c_str(), nanoseconds(rate));
        if (reporter.ran(pingPong) && name.starts_with("BM_KernelSignalRoundTrip")) {
            std::printf(", %.2f of the ping-pong", reporter.rate(pingPong) / rate);
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter(printRoundTrips, benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
