#pragma once
// The number representations that unit conversions read and write, named by
// their value-type codes: loading a value into the working number of a
// conversion (a double or a FixedPoint) and storing the working number back.
// Stores round to the nearest integer and limit to the representation's
// range; every limitation clears the status byte.

#include <cstdint>

#include "kernel/calculation/calculation.h"

namespace paramdb {

namespace Representation {
enum : std::uint8_t {
    Int32 = 0,
    Double = 1,
    FixedPoint = 2,
    Int16 = 3,
    Text = 4,
    ByteString = 5,
    Float = 6,
    UInt8 = 7,
    Int8 = 8,
    Word16 = 9,
    Byte = 10,
    UInt16 = 11,
    UInt32 = 12,
};
}

// Bytes of one value; 0 for the texts and for codes without a numeric value.
std::uint16_t representationSize(std::uint8_t code);

constexpr bool isText(std::uint8_t code) { return code == Representation::Text || code == Representation::ByteString; }

// Each answers false, touching nothing, for a code without a numeric value.
bool loadAsDouble(std::uint8_t code, const void* value, double* out);
bool loadAsFixed(std::uint8_t code, const void* value, kernel::FixedPoint* out, std::uint8_t* status);
bool storeFromDouble(std::uint8_t code, double number, void* value, std::uint8_t* status);
bool storeFromFixed(std::uint8_t code, const kernel::FixedPoint& number, void* value, std::uint8_t* status);

}  // namespace paramdb
