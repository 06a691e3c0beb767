#pragma once
// One rule for the addresses and handles that the graphics records keep in
// 32-bit fields, for every graphics module to follow.
//
// Inside the program they are native. A field that holds the address of a
// record, a table or pixel data is a typed pointer (`BitmapRecord*`,
// `const std::uint8_t*`), nullptr where the record's layout says "none"
// (-1 or -3). A field that holds a routine is a function pointer. A
// framework argument, which carries either a value or the address of a
// record, stays a `kernel::Argument` (std::intptr_t) with the framework's
// -1 for "no record"; recordOrNull() reads one. A handle that a module
// hands out for one of its objects is the object's address (a bitmap's
// handle is its `BitmapRecord*`) or the object's number.
//
// Records keep the fields of their byte layouts in order, but size and
// padding are the compiler's. Capacities that follow from a 32-bit layout
// (the bitmap pool, sized with one 197-byte header per slot) stay limits,
// reckoned with kAddressFieldBytes per address field.
//
// Bytes that leave the program or are stored (stored call sequences,
// pictures, files, datagrams) have explicit big- or little-endian layouts,
// written and read through platform/byteorder (graphics/packed_record.h for
// stored argument records). They never carry a host address: a stored
// record names its objects by number, and the program turns the number
// into an address.
//
// Addresses of the simulated board (the frame window 0x20000000, the
// physical frame page, the LCD controller's registers) are bus addresses,
// `board::Address`, numbers that never become host pointers.

#include <cstddef>

#include "kernel/core/framework_call.h"

namespace graphics {

inline constexpr std::size_t kAddressFieldBytes = 4;

// The record an argument carries, or nullptr for the framework's "no record".
template <typename Record>
Record* recordOrNull(kernel::Argument argument) {
    return argument == kernel::kNoArgument ? nullptr : &kernel::recordAt<Record>(argument);
}

}  // namespace graphics
