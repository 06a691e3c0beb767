// Double routines of the calculation toolbox: arithmetic that saturates
// instead of producing infinities or NaN, rounding to a limited integer, and
// comparison with a relative tolerance.

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "kernel/calculation/calculation.h"
#include "kernel/calculation/round_half_up.h"

namespace kernel {

namespace {

// Relative tolerance of calculation_compareDouble, scaled by 2^(exponent of a).
constexpr double kCompareTolerance = 2.84e-14;

double refused(double result, std::uint8_t* status) {
    *status = 0;
    return result;
}

double saturatedLike(double signSource, std::uint8_t* status) {
    return refused(std::copysign(kDoubleSaturation, signSource), status);
}

// A product or quotient of two finite operands, a and b not zero: a result
// beyond the saturation value saturates; one that underflows below the
// smallest normal double becomes 0.0 with the status left alone.
double limitedResult(double result, std::uint8_t* status) {
    if (std::fabs(result) >= kDoubleSaturation) {
        return saturatedLike(result, status);
    }
    return std::fabs(result) < DBL_MIN ? 0.0 : result;
}

double checkedSum(double a, double b, std::uint8_t* status) {
    if (std::isnan(a) || std::isnan(b)) {
        return refused(0.0, status);
    }
    if (std::isinf(a) && std::isinf(b) && a != b) {
        return refused(0.0, status);
    }
    if (std::isinf(a)) {
        return saturatedLike(a, status);
    }
    if (std::isinf(b)) {
        return saturatedLike(b, status);
    }
    const double sum = a + b;
    const bool sameSign = (a > 0.0 && b > 0.0) || (a < 0.0 && b < 0.0);
    return sameSign && std::fabs(sum) >= kDoubleSaturation ? saturatedLike(sum, status) : sum;
}

// Saturation for an infinite operand: positive when it is +inf and the other
// is 0 or more, or -inf and the other is negative.
double saturatedByInfinity(double infinite, double other, std::uint8_t* status) {
    const bool positive = (infinite > 0.0) == (other >= 0.0);
    return refused(positive ? kDoubleSaturation : -kDoubleSaturation, status);
}

double checkedProduct(double a, double b, std::uint8_t* status) {
    if (std::isnan(a) || std::isnan(b)) {
        return refused(0.0, status);
    }
    if (std::isinf(a)) {
        return saturatedByInfinity(a, b, status);
    }
    if (std::isinf(b)) {
        return saturatedByInfinity(b, a, status);
    }
    return a == 0.0 || b == 0.0 ? a * b : limitedResult(a * b, status);
}

double checkedQuotient(double a, double b, std::uint8_t* status) {
    if (std::isnan(a) || std::isnan(b)) {
        return refused(0.0, status);
    }
    if (std::isinf(a)) {
        return saturatedByInfinity(a, b, status);
    }
    if (std::isinf(b)) {
        return refused(0.0, status);
    }
    if (b == 0.0) {
        const bool negative = (a < 0.0) != (b < 0.0);
        return refused(negative ? -kDoubleSaturation : kDoubleSaturation, status);
    }
    return a == 0.0 ? a / b : limitedResult(a / b, status);
}

int binaryExponent(double x) {
    int exponent = 0;
    if (std::isfinite(x)) {
        std::frexp(x, &exponent);
    }
    return exponent;
}

}  // namespace

void calculation_roundToInteger(const double* in, std::int32_t* out, std::int32_t low,
                                std::int32_t high, std::uint8_t* status) {
    const double rounded = std::isnan(*in) ? refused(0.0, status) : roundHalfUp(*in);
    if (rounded < low) {
        *out = low;
        *status = 0;
    } else if (rounded > high) {
        *out = high;
        *status = 0;
    } else {
        *out = static_cast<std::int32_t>(rounded);
    }
}

void calculation_addDouble(const double* a, const double* b, double* out, std::uint8_t* status) {
    *out = checkedSum(*a, *b, status);
}

void calculation_subtractDouble(const double* a, const double* b, double* out,
                                std::uint8_t* status) {
    *out = checkedSum(*a, -*b, status);
}

void calculation_multiplyDouble(const double* a, const double* b, double* out,
                                std::uint8_t* status) {
    *out = checkedProduct(*a, *b, status);
}

void calculation_divideDouble(const double* a, const double* b, double* out, std::uint8_t* status) {
    *out = checkedQuotient(*a, *b, status);
}

std::int16_t calculation_compareDouble(const double* a, const double* b, std::uint8_t* relation) {
    // Scaling the constant rather than forming 2^e first keeps the tolerance
    // finite for the largest doubles.
    const double tolerance = std::ldexp(kCompareTolerance, binaryExponent(*a));
    if (*a == *b || std::fabs(*a - *b) < tolerance) {
        *relation = kRelationEqual;
    } else {
        *relation = *a >= *b ? kRelationGreater : kRelationLess;
    }
    return 1;
}

}  // namespace kernel
