#pragma once
// A value counted in a power-of-ten fraction of a unit (hundredths,
// thousandths, microseconds) as the decimal number of units that the
// limit queries answer with.

#include <cstdint>

namespace remote {

// Writes `value` / 10^`digits` with its fraction zero-padded to `digits`
// places (50 thousandths read 0.05, never 0.50), then cut back to its
// significant digits while at least `kept` remain: (50, 3, 1) gives
// "0.05", (10000, 3, 1) "10.0", (-50, 2, 2) "-0.50", (100, 6, 6)
// "0.000100". `text` takes at least 32 characters.
void WriteFixedPoint(char* text, std::int64_t value, int digits, int kept);

}  // namespace remote
