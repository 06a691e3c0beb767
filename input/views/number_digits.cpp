// The digit engine: generating digits, choosing the exponent and rounding.

#include "input/views/number_digits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "input/views/numview.h"

namespace input::views {
namespace {

using kernel::Result;
namespace Code = NumviewCode;

// Status of a digit conversion.
enum Status : int { exact = 0, belowLast = 1, tooManyDigits = 2, aboveReference = 3, integerCut = 4 };

// The units digit of an integer or FixedPoint value goes to position 15: integer digits grow down
// from there toward index 1, fraction digits up from 16. Doubles do not use this anchor; their
// digits start at index 1.
constexpr int kLastIntegerPosition = kMostIntegerDigits;  // integers end here, the point behind them

// Takes the digits from the low end by repeated division, so they land right-aligned: 120 in base
// 10 fills 13 to 15 with 1, 2, 0 and sets first to 13. Zero runs no pass and leaves first at 16
// and last at 15, which is an empty string. A digit that would need index 0 ends in an error,
// since that place belongs to the rounding carry. `result` is written on failure only, so the
// caller sets it beforehand.
void writeMagnitude(std::uint64_t magnitude, int base, DigitString& digits, Result& result) {
    int index = kLastIntegerPosition;
    while (magnitude > 0) {
        if (index < 1) {
            result = Code::tooManyIntegerDigits;
            return;
        }
        digits.digits[static_cast<std::size_t>(index--)] = static_cast<std::uint8_t>(magnitude % base);
        magnitude /= static_cast<std::uint64_t>(base);
    }
    digits.first = index + 1;
    digits.last = kLastIntegerPosition;
    digits.point = kLastIntegerPosition;
    digits.exponent = 0;
}

int count(const DigitString& digits) { return digits.last - digits.first + 1; }

// Trailing zeros go; an integer digit that goes moves the point left and
// raises the exponent, so that the value stays. Answers how many went.
int removeTrailingZeros(DigitString& digits) {
    int removed = 0;
    while (!digits.empty() && digits.digits[static_cast<std::size_t>(digits.last)] == 0) {
        // Only a zero at or before the point moves the point. 1200 ends as the digits 1, 2 with
        // point 13 and exponent 2, so units() is still 15; a zero behind the point just shortens
        // the string.
        if (digits.last <= digits.point) {
            --digits.point;
            ++digits.exponent;
        }
        --digits.last;
        ++removed;
    }
    return removed;
}

// One digit zero, shown at the fixed exponent or at 0.
void makeZero(DigitString& digits, const DigitLayout& layout) {
    // An empty string can have its first digit anywhere, even behind the last generated one, so
    // the position is forced into the buffer with index 0 left free.
    const int first = std::clamp(digits.first, 1, kDigitPositions - 1);
    digits.digits[static_cast<std::size_t>(first)] = 0;
    digits.first = first;
    digits.last = first;
    // A negative value that rounds to zero loses its sign here, so no minus is written for it
    // later.
    digits.sign = 1;
    digits.point = first;
    digits.exponent = layout.fixedExponent ? layout.step : 0;
    digits.sticky = false;
    // With a reference the cut may lie behind the one stored digit; at() reads zeros there.
    // Reference exponent -2, exponent 0 and two fraction digits give 0.00, while without a
    // reference the cut stays on the zero itself.
    const int cut = layout.hasReference ? first + digits.exponent - layout.referenceExponent : first;
    digits.cut = std::min(cut, digits.point + layout.fractionLimit);
}

// The exponent belonging to a point is units - point, and this difference must be a multiple of
// the step. A step of 0 or 1 accepts every point, which also keeps the remainder from dividing by
// zero.
bool isAligned(int point, int units, int step) { return step <= 1 || (units - point) % step == 0; }

// Nearest aligned point at or above `from`; an empty range, with `from` beyond `to`, gives no
// point. choosePoint relies on that when nothing lies outside its preferred range.
std::optional<int> searchUp(int from, int to, int units, int step) {
    for (int point = from; point <= to; ++point) {
        if (isAligned(point, units, step)) return point;
    }
    return std::nullopt;
}

std::optional<int> searchDown(int from, int to, int units, int step) {
    for (int point = from; point >= to; --point) {
        if (isAligned(point, units, step)) return point;
    }
    return std::nullopt;
}

// The point under the layout's own digit limits (limit mode a): as near
// to the units digit as the preferred range allows, on an exponent of the
// step.
std::optional<int> choosePoint(const DigitString& digits, const DigitLayout& layout, int cut, int lo, int hi) {
    const int units = digits.units();
    const int first = digits.first;
    // The low end is raised until the digits up to the cut fit behind the point, then lowered
    // again if that would need more integer digits than allowed. Integer places therefore win over
    // a complete fraction.
    int preferredLow = lo;
    if (cut - layout.fractionLimit > lo) preferredLow = std::min(cut - layout.fractionLimit, hi);
    if (preferredLow - first + 1 > layout.integerLimit) preferredLow = first + layout.integerLimit - 1;
    int preferredHigh = hi;
    // With a reference the point should not pass the cut, as the integer digits behind the cut
    // would no longer be significant.
    if (layout.hasReference && cut < hi) preferredHigh = std::max(cut, lo);
    const int target = std::max(preferredLow, std::min(units, preferredHigh));
    const auto up = searchUp(target, preferredHigh, units, layout.step);
    const auto down = searchDown(target, preferredLow, units, layout.step);
    // On equal distance the higher point wins, which means the smaller exponent.
    if (up && down) return std::abs(*up - units) <= std::abs(*down - units) ? up : down;
    if (up || down) return up ? up : down;
    // No aligned point lies in the preferred range, so the rest of lo to hi is searched on both
    // sides. 1234567 with three integer digits, two fraction digits and step 3 has first 9 and
    // units 15: the preferred range is 11 alone, which is not aligned, and the search down finds
    // 9, giving exponent 6 and 1.23 after rounding.
    const auto further = searchUp(std::max(target, preferredHigh + 1), hi, units, layout.step);
    const auto lower = searchDown(std::min(target, preferredLow - 1), lo, units, layout.step);
    if (!further || !lower) return further ? further : lower;
    const int upDistance = std::abs(*further - preferredHigh);
    const int downDistance = std::abs(*lower - preferredLow);
    if (upDistance != downDistance) return upDistance < downDistance ? further : lower;
    return std::abs(*further - units) <= std::abs(*lower - units) ? further : lower;
}

// Places the point and the cut; answers exact, belowLast (rounding
// required, the value lies below the last position) or tooManyDigits.
int chooseExponent(DigitString& digits, const DigitLayout& layout) {
    const int units = digits.units();
    const int fraction = layout.fractionLimit;
    // With a reference the cut is the position whose weight is base^referenceExponent; otherwise
    // it is the last digit there is.
    int cut = layout.hasReference ? units - layout.referenceExponent : digits.last;
    if (digits.empty() || cut < digits.first) {
        makeZero(digits, layout);
        return exact;
    }
    // As exponent = units - point, the allowed exponents from -largest to +largest turn into a
    // range of points. A fixed exponent leaves exactly one.
    int lo = units - layout.largestExponent;
    int hi = units + layout.largestExponent;
    if (layout.fixedExponent) lo = hi = units - layout.step;
    int point = lo;
    int status = exact;
    // Even the highest point leaves the first digit behind the last fraction place. 0.001 with two
    // fraction digits and no exponent has units -2, so the cut becomes 0, one place before its
    // first digit at 1.
    if (hi + fraction < digits.first) {
        status = belowLast;
        point = hi;
        cut = hi + fraction;
    } else if (lo - digits.first + 1 > layout.integerLimit) {
        digits.point = lo;
        digits.exponent = units - lo;
        return tooManyDigits;
    } else if (lo < hi) {
        // The range shrinks so that the integer digits fit and the first digit still falls within
        // the fraction. It cannot become empty, because the two branches above have taken the
        // cases that would cross.
        hi = std::min(hi, digits.first + layout.integerLimit - 1);
        lo = std::max(lo, digits.first - fraction);
        if (layout.oneIntegerDigit) {
            point = std::clamp(digits.first, lo, hi);
        } else if (const auto chosen = choosePoint(digits, layout, cut, lo, hi)) {
            point = *chosen;
        } else {
            digits.point = lo;
            digits.exponent = units - lo;
            return tooManyDigits;
        }
    }
    // A value that goes on behind its last generated digit is kept as far
    // as the layout shows digits, so that rounding sees the rest.
    if (digits.sticky && !layout.hasReference && status == exact) cut = digits.first + layout.totalLimit - 1;
    digits.point = point;
    digits.exponent = units - point;
    // The nearest of three limits decides: the digits wanted, the total number of digits and the
    // fraction places behind the point.
    digits.cut = std::min({cut, digits.first + layout.totalLimit - 1, point + fraction});
    return status;
}

enum class Rounding { truncate, up, zero, oneUnit };

// Answers what happens to the digits behind the cut. When the cut lies more than one place before
// the first digit, the digit next to it is an implied zero, so the outcome is zero or one unit of
// the last place instead of a carry into existing digits.
Rounding roundingOf(const DigitString& digits, const DigitLayout& layout) {
    const bool beforeDigits = digits.cut < digits.first - 1;
    const bool positive = digits.sign > 0;
    switch (layout.rounding) {
        case 0: {
            if (beforeDigits) return Rounding::zero;
            // Half is 5 in base 10 and 8 in base 16. Just the one digit behind the cut is
            // compared, and on the magnitude, so an exact half moves away from zero for both
            // signs.
            const int half = (layout.base + 1) / 2;
            return digits.at(digits.cut + 1) >= half ? Rounding::up : Rounding::truncate;
        }
        case 1:
            if (!positive) return beforeDigits ? Rounding::zero : Rounding::truncate;
            // The directed modes go by the sign and do not look at the digits dropped. They depend
            // on roundDigits having turned away a cut that drops nothing.
            return beforeDigits ? Rounding::oneUnit : Rounding::up;
        case 2:
            if (positive) return beforeDigits ? Rounding::zero : Rounding::truncate;
            return beforeDigits ? Rounding::oneUnit : Rounding::up;
        default:
            return beforeDigits ? Rounding::zero : Rounding::truncate;
    }
}

// Adds one at the cut, carrying toward the first digit; answers whether a
// new leading digit was written.
bool addOneAtCut(DigitString& digits, int base) {
    for (int index = digits.last + 1; index <= digits.cut; ++index) digits.digits[static_cast<std::size_t>(index)] = 0;
    digits.last = std::max(digits.last, digits.cut);
    int index = digits.cut;
    while (digits.at(index) + 1 == base) digits.digits[static_cast<std::size_t>(index--)] = 0;
    // The carry stops at first - 1 at the latest, since at() reads 0 there. 999 becomes 1000 with
    // a new leading 1; a cut directly before the first digit writes a new leading digit without
    // any carry.
    const bool newLeading = index < digits.first;
    digits.digits[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(digits.at(index) + 1);
    if (newLeading) digits.first = index;
    return newLeading;
}

// The smallest position the layout shows holds the digit 1.
void makeOneUnit(DigitString& digits, const DigitLayout& layout) {
    // The 1 is put on the last fraction place at the smallest exponent the layout has. With two
    // fraction digits and no exponent, a tiny positive value rounded toward plus infinity becomes
    // 0.01.
    digits.digits[static_cast<std::size_t>(digits.first)] = 1;
    digits.last = digits.first;
    digits.point = digits.first - layout.fractionLimit;
    digits.exponent = layout.fixedExponent ? layout.step : -layout.largestExponent;
    digits.cut = digits.first;
    digits.sticky = false;
}

Result roundDigits(DigitString& digits, const DigitLayout& layout, int& status) {
    // A carry may need the index before `first`, so a string that already starts at 0 is refused
    // before anything is changed.
    if (digits.first < 1) return Code::noCarryPosition;
    if (digits.cut >= digits.last && !digits.sticky) return Code::nothingToRound;
    if (digits.cut >= kDigitPositions) return Code::nothingToRound;
    bool newLeading = false;
    switch (roundingOf(digits, layout)) {
        case Rounding::zero:
            digits.last = digits.first - 1;
            break;
        case Rounding::oneUnit:
            makeOneUnit(digits, layout);
            status = status == belowLast ? aboveReference : status;
            return kernel::kDone;
        case Rounding::up:
            newLeading = addOneAtCut(digits, layout.base);
            if (digits.cut < digits.first - 1) return Code::carryBeforeDigits;
            digits.last = digits.cut;
            break;
        case Rounding::truncate:
            digits.last = std::min(digits.last, digits.cut);
            break;
    }
    digits.sticky = false;
    // With a reference, trailing zeros are significant digits and stay; without one they go, and
    // the exponent may then have to be chosen again.
    const int removed = layout.hasReference ? 0 : removeTrailingZeros(digits);
    if (digits.empty()) makeZero(digits, layout);
    if (removed == 0 && !newLeading) {
        // Without a reference nothing is shown behind the last digit.
        if (!layout.hasReference) digits.cut = std::min(digits.cut, digits.last);
        status = status == belowLast ? aboveReference : status;
        return kernel::kDone;
    }
    // A new leading digit or dropped zeros can break the limits the first choice met. 999.6 with
    // three integer digits and no exponent rounds to 1000, and this second pass answers
    // tooManyDigits.
    const int again = chooseExponent(digits, layout);
    // A value that was below the last position and now has a place to stand is reported as
    // aboveReference, not as exact.
    status = status == belowLast && again == exact ? aboveReference : again;
    // Behind a carry only zeros are left to drop.
    if (again != tooManyDigits && digits.cut < digits.last) digits.last = digits.cut;
    return kernel::kDone;
}

Result resultOf(int status) {
    switch (status) {
        case exact: return DigitResult::exact;
        case belowLast: return DigitResult::belowLastPosition;
        case tooManyDigits: return DigitResult::cannotShow;
        case aboveReference: return DigitResult::lastDigitAboveReference;
        case integerCut: return DigitResult::integerDigitsCut;
        default: return Code::unexpectedStatus;
    }
}

// x times base^-exponent, in two steps where one power alone would leave
// the doubles' range.
double scaled(double x, int base, int exponent) {
    const int half = exponent / 2;
    return x * std::pow(static_cast<double>(base), -half) * std::pow(static_cast<double>(base), -(exponent - half));
}

}  // namespace

// The layout supplies only the base; the digit limits are applied later by splitDigits. Zero gets
// a positive sign and an empty string.
Result generateIntegerDigits(std::int64_t value, const DigitLayout& layout, DigitString& digits) {
    digits = DigitString{};
    digits.sign = value < 0 ? -1 : 1;
    Result result = kernel::kDone;
    writeMagnitude(static_cast<std::uint64_t>(value < 0 ? -value : value), layout.base, digits, result);
    return result;
}

Result generateFixedPointDigits(const kernel::FixedPoint& value, const DigitLayout& layout, DigitString& digits) {
    constexpr std::int32_t kLowestFraction = -2147483647;
    // Both parts must carry the same sign, with zero matching either. The lowest 32-bit fraction
    // is refused as well, as its magnitude would amount to a whole unit.
    if ((value.integer < 0 && value.fraction > 0) || (value.integer > 0 && value.fraction < 0) ||
        value.fraction < kLowestFraction) {
        return Code::malformedFixedPoint;
    }
    // The sign is taken from both parts, since in -0.5 the integer is 0 and the fraction alone is
    // negative. It is set again after the integer digits, which are generated from the magnitude.
    const bool negative = value.integer < 0 || value.fraction < 0;
    const std::int64_t integer = value.integer;
    if (const Result written = generateIntegerDigits(negative ? -integer : integer, layout, digits);
        written != kernel::kDone) {
        return written;
    }
    digits.sign = negative ? -1 : 1;
    // The fraction as a binary fraction of 32 bits.
    std::uint64_t fraction = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(value.fraction))) << 1;
    int index = kLastIntegerPosition + 1;
    int generated = digits.empty() ? 0 : count(digits);
    // One digit more than the total limit, or one behind the reference position, is generated so
    // that rounding has a digit to look at.
    while (fraction != 0 && generated < layout.totalLimit + 1 && index <= kLastFixedPointPosition &&
           !(layout.hasReference && index - 1 > digits.units() - layout.referenceExponent && generated > 0)) {
        // Each multiplication by the base pushes the next digit into the upper 32 bits. A fraction
        // of 1073741824 is one half: doubled to 2^31 and multiplied by 10 it gives 5 above and 0
        // below, which ends the loop.
        fraction *= static_cast<std::uint64_t>(layout.base);
        const auto digit = static_cast<std::uint8_t>(fraction >> 32);
        fraction &= 0xFFFFFFFFu;
        // Zeros right behind the point of a pure fraction are not stored but lower the exponent.
        // 0.03125 stores its 3 at position 16 with exponent -1, so units() is 14 and the 3 has
        // weight 10^-2.
        if (generated == 0 && digit == 0) {
            --digits.exponent;
            continue;
        }
        digits.digits[static_cast<std::size_t>(index)] = digit;
        digits.last = index++;
        ++generated;
    }
    digits.sticky = fraction != 0;
    return kernel::kDone;
}

void generateDoubleDigits(double value, const DigitLayout& layout, DigitString& digits) {
    digits = DigitString{};
    digits.sign = value >= 0 ? 1 : -1;
    double x = std::fabs(value);
    if (x == 0) return;
    const double base = layout.base;
    int exponent = 0;
    // Very large and very small values are first brought near 1 by one power of the base,
    // estimated from the binary exponent. The loops below correct the estimate, so it need not be
    // exact.
    if (x >= 1e7 || x < 1e-7) {
        int binaryExponent = 0;
        std::frexp(x, &binaryExponent);
        exponent = static_cast<int>(binaryExponent * (std::log(2.0) / std::log(base)));
        x = scaled(x, layout.base, exponent);
    }
    while (x >= 1) {
        x /= base;
        ++exponent;
    }
    while (x < 1 / base - kDoubleResolution) {
        x *= base;
        --exponent;
    }
    // x now lies between 1/base and 1, apart from the tolerance, and the value is x times
    // base^exponent. For 123, x is 0.123 and the exponent 3, so units() is 3, the position of the
    // digit 3.
    digits.exponent = exponent;
    digits.point = 0;
    int index = 1;
    for (;;) {
        x *= base;
        // The product can round up to the base itself, which would not be a digit.
        const int digit = std::min(static_cast<int>(x), layout.base - 1);
        x -= digit;
        digits.digits[static_cast<std::size_t>(index)] = static_cast<std::uint8_t>(digit);
        digits.last = index;
        const int generated = index++;
        // Generation ends one digit behind the total limit, the reference or the significant
        // digits, so that rounding can see it, or when the remainder counts as nothing or the
        // buffer is full.
        if (generated == layout.totalLimit + 1 || (layout.hasReference && generated > exponent - layout.referenceExponent) ||
            generated == layout.significantDigits + 1 || x <= kDoubleResolution || index >= kDigitPositions) {
            break;
        }
    }
    digits.sticky = x > kDoubleResolution;
    // A value a hair below a power of the base starts with a zero digit.
    while (!digits.empty() && digits.digits[static_cast<std::size_t>(digits.first)] == 0) ++digits.first;
}

// The order matters: zeros are dropped first so that a cut before `last` means a non-zero digit is
// lost, then the exponent sets the cut, then rounding runs and may choose the exponent anew. The
// reference is compared last, with the final cut.
Result splitDigits(DigitString& digits, const DigitLayout& layout) {
    removeTrailingZeros(digits);
    int status = chooseExponent(digits, layout);
    if (status == tooManyDigits) return DigitResult::cannotShow;
    if (digits.cut < digits.last || (digits.sticky && digits.cut < kDigitPositions)) {
        if (const Result rounded = roundDigits(digits, layout, status); rounded != kernel::kDone) return rounded;
        if (status == tooManyDigits) return DigitResult::cannotShow;
    }
    if (layout.hasReference) {
        const int referencePosition = digits.units() - layout.referenceExponent;
        // The limits ended the number before the digit the reference asks for.
        if (referencePosition > digits.cut) return DigitResult::lastDigitAboveReference;
        // The reference ends within the integer digits; the places behind the cut read as zeros.
        // 12345 with reference exponent 2 and no exponent shows 12300 and is reported as
        // integerCut.
        if (digits.cut < digits.point) status = integerCut;
    }
    return resultOf(status);
}

}  // namespace input::views
