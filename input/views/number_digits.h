#pragma once
// The digit engine of the numeric views: a value's digits in the format's
// base, and the choice of its exponent and of its last shown digit under a
// view's digit limits, with rounding. No memory is allocated: a digit
// string is a fixed buffer on the caller's stack.
//
// A digit string is read with its point after the digit at `point`, times
// base^exponent. The units digit of the value stands at point + exponent
// (units()); the digit at units() - k has the weight base^k. Index 0 stays
// free in front of every generated digit for a rounding carry.

#include <array>
#include <cstdint>

#include "kernel/calculation/calculation.h"
#include "kernel/core/framework_call.h"

namespace input::views {

inline constexpr int kDigitPositions = 40;
inline constexpr int kMostIntegerDigits = 15;
inline constexpr int kLastFixedPointPosition = 32;
// What the double digits treat as nothing left.
inline constexpr double kDoubleResolution = 1.110223e-16;

// The limits under which one conversion shows its digits.
struct DigitLayout {
    int base = 10;
    int rounding = 0;  // 0 half up, 1 toward plus, 2 toward minus infinity, 3 truncate
    bool hasReference = false;
    int referenceExponent = 0;  // the weight of the last digit the reference asks for
    bool oneIntegerDigit = false;
    bool fixedExponent = false;
    int step = 1;  // the exponent step, or the fixed exponent
    int totalLimit = 1;
    int integerLimit = 1;
    int fractionLimit = 0;
    int exponentLimit = 0;
    int largestExponent = 0;
    int significantDigits = 15;  // of a double
};

struct DigitString {
    std::array<std::uint8_t, kDigitPositions> digits{};
    int first = 1;
    int last = 0;  // below first: no digits
    int cut = 0;   // the last digit kept
    int sign = 1;
    int point = 0;  // the last integer digit
    int exponent = 0;
    // The value goes on with non-zero digits behind the last one generated.
    bool sticky = false;

    int units() const { return point + exponent; }
    bool empty() const { return last < first; }
    std::uint8_t at(int index) const { return index >= first && index <= last ? digits[index] : 0; }
};

// The outcome of a conversion into digits, as ConvertNumber answers it.
namespace DigitResult {
enum : kernel::Result {
    exact = 1,
    integerDigitsCut = 4351,         // with a reference
    lastDigitAboveReference = 4352,  // with a reference, or a value rounded from below the last position
    cannotShow = 4353,
    belowLastPosition = 4354,
};
}

// Digits of an integer (at most 15), of a FixedPoint value and of a double.
kernel::Result generateIntegerDigits(std::int64_t value, const DigitLayout& layout, DigitString& digits);
kernel::Result generateFixedPointDigits(const kernel::FixedPoint& value, const DigitLayout& layout,
                                        DigitString& digits);
void generateDoubleDigits(double value, const DigitLayout& layout, DigitString& digits);

// Chooses the exponent, rounds at the last digit the layout keeps and
// fixes the cut; answers a DigitResult or a failure.
kernel::Result splitDigits(DigitString& digits, const DigitLayout& layout);

}  // namespace input::views
