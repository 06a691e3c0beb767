#pragma once
// Stack: a container of fixed-size elements on a memory area that its
// caller owns (a StackArea, or any area laid out the same way). Besides push
// and pop it keeps a position that reads, writes, inserts, deletes, removes
// and searches anywhere in the stack; an element can be marked deleted and
// skipped without moving the others. It never allocates.
//
// Every operation takes the stack and the address of its argument record
// (kernel::kNoArgument: none) and reports its failures under the source
// "STACK".

#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/framework_call.h"

namespace input {

using kernel::Argument;
using kernel::Result;

// The flag bytes follow the header directly, the element storage follows
// the flag bytes.
struct StackHeader {
    std::uint16_t elementSize;
    std::uint16_t capacity;
    std::uint16_t position;  // the element that read, write and the others work on
    std::uint16_t count;     // elements 0 .. count - 1 are in use; count - 1 is the top
    std::uint8_t* elements;
    std::uint8_t* flags;
    std::int16_t state;  // kStackReady once set up
};

inline constexpr std::int16_t kStackReady = -1;
// Bit 0 of an element's flag byte: the element is deleted.
inline constexpr std::uint8_t kStackDeleted = 0x01;

// A caller's area for `Capacity` elements of `ElementSize` bytes.
template <std::uint16_t ElementSize, std::uint16_t Capacity>
struct StackArea {
    StackHeader header;
    std::array<std::uint8_t, Capacity> flags;
    std::array<std::uint8_t, std::size_t{ElementSize} * Capacity> elements;
};

struct StackSetUp {
    std::uint16_t elementSize;
    std::uint16_t capacity;
};

namespace StackMode {
enum : std::uint32_t {
    top = 0,
    bottom = 1,
    up = 2,
    down = 3,
    upSkippingDeleted = 4,
    downSkippingDeleted = 5,
    at = 6,
};
}

struct StackMove {
    std::uint32_t mode;
    std::int16_t n;
};

// The argument of insert, free, delete and remove; free and compress write
// the new count into it.
struct StackCount {
    std::uint16_t n;
};

struct StackSearch {
    const void* key;
    std::uint16_t length;
    std::uint16_t offset;  // of the key's bytes in the element
};

namespace StackCode {
enum : Result {
    notSetUp = 10700,
    noArgument = 10702,
    badMode = 10703,
    keyOutsideElement = 10704,
    readDeleted = 10790,
    noMatch = 10791,
    deleteBeyondTop = 10792,
    positionBeyondTop = 10794,
    freeBeyondElements = 10795,
    removeBeyondTop = 10796,
    moveOutside = 10797,
    empty = 10798,
    full = 10799,
};
}

Result stack_init(StackHeader* stack, Argument argument);
Result stack_push(StackHeader* stack, Argument argument);
Result stack_pop(StackHeader* stack, Argument argument);
Result stack_setBase(StackHeader* stack, Argument argument);
Result stack_read(StackHeader* stack, Argument argument);
Result stack_write(StackHeader* stack, Argument argument);
Result stack_insert(StackHeader* stack, Argument argument);
Result stack_free(StackHeader* stack, Argument argument);
Result stack_delete(StackHeader* stack, Argument argument);
Result stack_remove(StackHeader* stack, Argument argument);
Result stack_compress(StackHeader* stack, Argument argument);
Result stack_searchEqual(StackHeader* stack, Argument argument);

}  // namespace input
