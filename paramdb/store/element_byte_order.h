#pragma once
// Elements of a parameter are kept in RAM in the host's byte order; the
// messages to and from the front-panel interface and the non-volatile image
// carry them big-endian. These convert runs of elements of a value type
// between the two. A 16-bit element swaps as one word, a 32-bit one and a
// double as theirs, a fixed-point value as its two 32-bit words; texts,
// byte strings, booleans and 8-bit values are bytes and stay as they are.
// Source and destination may be the same buffer.

#include <cstddef>
#include <cstdint>

#include "paramdb/descriptors/value_types.h"

namespace paramdb {

void elementsToBigEndian(ValueType type, std::uint16_t elementSize, const std::uint8_t* from, std::uint8_t* to,
                         std::size_t count);
void elementsFromBigEndian(ValueType type, std::uint16_t elementSize, const std::uint8_t* from, std::uint8_t* to,
                           std::size_t count);

}  // namespace paramdb
