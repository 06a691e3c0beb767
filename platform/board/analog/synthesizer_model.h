#pragma once
// FRONTEND 1's synthesizer as the signal reaching the antenna sees it: from
// the synthesizer word (registers 5 and 4 of device 0xC0) and the reference
// divider R (register 3) it finds the frequency the first oscillator runs
// at, and so the receive frequency (the oscillator less the first IF). The
// feedback divider N is not written to the module: the synthesizer follows
// its divider plan, the rows {start MHz, N, R} that hold from their start
// up to the next row's, which the board is given. Where the plan leaves
// two divider pairs for a word, the oscillator band (register 3: band 0
// below 4,600 MHz, band 1 up to 5,600 MHz, band 2 above) tells them apart.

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

// The oscillator band of register 3's band code (bits 6 to 4 of its byte
// before the register number); none for another code.
std::optional<int> oscillatorBandOf(std::uint8_t registerByte);

// The receive frequency for the word, R and band, rounded to the hertz;
// none when no row of the plan runs the synthesizer with this word there.
std::optional<std::uint64_t> receiveFrequencyOf(std::uint64_t word, int r, int band,
                                                const std::vector<DividerPlanRow>& plan);

}  // namespace board
