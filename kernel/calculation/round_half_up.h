#pragma once
// Rounding of doubles to whole numbers, halves upward.

#include <cmath>

namespace kernel {

// floor(y + 0.5), evaluated exactly. Adding 0.5 in double arithmetic first
// would round 0.49999999999999994 up to 1, and odd integers from 2^52 to 2^53
// up to the next even one.
inline double roundHalfUp(double y) {
    const double lower = std::floor(y);
    return y - lower >= 0.5 ? lower + 1.0 : lower;
}

}  // namespace kernel
