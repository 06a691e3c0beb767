// A signal round trip between two processes of the kernel stand-in, beside a
// plain two-thread condition-variable ping-pong, the least any design built on
// host threads and a single CPU token can cost.

#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/ose/ose.h"
#include "platform/ose/ose_host.h"

namespace {

// Shared by both benchmarks, so their items per second both count round trips.
constexpr int round_trips_per_iteration = 2000;

void BM_KernelSignalRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        // A new kernel per iteration puts setup and teardown inside the timing; the 2000 round
        // trips spread that cost.
        ose::host::Kernel kernel;
        const ose::PROCESS echo = ose::create_process(
            ose::ProcessType::prioritized, "echo",
            [] {
                for (int i = 0; i < round_trips_per_iteration; ++i) {
                    ose::Signal* sig = ose::receive(ose::any_signal);
                    // The sender is looked up while echo still owns the signal, since arguments
                    // are evaluated before the send takes it away.
                    ose::send(&sig, ose::sender(&sig));
                }
            },
            4096, 10);
        const ose::PROCESS pinger = ose::create_process(
            ose::ProcessType::prioritized, "pinger",
            [echo] {
                // One buffer travels back and forth for the whole run, so the loop itself
                // allocates nothing.
                ose::Signal* sig = ose::alloc(sizeof(ose::Signal), 1);
                for (int i = 0; i < round_trips_per_iteration; ++i) {
                    ose::send(&sig, echo);
                    sig = ose::receive(ose::any_signal);
                }
                // After the last receive the pinger owns the buffer again and must free it.
                ose::free_buf(&sig);
            },
            4096, 10);
        ose::start(echo);
        ose::start(pinger);
        kernel.run();
    }
    // Ten iterations count as 20000 items.
    state.SetItemsProcessed(state.iterations() * round_trips_per_iteration);
}
BENCHMARK(BM_KernelSignalRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state) {
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable ping_ready;
        std::condition_variable pong_ready;
        // Guarded by the mutex. The waits test it, so a notification sent before the other side
        // waits is not lost.
        int turn = 0;  // 0: pinger, 1: echo
        std::thread echo([&] {
            std::unique_lock lock(mutex);
            for (int i = 0; i < round_trips_per_iteration; ++i) {
                // Waiting releases the mutex, which lets the pinger take its turn.
                ping_ready.wait(lock, [&] { return turn == 1; });
                turn = 0;
                pong_ready.notify_one();
            }
        });
        {
            std::unique_lock lock(mutex);
            for (int i = 0; i < round_trips_per_iteration; ++i) {
                turn = 1;
                ping_ready.notify_one();
                pong_ready.wait(lock, [&] { return turn == 0; });
            }
        }
        // The thread uses this iteration's locals by reference, so it must end before they are
        // destroyed.
        echo.join();
    }
    state.SetItemsProcessed(state.iterations() * round_trips_per_iteration);
}
BENCHMARK(BM_ConditionVariablePingPong)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
