// The remote audio's speech encoder against libgsm's full-rate encoder
// (Debian's libgsm1-dev, the reference only), side by side on the same
// frames: voiced-like speech under a little seeded noise. Ours codes each
// frame with its long-term predictor's correlation on the simulated
// communication processor (the kernel stand-in in fast virtual time, so
// the correlation's own time costs nothing) and packs two frames to a
// block; libgsm codes and packs each frame. The program ends with each
// encoder's frames per second and ours as a share of libgsm's.

#include <benchmark/benchmark.h>

#include <gsm/gsm.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "application/audio/gsm_encoder.h"
#include "bench/rate_reporter.h"
#include "bench/receiver_process.h"
#include "modules/board/board_access.h"
#include "modules/board/board_startup.h"
#include "modules/cpm_dsp/cpm_dsp.h"
#include "platform/board/simulated_board.h"
#include "platform/ose/ose_host.h"
#include "receiver/runtime/timer_service.h"

namespace {

constexpr std::size_t kFrames = 50;
constexpr std::size_t kFrameSamples = application::kSpeechFrameSamples;

std::vector<std::int16_t> speech() {
    std::vector<std::int16_t> samples;
    std::uint32_t state = 12345;
    for (std::size_t n = 0; n < kFrames * kFrameSamples; ++n) {
        const double t = static_cast<double>(n % 57);
        state = state * 1103515245u + 12345u;
        const double noise = static_cast<double>((state >> 16) % 401) - 200;
        samples.push_back(static_cast<std::int16_t>(9000 * std::exp(-t / 12.0) * std::cos(t * 0.9) + noise));
    }
    return samples;
}

// The board brought up in a receiver process that runs `body`, as the
// firmware's application process has it.
void inReceiver(const std::function<void()>& body) {
    ose::host::Kernel kernel({.clock = ose::host::ClockMode::fast});
    board::SimulatedBoard board;
    runInReceiverProcess(kernel, board, body);
}

void BM_OurSpeechEncoder(benchmark::State& state) {
    const std::vector<std::int16_t> samples = speech();
    inReceiver([&] {
        modules::CpmDspState.nextFree = modules::CpmDspState.areaBase;
        modules::CpmDspState.count = 0;
        application::CGsmEncoder encoder;
        encoder.SetUpDsp();
        std::uint8_t block[application::kSpeechPairBytes];
        application::GsmFrameParameters first;
        application::GsmFrameParameters second;
        for (auto _ : state) {
            for (std::size_t f = 0; f < kFrames; f += 2) {
                encoder.EncodeFrame(samples.data() + f * kFrameSamples, first);
                encoder.EncodeFrame(samples.data() + (f + 1) * kFrameSamples, second);
                application::CGsmEncoder::PackFirstFrame(block, first);
                application::CGsmEncoder::PackSecondFrame(block, second);
                benchmark::DoNotOptimize(block);
            }
        }
    });
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_OurSpeechEncoder)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_LibgsmEncoder(benchmark::State& state) {
    std::vector<std::int16_t> samples = speech();
    gsm coder = gsm_create();
    gsm_byte frame[33];
    for (auto _ : state) {
        for (std::size_t f = 0; f < kFrames; ++f) {
            gsm_encode(coder, samples.data() + f * kFrameSamples, frame);
            benchmark::DoNotOptimize(frame);
        }
    }
    gsm_destroy(coder);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFrames));
}
BENCHMARK(BM_LibgsmEncoder)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The console's report, then each encoder's frames per second and ours
// as a share of libgsm's. Repetitions add up, so that on a busy host
// (--benchmark_repetitions with --benchmark_enable_random_interleaving)
// both encoders are measured over the same stretch of time.
void printFrameRates(const RateReporter& reporter) {
    double ours = 0;
    double libgsm = 0;
    for (const auto& [name, iterationRate] : reporter.rates()) {
        const double rate = iterationRate * kFrames;
        std::printf("%-40s %10.0f frames/s\n", name.c_str(), rate);
        if (name.starts_with("BM_OurSpeechEncoder")) ours = rate;
        if (name.starts_with("BM_LibgsmEncoder")) libgsm = rate;
    }
    if (ours > 0 && libgsm > 0) std::printf("ours as a share of libgsm's frame rate: %.2f\n", ours / libgsm);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter(printFrameRates, benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
