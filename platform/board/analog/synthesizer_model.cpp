#include "platform/board/analog/synthesizer_model.h"

#include <cmath>

namespace board {
namespace {

constexpr long double kWordNumerator = 0xB71B000000000000ull;
constexpr long double kWordLimit = 24'576'000'000.0L;
constexpr long double kOffsetNumerator = 192'000'000.0L;

// The MHz range [start, end) of row i: up to the next row's start.
bool rowHolds(const std::vector<DividerPlanRow>& plan, std::size_t i, long double synthesizerHz) {
    const long double mhz = synthesizerHz / 1e6L;
    if (mhz < plan[i].startMhz) return false;
    return i + 1 == plan.size() || mhz < plan[i + 1].startMhz;
}

bool inBand(int band, long double synthesizerHz) {
    constexpr long double kBandEdges[] = {0, 4'600e6L, 5'600e6L, 1e12L};
    return synthesizerHz >= kBandEdges[band] && synthesizerHz < kBandEdges[band + 1];
}

}  // namespace

std::optional<int> oscillatorBandOf(std::uint8_t registerByte) {
    switch (registerByte & 0x70) {
        case 0x60: return 0;
        case 0x50: return 1;
        case 0x30: return 2;
        default: return std::nullopt;
    }
}

// The word is K / (L - q) in its bits 47 to 3, q = 64 (S + 192 MHz / R) / N.
std::optional<std::uint64_t> receiveFrequencyOf(std::uint64_t word, int r, int band,
                                                const std::vector<DividerPlanRow>& plan) {
    const auto divisor = static_cast<long double>(word >> 3);
    if (divisor == 0 || r <= 0) return std::nullopt;
    const long double q = kWordLimit - kWordNumerator / divisor;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        if (plan[i].r != r) continue;
        const long double synthesizer = q * plan[i].n / 64 - kOffsetNumerator / r;
        if (!rowHolds(plan, i, synthesizer) || !inBand(band, synthesizer)) continue;
        if (synthesizer < static_cast<long double>(kFirstIfHz)) continue;
        return static_cast<std::uint64_t>(std::llround(synthesizer - static_cast<long double>(kFirstIfHz)));
    }
    return std::nullopt;
}

}  // namespace board
