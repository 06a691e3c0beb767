// Value-type table and the element conversions of the parameter store.

#include "paramdb/descriptors/value_types.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "kernel/calculation/calculation.h"

namespace paramdb {

namespace {

struct TypeFacts {
    std::uint16_t size;  // 0: no element size
    std::uint32_t mask;  // 0: no mask bit
};

constexpr std::array<TypeFacts, 13> kTypeFacts{{
    {4, 0x010},  // Int32
    {8, 0x040},  // Double
    {8, 0x020},  // FixedPoint
    {2, 0x008},  // Int16
    {1, 0x100},  // Text
    {1, 0x080},  // ByteString
    {0, 0},      // Unsized6
    {1, 0x002},  // Boolean
    {1, 0x001},  // Int8
    {2, 0x004},  // Word16
    {0, 0},      // Unsized10
    {0, 0},      // Unsized11
    {4, 0x200},  // UInt32
}};

const TypeFacts* factsOf(std::uint8_t code) {
    return code < kTypeFacts.size() ? &kTypeFacts[code] : nullptr;
}

template <typename T>
T loadElement(const void* element) {
    T value;
    std::memcpy(&value, element, sizeof value);
    return value;
}

template <typename T>
void storeElement(void* element, T value) {
    std::memcpy(element, &value, sizeof value);
}

// Truncation toward zero into 32 bits, saturating; NaN gives 0.
std::int32_t truncateToInt32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value <= -2147483648.0) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// Truncation toward zero into an unsigned 32-bit word; values outside
// 0..4294967295 and NaN saturate at the nearer end (NaN at 0).
std::uint32_t truncateToUInt32(double value) {
    if (std::isnan(value) || value <= 0.0) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return std::numeric_limits<std::uint32_t>::max();
    }
    return static_cast<std::uint32_t>(value);
}

// The 16- and 8-bit codes keep the low bits of the 32-bit result, as the
// stored form always did: 70000.0 stored as a 16-bit element gives 4464.
std::int16_t lowSixteenBits(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

std::int8_t lowEightBits(std::int32_t value) {
    return static_cast<std::int8_t>(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value)));
}

}  // namespace

std::int16_t valuetype_size(std::uint16_t* size, std::uint8_t code) {
    const TypeFacts* facts = factsOf(code);
    if (facts == nullptr || facts->size == 0) {
        return kErrorNoElementSize;
    }
    *size = facts->size;
    return 0;
}

std::int16_t valuetype_mask(std::uint8_t code, std::uint32_t* mask) {
    const TypeFacts* facts = factsOf(code);
    if (facts == nullptr || facts->mask == 0) {
        return kErrorNoMaskBit;
    }
    *mask = facts->mask;
    return 0;
}

std::int16_t valuetype_toDouble(const void* element, double* value, std::uint8_t code) {
    switch (static_cast<ValueType>(code)) {
    case ValueType::Int32:
        *value = loadElement<std::int32_t>(element);
        return 0;
    case ValueType::UInt32:
        *value = loadElement<std::uint32_t>(element);
        return 0;
    case ValueType::Int16:
    case ValueType::Word16:
        *value = loadElement<std::int16_t>(element);
        return 0;
    case ValueType::Int8:
        *value = loadElement<std::int8_t>(element);
        return 0;
    case ValueType::Double:
        *value = loadElement<double>(element);
        return 0;
    case ValueType::FixedPoint: {
        const auto fixed = loadElement<kernel::FixedPoint>(element);
        kernel::calculation_fixpointToDouble(&fixed, value);
        return 0;
    }
    default:
        return kErrorNoDoubleConversion;
    }
}

std::int16_t valuetype_fromDouble(double value, void* element, std::uint8_t code) {
    switch (static_cast<ValueType>(code)) {
    case ValueType::Int32:
        storeElement(element, truncateToInt32(value));
        return 0;
    case ValueType::UInt32:
        storeElement(element, truncateToUInt32(value));
        return 0;
    case ValueType::Int16:
    case ValueType::Word16:
        storeElement(element, lowSixteenBits(truncateToInt32(value)));
        return 0;
    case ValueType::Int8:
        storeElement(element, lowEightBits(truncateToInt32(value)));
        return 0;
    case ValueType::Double:
        storeElement(element, value);
        return 0;
    case ValueType::FixedPoint: {
        kernel::FixedPoint fixed{};
        std::uint8_t status = 1;  // a saturated conversion is stored as it comes
        kernel::calculation_doubleToFixpoint(&value, &fixed, &status);
        storeElement(element, fixed);
        return 0;
    }
    default:
        return kErrorNoDoubleConversion;
    }
}

std::int16_t valuetype_storeDouble(double value, void* element, std::uint8_t code) {
    return valuetype_fromDouble(value, element, code);
}

std::int16_t valuetype_checkRange(double value, double* result, std::uint8_t* flag,
                                  std::uint16_t* status, const ProcessSettings* settings) {
    *flag = 0;
    status[0] = kRangeClassWithin;
    status[1] = 0;
    status[2] = 0;
    *result = value;

    // Written as "not at or above" so that a NaN counts as below the low limit.
    const bool belowLow = !(value >= settings->lowLimit);
    const bool aboveHigh = !belowLow && !(value <= settings->highLimit);
    if (!belowLow && !aboveHigh) {
        return 0;
    }
    const bool clamp = (settings->mode & kModeClamp) != 0;
    status[0] = clamp ? kRangeClassReplaced : kRangeClassReported;
    status[1] = belowLow ? kRangeCodeBelowLow : kRangeCodeAboveHigh;
    if (clamp) {
        *result = belowLow ? settings->lowLimit : settings->highLimit;
    }
    return 0;
}

}  // namespace paramdb
