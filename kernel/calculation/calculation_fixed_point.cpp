// FixedPoint routines of the calculation toolbox.
//
// Sums and products are formed on "units" of 2^-31: a value's integer part
// times 2^31 plus its fraction, which for a well-formed record is exact in 64
// bits. Splitting units back with C++ division (truncating toward zero) gives
// both words the sign of the value, as the format wants.

#include <cmath>
#include <cstdint>
#include <limits>

#include "kernel/calculation/calculation.h"
#include "kernel/core/framework_call.h"
#include "kernel/calculation/round_half_up.h"

namespace kernel {

namespace {

constexpr std::int64_t kUnitsPerOne = std::int64_t{1} << 31;
// Values whose integer part reaches 2^31 in magnitude saturate.
constexpr std::int64_t kUnitsLimit = std::int64_t{1} << 62;
constexpr std::uint32_t kFractionOne = 1u << 31;
constexpr std::uint32_t kFractionHalf = 1u << 30;
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();


FixedPoint saturated(bool negative, std::uint8_t* status) {
    *status = 0;
    return negative ? kFixedPointLargestNegative : kFixedPointLargest;
}

FixedPoint fromUnits(std::int64_t units, std::uint8_t* status) {
    if (units >= kUnitsLimit || units <= -kUnitsLimit) {
        return saturated(units < 0, status);
    }
    return {static_cast<std::int32_t>(units / kUnitsPerOne),
            static_cast<std::int32_t>(units % kUnitsPerOne)};
}

std::int64_t toUnits(const FixedPoint& value) {
    return std::int64_t{value.integer} * kUnitsPerOne + value.fraction;
}

bool isNegative(const FixedPoint& value) { return value.integer < 0 || value.fraction < 0; }

bool hasOppositeSigns(const FixedPoint& value) {
    return (value.integer > 0 && value.fraction < 0) || (value.integer < 0 && value.fraction > 0);
}

std::uint32_t magnitude(std::int32_t word) {
    return word < 0 ? 0u - static_cast<std::uint32_t>(word) : static_cast<std::uint32_t>(word);
}

// Gives the fraction the sign of the integer part. A fraction of -2^31 is no
// fraction at all (its magnitude is a whole one) and is cut to the largest one.
void correctMalformed(FixedPoint* value, std::uint8_t* status) {
    if (hasOppositeSigns(*value)) {
        value->fraction = value->fraction == kInt32Min ? kInt32Max : -value->fraction;
        *status = 0;
    } else if (value->fraction == kInt32Min) {
        value->fraction = -kInt32Max;
        *status = 0;
    }
}

// |a| * |b| in units, rounded once to the nearest unit with halves upward.
// Only the product of the two fractions has bits below 2^-31, so rounding it
// alone equals rounding the whole product. Answers kUnitsLimit or more when
// the integer part reaches 2^31.
std::uint64_t productMagnitude(const FixedPoint& a, const FixedPoint& b) {
    const std::uint64_t aInteger = magnitude(a.integer);
    const std::uint64_t aFraction = magnitude(a.fraction);
    const std::uint64_t bInteger = magnitude(b.integer);
    const std::uint64_t bFraction = magnitude(b.fraction);
    const std::uint64_t integers = aInteger * bInteger;
    if (integers >= kFractionOne) {
        return kUnitsLimit;
    }
    return (integers << 31) + aInteger * bFraction + aFraction * bInteger +
           ((aFraction * bFraction + kFractionHalf) >> 31);
}

// +1 or -1 when the fraction is at least one half away from zero, else 0.
int roundingStep(std::int32_t fraction) {
    constexpr auto half = static_cast<std::int32_t>(kFractionHalf);
    if (fraction >= half) {
        return 1;
    }
    return fraction <= -half ? -1 : 0;
}

// The decimal recipes below work on the fraction's magnitude f (value f / 2^31)
// and answer the nearest multiple of 10^-places in the same units; 2^31 means
// the fraction rounded up to a whole one.

// For 1, 2 and 4 places: f is shifted right so that f * scale fits in 32 bits;
// the decimal digits then stand at and above bit (31 - shift).
std::uint32_t roundByShiftedScale(std::uint32_t f, unsigned shift, std::uint32_t scale) {
    const std::uint32_t product = (f >> shift) * scale;
    const std::uint32_t digitUnit = 1u << (31 - shift);
    std::uint32_t digits = product & ~(digitUnit - 1);
    if ((product & (digitUnit >> 1)) != 0) {
        digits += digitUnit;
    }
    return (digits / scale) << shift;
}

// For 3 places: u = floor(f * 1000 / 2^16) in two halves, the digits at and
// above bit 15.
std::uint32_t roundToThousandths(std::uint32_t f) {
    const std::uint32_t u = (((f & 0xFFFFu) * 1000) >> 16) + (f >> 16) * 1000;
    std::uint32_t digits = u & ~0x7FFFu;
    if ((u & 0x4000u) != 0) {
        digits += 0x8000u;
    }
    return ((digits / 1000) << 16) + (((digits % 1000) << 16) / 1000);
}

std::uint32_t roundFractionMagnitude(std::uint32_t f, std::int32_t places) {
    switch (places) {
        case 0:
            return f >= kFractionHalf ? kFractionOne : 0;
        case 1:
            return roundByShiftedScale(f, 4, 10);
        case 2:
            return roundByShiftedScale(f, 7, 100);
        case 3:
            return roundToThousandths(f);
        default:
            return roundByShiftedScale(f, 14, 10000);
    }
}

}  // namespace

void calculation_doubleToFixpoint(const double* x, FixedPoint* out, std::uint8_t* status) {
    if (std::isnan(*x)) {
        *out = {0, 0};
        *status = 0;
    } else if (std::fabs(*x) >= kDoubleSaturation) {
        *out = saturated(*x < 0, status);
    } else {
        const double units = roundHalfUp(std::ldexp(*x, 31));
        *out = std::fabs(units) >= static_cast<double>(kUnitsLimit)
                   ? saturated(units < 0, status)
                   : fromUnits(static_cast<std::int64_t>(units), status);
    }
}

void calculation_fixpointToDouble(const FixedPoint* in, double* out) {
    *out = static_cast<double>(in->integer) + std::ldexp(static_cast<double>(in->fraction), -31);
}

void calculation_roundFixpointToInteger(const FixedPoint* in, std::int32_t* out, std::int32_t low,
                                        std::int32_t high, std::uint8_t* status) {
    const int step = roundingStep(in->fraction);
    if (in->integer > high || (in->integer == high && step > 0)) {
        *out = high;
        *status = 0;
    } else if (in->integer < low || (in->integer == low && step < 0)) {
        *out = low;
        *status = 0;
    } else {
        *out = in->integer + step;
    }
}

void calculation_addFixpoint(FixedPoint* a, FixedPoint* b, FixedPoint* out, std::uint8_t* status) {
    correctMalformed(a, status);
    correctMalformed(b, status);
    *out = fromUnits(toUnits(*a) + toUnits(*b), status);
}

void calculation_multiplyFixpoint(FixedPoint* a, FixedPoint* b, FixedPoint* out,
                                  std::uint8_t* status) {
    correctMalformed(a, status);
    correctMalformed(b, status);
    const bool negative = isNegative(*a) != isNegative(*b);
    const std::uint64_t product = productMagnitude(*a, *b);
    if (product >= static_cast<std::uint64_t>(kUnitsLimit)) {
        *out = saturated(negative, status);
        return;
    }
    const auto units = static_cast<std::int64_t>(product);
    *out = fromUnits(negative ? -units : units, status);
}

void calculation_roundFixpoint(FixedPoint* value, std::int32_t decimalPlaces,
                               std::uint8_t* status) {
    if (decimalPlaces < 0 || decimalPlaces > 4) {
        *status = 0;
        return;
    }
    correctMalformed(value, status);
    const bool negative = isNegative(*value);
    const std::uint32_t rounded = roundFractionMagnitude(magnitude(value->fraction), decimalPlaces);
    if (rounded < kFractionOne) {
        const auto fraction = static_cast<std::int32_t>(rounded);
        value->fraction = negative ? -fraction : fraction;
    } else if (magnitude(value->integer) >= static_cast<std::uint32_t>(kInt32Max)) {
        *value = saturated(negative, status);
    } else {
        value->integer += negative ? -1 : 1;
        value->fraction = 0;
    }
}

std::int16_t calculation_absoluteFixpoint(FixedPoint* in, FixedPoint* out, std::uint8_t* status) {
    correctMalformed(in, status);
    if (in->integer == kInt32Min) {
        *out = saturated(false, status);
    } else {
        *out = {in->integer < 0 ? -in->integer : in->integer,
                in->fraction < 0 ? -in->fraction : in->fraction};
    }
    return 1;
}

std::int16_t calculation_compareFixpoint(const FixedPoint* a, const FixedPoint* b,
                                         std::uint8_t* relation) {
    if (hasOppositeSigns(*a) || hasOppositeSigns(*b)) {
        return report(kErrorMalformedFixpoint, {"CALCULAT", "calculation_compareFixpoi"}, 255, -1);
    }
    if (a->integer != b->integer) {
        *relation = a->integer < b->integer ? kRelationLess : kRelationGreater;
    } else if (a->fraction != b->fraction) {
        *relation = a->fraction < b->fraction ? kRelationLess : kRelationGreater;
    } else {
        *relation = kRelationEqual;
    }
    return 1;
}

}  // namespace kernel
