/*
 * Prints the whole part and the padded fraction in one go, then trims zeros from the end.
 */
#include "remote/responses/fixed_point_text.h"

#include <cinttypes>
#include <cstdio>

namespace remote {

void WriteFixedPoint(char* text, std::int64_t value, int digits, int kept) {
    std::int64_t scale = 1;
    for (int i = 0; i < digits; ++i) {
        scale *= 10;
    }
    const std::int64_t magnitude = value < 0 ? -value : value;
    const int length = std::sprintf(text, "%s%" PRId64 ".%0*" PRId64, value < 0 ? "-" : "", magnitude / scale, digits,
                                    magnitude % scale);
    const int fractionStart = length - digits;
    int end = length;
    // For (10000, 3, 1) the text "10.000" has its fraction at 3, so end stops at 4.
    while (end > fractionStart + kept && text[end - 1] == '0') {
        --end;
    }
    text[end] = '\0';
}

}  // namespace remote
