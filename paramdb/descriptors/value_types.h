#pragma once
// Value types of the parameter store: the code that every stored value and
// every value a parameter process looks at carries. The code fixes the size
// of one element, whether and how the element converts to and from a double,
// and the bit with which a process body names the types it accepts.
//
// Elements are held in the host's native representation; the routines read
// and write them byte-wise, so an element needs no particular alignment.
// The routines keep no state and report nothing: they answer 0 or one of the
// failure codes below, which the calling process body reports.

#include <cstdint>

namespace paramdb {

enum class ValueType : std::uint8_t {
    Int32 = 0,
    Double = 1,
    FixedPoint = 2,  // kernel::FixedPoint: integer part, then fraction
    Int16 = 3,
    Text = 4,        // one byte per character; the descriptor gives the size
    ByteString = 5,  // one byte per element; the descriptor gives the size
    Unsized6 = 6,
    Boolean = 7,     // a byte holding 0 or 1
    Int8 = 8,
    Word16 = 9,      // converts like Int16, differs only in its mask bit
    Unsized10 = 10,
    Unsized11 = 11,
    UInt32 = 12,
};

constexpr std::uint8_t codeOf(ValueType type) { return static_cast<std::uint8_t>(type); }

// Type masks with which the standard process bodies state what they accept.
inline constexpr std::uint32_t kMaskAllSized = 0x3FF;
inline constexpr std::uint32_t kMaskAllButBoolean = 0x3FD;
inline constexpr std::uint32_t kMaskNumeric = 0x27D;
inline constexpr std::uint32_t kMaskInt16Only = 0x008;

// Failure codes.
inline constexpr std::int16_t kErrorNoMaskBit = 26610;
inline constexpr std::int16_t kErrorNoDoubleConversion = 26611;
inline constexpr std::int16_t kErrorNoElementSize = 26612;

// The settings of one parameter process that its body receives.
struct ProcessSettings {
    double lowLimit;
    double highLimit;
    std::int16_t controlProcess;  // -6: none
    std::uint16_t mode;           // bit 0: clamp to the limits
    std::int16_t parameter;       // -6: a system-event process
};

inline constexpr std::uint16_t kModeClamp = 0x0001;

// Result classes and codes of valuetype_checkRange, in the order of its
// three status words {class, code, 0}.
inline constexpr std::uint16_t kRangeClassWithin = 0;
inline constexpr std::uint16_t kRangeClassReplaced = 2;
inline constexpr std::uint16_t kRangeClassReported = 5;
inline constexpr std::uint16_t kRangeCodeAboveHigh = 0;
inline constexpr std::uint16_t kRangeCodeBelowLow = 1;

// Writes the element size of a code (1 for text and byte strings, whose real
// size the parameter descriptor gives); kErrorNoElementSize for a code
// without one.
std::int16_t valuetype_size(std::uint16_t* size, std::uint8_t code);

// Writes the mask bit of a code; kErrorNoMaskBit for a code without one.
std::int16_t valuetype_mask(std::uint8_t code, std::uint32_t* mask);

// Converts one element to a double. kErrorNoDoubleConversion for a code
// without a conversion, leaving the double as it was.
std::int16_t valuetype_toDouble(const void* element, double* value, std::uint8_t code);

// Converts a double and stores it as one element: integers truncate toward
// zero and saturate at the limits of 32 bits (NaN gives 0), the 16- and 8-bit
// codes then keep the low bits of that 32-bit result. The element is written
// only on success.
std::int16_t valuetype_fromDouble(double value, void* element, std::uint8_t code);
std::int16_t valuetype_storeDouble(double value, void* element, std::uint8_t code);

// Classifies value against the limits of the settings and writes the result,
// the flag byte and the status words {class, code, 0}. With the clamp bit the
// result is the violated limit (class 2), without it the value itself
// (class 5); a value within both limits, equality included, gives class 0.
// A NaN counts as below the low limit. Always answers 0.
std::int16_t valuetype_checkRange(double value, double* result, std::uint8_t* flag,
                                  std::uint16_t* status, const ProcessSettings* settings);

}  // namespace paramdb
