// Loading and storing values of every number representation.

#include "paramdb/units/unit_representation.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace paramdb {

namespace {

namespace R = Representation;

// Copying bytes lets the caller's address have any alignment and avoids reading the buffer through
// a foreign type. T sets how many bytes are read.
template <typename T>
T read(const void* value) {
    T number;
    std::memcpy(&number, value, sizeof number);
    return number;
}

// The type of number decides how many bytes are overwritten, so callers cast to the exact width
// first.
template <typename T>
void write(void* value, T number) {
    std::memcpy(value, &number, sizeof number);
}

// Indexed by the Representation code, so the order must follow that enum: code 3, Int16, has 2
// bytes, and the two texts at 4 and 5 have 0.
constexpr std::array<std::uint16_t, 13> kSizes{4, 8, 8, 2, 0, 0, 4, 1, 1, 2, 1, 2, 4};

// The integer representations with the range a store limits to.
struct IntegerRange {
    std::int32_t low;
    std::int32_t high;
};

// The signed ranges are symmetric: the lowest two's complement value, here -2147483648, is left
// out.
constexpr IntegerRange kInt32Range{-2147483647, 2147483647};
constexpr IntegerRange kInt16Range{-32767, 32767};
constexpr IntegerRange kUInt8Range{0, 255};
constexpr IntegerRange kInt8Range{-127, 127};
constexpr IntegerRange kUInt16Range{0, 65535};
// From fixed point an unsigned 32-bit store reaches only the positive half.
constexpr IntegerRange kUInt32FixedRange{0, 2147483647};

// Slightly below the largest finite float, so a double within this limit can be cast to float
// without overflow.
constexpr double kFloatLimit = 3.4e38;
constexpr double kUInt32Limit = 4294967295.0;

// UInt32 answers false because its upper limit does not fit the 32-bit signed fields of
// IntegerRange; storeFromDouble handles it separately. On false *range is untouched.
bool rangeOf(std::uint8_t code, IntegerRange* range) {
    switch (code) {
    case R::Int32: *range = kInt32Range; return true;
    case R::Int16:
    case R::Word16: *range = kInt16Range; return true;
    case R::UInt8:
    case R::Byte: *range = kUInt8Range; return true;
    case R::Int8: *range = kInt8Range; return true;
    case R::UInt16: *range = kUInt16Range; return true;
    default: return false;
    }
}

// UInt32 must be caught before rangeOf, which refuses it. The integer part of a fixed-point number
// ends at 2147483647, so a signed range is enough here.
bool rangeFromFixed(std::uint8_t code, IntegerRange* range) {
    if (code == R::UInt32) {
        *range = kUInt32FixedRange;
        return true;
    }
    return rangeOf(code, range);
}

// Writes an integer that lies within the representation's range.
void writeInteger(std::uint8_t code, std::int32_t number, void* value) {
    // The narrowing casts keep the value only because both callers have the number limited to the
    // range of the same code first.
    switch (code) {
    case R::Int32: write(value, number); break;
    case R::Int16:
    case R::Word16: write(value, static_cast<std::int16_t>(number)); break;
    case R::UInt8:
    case R::Byte: write(value, static_cast<std::uint8_t>(number)); break;
    case R::Int8: write(value, static_cast<std::int8_t>(number)); break;
    case R::UInt16: write(value, static_cast<std::uint16_t>(number)); break;
    case R::UInt32: write(value, static_cast<std::uint32_t>(number)); break;
    default: break;
    }
}

// 1e39 becomes 3.4e38 and -1e39 becomes -3.4e38, infinities likewise. NaN fails the comparison and
// is passed on with the status unchanged.
float limitedFloat(double number, std::uint8_t* status) {
    if (std::fabs(number) > kFloatLimit) {
        *status = 0;
        return static_cast<float>(std::copysign(kFloatLimit, number));
    }
    return static_cast<float>(number);
}

std::uint32_t nearestUnsigned(double number, std::uint8_t* status) {
    const double rounded = std::floor(number + 0.5);
    // NaN needs its own test, as it would pass both range comparisons and reach a cast that is
    // undefined for it.
    if (std::isnan(rounded) || rounded < 0.0) {
        *status = 0;
        return 0;
    }
    // Tested after rounding, so 4294967295.4 still fits while 4294967295.5 is limited.
    if (rounded > kUInt32Limit) {
        *status = 0;
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(rounded);
}

// An unsigned word beyond the fixed-point range saturates there.
kernel::FixedPoint fixedFromUnsigned(std::uint32_t word, std::uint8_t* status) {
    // The comparison is made unsigned, before the cast: 3000000000 would not fit the signed
    // integer part.
    if (word > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
        *status = 0;
        return kernel::kFixedPointLargest;
    }
    return {static_cast<std::int32_t>(word), 0};
}

}  // namespace

// Codes past the end of the table also give 0.
std::uint16_t representationSize(std::uint8_t code) { return code < kSizes.size() ? kSizes[code] : 0; }

// Every integer type here has at most 32 bits and so loads into a double exactly.
bool loadAsDouble(std::uint8_t code, const void* value, double* out) {
    switch (code) {
    case R::Int32: *out = read<std::int32_t>(value); return true;
    case R::Double: *out = read<double>(value); return true;
    case R::FixedPoint: {
        const auto fixed = read<kernel::FixedPoint>(value);
        kernel::calculation_fixpointToDouble(&fixed, out);
        return true;
    }
    // Word16 is read as signed, so the bytes FF FF load as -1, unlike UInt16, which gives 65535.
    case R::Int16:
    case R::Word16: *out = read<std::int16_t>(value); return true;
    case R::Float: *out = read<float>(value); return true;
    case R::UInt8:
    case R::Byte: *out = read<std::uint8_t>(value); return true;
    case R::Int8: *out = read<std::int8_t>(value); return true;
    case R::UInt16: *out = read<std::uint16_t>(value); return true;
    case R::UInt32: *out = read<std::uint32_t>(value); return true;
    default: return false;
    }
}

bool loadAsFixed(std::uint8_t code, const void* value, kernel::FixedPoint* out, std::uint8_t* status) {
    switch (code) {
    case R::FixedPoint: *out = read<kernel::FixedPoint>(value); return true;
    // Kept out of the default branch, where casting a word above 2147483647 to a signed 32-bit
    // integer would be undefined.
    case R::UInt32: *out = fixedFromUnsigned(read<std::uint32_t>(value), status); return true;
    case R::Double:
    case R::Float: {
        double number = 0.0;
        // The answer can be ignored, because both codes of this branch are ones loadAsDouble
        // accepts.
        loadAsDouble(code, value, &number);
        kernel::calculation_doubleToFixpoint(&number, out, status);
        return true;
    }
    // The numeric codes left are integers that fit 32 signed bits, so the way through a double
    // loses nothing and needs no status. Texts and unknown codes are refused by loadAsDouble.
    default: {
        double number = 0.0;
        if (!loadAsDouble(code, value, &number)) {
            return false;
        }
        *out = {static_cast<std::int32_t>(number), 0};
        return true;
    }
    }
}

// Integer codes with an entry in rangeOf are finished first; the switch then takes the floating,
// fixed-point and UInt32 codes.
bool storeFromDouble(std::uint8_t code, double number, void* value, std::uint8_t* status) {
    IntegerRange range{};
    if (rangeOf(code, &range)) {
        std::int32_t integer = 0;
        // The range of the target goes into the rounding call, so 300 stored as UInt8 ends as 255
        // with the status cleared.
        kernel::calculation_roundToInteger(&number, &integer, range.low, range.high, status);
        writeInteger(code, integer, value);
        return true;
    }
    switch (code) {
    case R::Double: write(value, number); return true;
    case R::FixedPoint: {
        kernel::FixedPoint fixed{};
        kernel::calculation_doubleToFixpoint(&number, &fixed, status);
        write(value, fixed);
        return true;
    }
    case R::Float: write(value, limitedFloat(number, status)); return true;
    case R::UInt32: write(value, nearestUnsigned(number, status)); return true;
    default: return false;
    }
}

bool storeFromFixed(std::uint8_t code, const kernel::FixedPoint& number, void* value, std::uint8_t* status) {
    IntegerRange range{};
    if (rangeFromFixed(code, &range)) {
        std::int32_t integer = 0;
        // Rounds straight from fixed point, without a detour through a double.
        kernel::calculation_roundFixpointToInteger(&number, &integer, range.low, range.high, status);
        writeInteger(code, integer, value);
        return true;
    }
    switch (code) {
    case R::FixedPoint: write(value, number); return true;
    // A fixed-point number can hold more significant bits than the 53 of a double, so large values
    // with fine fractions may lose their last bits here.
    case R::Double:
    case R::Float: {
        double real = 0.0;
        kernel::calculation_fixpointToDouble(&number, &real);
        // Only Double and Float get here, and storeFromDouble writes them directly, Float through
        // its limit.
        return storeFromDouble(code, real, value, status);
    }
    default: return false;
    }
}

}  // namespace paramdb
