#pragma once
// FRONTEND 1's synthesizer as the signal reaching the antenna sees it: from
// the synthesizer word (registers 5 and 4 of device 0xC0) and the reference
// divider R (register 3) it finds the frequency the first oscillator runs
// at, and so the receive frequency (the oscillator less the first IF). The
// feedback divider N is not written to the module: the synthesizer follows
// its divider plan, the rows {start MHz, N, R} that hold from their start
// up to the next row's, which the board is given.

#include <cstdint>
#include <optional>
#include <vector>

namespace board {

struct DividerPlanRow {
    std::uint16_t startMhz;
    std::uint16_t n;
    std::uint16_t r;
};

inline constexpr std::uint64_t kFirstIfHz = 3'466'700'000;

// The receive frequency for the word and R, rounded to the hertz; none when
// no row of the plan runs the synthesizer with this word at R.
std::optional<std::uint64_t> receiveFrequencyOf(std::uint64_t word, int r, const std::vector<DividerPlanRow>& plan);

}  // namespace board
