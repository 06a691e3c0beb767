/*
 * Interpolates between calibration points in integers: a slope scaled by a power of two is
 * multiplied by the offset, half a unit is added and the sum is shifted back. The products are 64
 * bits wide, so the scaling does not overflow 32 bits.
 */
#include "modules/analog/calibration_tables.h"

namespace modules {
namespace {

std::int64_t floorDivide(std::int64_t numerator, std::int64_t denominator) {
    const std::int64_t quotient = numerator / denominator;
    // C++ division truncates toward zero, so an inexact negative quotient is lowered by one: -7 /
    // 2 gives -4.
    return (numerator % denominator != 0 && ((numerator < 0) != (denominator < 0))) ? quotient - 1 : quotient;
}

}  // namespace

std::int32_t InterpolateTrack(std::int32_t y0, std::int32_t y1, std::int32_t span, std::int32_t offset) {
    const std::int64_t slope = floorDivide(static_cast<std::int64_t>(y1 - y0) * 65'536, span);
    return y0 + static_cast<std::int32_t>((32'768 + offset * slope) >> 16);
}

std::int32_t BuildCorrectionTable(std::span<const std::int8_t> points, std::int32_t spanUnits,
                                  std::int32_t entryUnits, std::span<std::int8_t> table) {
    const auto capacity = static_cast<std::int32_t>(table.size());
    std::int32_t count = 0;
    const auto put = [&](std::int64_t value) {
        if (count < capacity) table[static_cast<std::size_t>(count++)] = static_cast<std::int8_t>(value);
    };
    if (points.empty()) return 0;
    for (std::size_t i = 0; i + 1 < points.size() && spanUnits > 0; ++i) {
        // Points 0 and 10 with a span of 100 and an entry every 25 units have slope 26,214 and
        // give 0, 2, 5, 7, then the closing 10.
        const std::int64_t slope = (static_cast<std::int64_t>(points[i + 1] - points[i]) * 262'144) / spanUnits;
        for (std::int64_t j = 0; j * entryUnits < spanUnits && count < capacity; ++j) {
            put(points[i] + ((131'072 + j * slope * entryUnits) >> 18));
        }
    }
    put(points.back());
    return count;
}

}  // namespace modules
