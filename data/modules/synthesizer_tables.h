#pragma once
// The FRONTEND 1 synthesizer tables: rows {start, N, R}, the synthesizer
// frequency in MHz at which a row begins and the divider pair that holds
// from there up to the next row's start. A row with start 0 ends a table.
// The normal table serves tuning (3,400 to 6,600 MHz, N 10 to 20, R 4 to
// 11); the coarse table serves the sweep mode (N 10 to 20, R 5 to 11).

#include <array>
#include <cstdint>

namespace romdata {

struct SynthesizerTableRow {
    std::uint16_t start;  // MHz of synthesizer frequency
    std::uint16_t n;
    std::uint16_t r;
};

inline constexpr std::size_t kNormalSynthesizerRows = 622;
inline constexpr std::size_t kCoarseSynthesizerRows = 100;

// Each with its ending row {0, 0, 0} after the rows counted above.
extern const std::array<SynthesizerTableRow, kNormalSynthesizerRows + 1> kNormalSynthesizerTable;
extern const std::array<SynthesizerTableRow, kCoarseSynthesizerRows + 1> kCoarseSynthesizerTable;

}  // namespace romdata
