/*
 * Works on a header, one flag byte per slot and the element bytes, all in the caller's memory.
 * stack_init has to run first, because it sets the state that run checks before every other entry
 * point reaches its operation. Those entry points wrap their operation in a lambda; run calls it
 * and passes the outcome to reported. The operations share count, position and the flag bytes.
 * pop, freeTop and remove lower count without moving position, so an operation that works at the
 * position compares it with count first.
 */
#include "input/notice/stack.h"

#include <cstring>

namespace input {
namespace stack_operations {

using namespace kernel;
namespace Code = StackCode;

constexpr const char* kStackSource = "STACK";

// The stack belongs to its caller, so its operations report under no
// instance of their own.
Result reported(Result result, const char* label, Argument argument) {
    return report(result, OperationName{kStackSource, label}, kWholeModule, argument);
}

// kDone here means that the operation may go ahead. The state is tested first, so a stack that was
// not set up reports notSetUp even when the argument is missing too.
Result checkUsable(const StackHeader& stack, Argument argument) {
    if (stack.state != kStackReady) return Code::notSetUp;
    if (argument == kNoArgument) return Code::noArgument;
    return kDone;
}

std::uint8_t* slot(StackHeader& stack, std::uint16_t index) {
    // Widening the index first makes the product a size_t; two large 16-bit factors such as 60000
    // * 60000 would overflow int.
    return stack.elements + std::size_t{index} * stack.elementSize;
}

// The index is an int because the walks from the top run down to -1. Nothing is checked here, so
// callers must test the bounds before asking.
bool isDeleted(const StackHeader& stack, int index) { return (stack.flags[index] & kStackDeleted) != 0; }

void copyIn(StackHeader& stack, std::uint16_t index, Argument argument) {
    // The argument is the address of the element itself, which must hold elementSize readable
    // bytes. A byte copy needs no alignment of the slot.
    std::memcpy(slot(stack, index), reinterpret_cast<const void*>(argument), stack.elementSize);
}

void copyOut(StackHeader& stack, std::uint16_t index, Argument argument) {
    std::memcpy(reinterpret_cast<void*>(argument), slot(stack, index), stack.elementSize);
}

// Moves `n` elements and their flags from slot `from` to slot `to`; the
// ranges may overlap.
void moveElements(StackHeader& stack, std::uint16_t from, std::uint16_t to, std::uint16_t n) {
    std::memmove(slot(stack, to), slot(stack, from), std::size_t{n} * stack.elementSize);
    std::memmove(stack.flags + to, stack.flags + from, n);
}

Result push(StackHeader& stack, Argument argument) {
    if (stack.count == stack.capacity) return Code::full;
    copyIn(stack, stack.count, argument);
    // The slot may still carry the deleted bit of an earlier element, since pop and freeTop leave
    // the flags above the new count as they were.
    stack.flags[stack.count] = 0;
    ++stack.count;
    return kDone;
}

// The stack never ends on a deleted element: those below the taken one go
// with it, and a stack of deleted elements only is emptied.
Result pop(StackHeader& stack, Argument argument) {
    // With slots 0 and 2 live and 1 and 3 deleted, top goes from 3 to 2, slot 2 is copied out,
    // then slot 1 is dropped as well and count becomes 1.
    int top = stack.count - 1;
    while (top >= 0 && isDeleted(stack, top)) --top;
    if (top < 0) {
        stack.count = 0;
        return Code::empty;
    }
    copyOut(stack, static_cast<std::uint16_t>(top), argument);
    while (top > 0 && isDeleted(stack, top - 1)) --top;
    stack.count = static_cast<std::uint16_t>(top);
    return kHandedBack;
}

// The index `n` elements that are not deleted away from `from`, going by
// `step`; -1 when the walk leaves the stack.
int skipDeleted(const StackHeader& stack, int from, int n, int step) {
    int index = from;
    // Each round takes one live element. From position 1 with slot 2 deleted and slot 3 live, one
    // step up gives 3. The element at `from` is not counted, and the bounds are tested before the
    // flag is read.
    for (int taken = 0; taken < n; ++taken) {
        do {
            index += step;
        } while (index >= 0 && index < stack.count && isDeleted(stack, index));
        if (index < 0 || index >= stack.count) return -1;
    }
    return index;
}

Result setBase(StackHeader& stack, const StackMove& move) {
    // Refusing an empty stack here also keeps count - 1 from going negative in the move to the
    // top.
    if (stack.count == 0) return Code::empty;
    const auto unsignedN = static_cast<std::uint16_t>(move.n);
    int next = 0;
    switch (move.mode) {
    case StackMode::top:
        next = stack.count - 1;
        break;
    case StackMode::bottom:
        next = 0;
        break;
    case StackMode::up:
        // The sum is cut to 16 bits, so a negative n moves down: from position 5, an n of -1 is
        // 65535, and 65540 wraps to 4.
        next = static_cast<std::uint16_t>(stack.position + unsignedN);
        if (next >= stack.count) return Code::moveOutside;
        break;
    case StackMode::down:
        next = static_cast<std::uint16_t>(stack.position - unsignedN);
        if (next > stack.count) return Code::moveOutside;
        break;
    case StackMode::upSkippingDeleted:
    case StackMode::downSkippingDeleted:
        // The skipping modes take their direction from the mode alone, so an n of zero or less
        // succeeds without moving.
        if (move.n <= 0) return kDone;
        next = skipDeleted(stack, stack.position, move.n, move.mode == StackMode::upSkippingDeleted ? 1 : -1);
        if (next < 0) return Code::moveOutside;
        break;
    case StackMode::at:
        next = unsignedN;
        if (next >= stack.count) return Code::moveOutside;
        break;
    default:
        return Code::badMode;
    }
    stack.position = static_cast<std::uint16_t>(next);
    return kDone;
}

// Position is unsigned, so the upper bound is enough. On an empty stack this is false for every
// position.
bool positionInStack(const StackHeader& stack) { return stack.position < stack.count; }

Result read(StackHeader& stack, Argument argument) {
    if (!positionInStack(stack)) return Code::positionBeyondTop;
    if (isDeleted(stack, stack.position)) return Code::readDeleted;
    copyOut(stack, stack.position, argument);
    return kHandedBack;
}

Result write(StackHeader& stack, Argument argument) {
    if (!positionInStack(stack)) return Code::positionBeyondTop;
    copyIn(stack, stack.position, argument);
    // Writing to a deleted element brings it back into use; only the deleted bit of its flag byte
    // is cleared.
    stack.flags[stack.position] &= static_cast<std::uint8_t>(~kStackDeleted);
    return kDone;
}

Result insert(StackHeader& stack, std::uint16_t n) {
    if (!positionInStack(stack)) return Code::positionBeyondTop;
    // The room is checked before anything moves, as the shift would otherwise run past the
    // storage. With count 5, position 2 and n 3, slots 2 to 4 move to 5 to 7 and count becomes 8.
    if (n > stack.capacity - stack.count) return Code::full;
    moveElements(stack, stack.position, static_cast<std::uint16_t>(stack.position + n),
                 static_cast<std::uint16_t>(stack.count - stack.position));
    stack.count = static_cast<std::uint16_t>(stack.count + n);
    return kDone;
}

Result freeTop(StackHeader& stack, StackCount& count) {
    int index = stack.count;
    // Only live elements count towards n. With five slots of which slot 3 is deleted, an n of 2
    // takes slots 4 and 2, and count becomes 2. An n of 0 leaves count as it is, and a refusal
    // changes neither the stack nor the record.
    for (std::uint16_t found = 0; found < count.n; ++found) {
        do {
            --index;
        } while (index >= 0 && isDeleted(stack, index));
        if (index < 0) return Code::freeBeyondElements;
    }
    stack.count = static_cast<std::uint16_t>(index);
    count.n = stack.count;
    return kHandedBack;
}

Result markDeleted(StackHeader& stack, std::uint16_t n) {
    if (!positionInStack(stack)) return Code::positionBeyondTop;
    if (n > stack.count - stack.position) return Code::deleteBeyondTop;
    // The check above keeps position + n within count, so the 16-bit index cannot wrap. Count
    // stays the same, since deleted elements keep their slots until they are removed, popped,
    // freed or compressed away.
    for (std::uint16_t index = stack.position; index < stack.position + n; ++index) {
        stack.flags[index] |= kStackDeleted;
    }
    return kDone;
}

Result remove(StackHeader& stack, std::uint16_t n) {
    if (!positionInStack(stack)) return Code::positionBeyondTop;
    if (n > stack.count - stack.position) return Code::removeBeyondTop;
    const auto above = static_cast<std::uint16_t>(stack.position + n);
    // With count 8, position 2 and n 3, slots 5 to 7 move down to 2 to 4 and count becomes 5.
    // Removing up to the top moves nothing and leaves position equal to count.
    moveElements(stack, above, stack.position, static_cast<std::uint16_t>(stack.count - above));
    stack.count = static_cast<std::uint16_t>(stack.count - n);
    return kDone;
}

Result compress(StackHeader& stack, StackCount& count) {
    std::uint16_t kept = 0;
    for (std::uint16_t index = 0; index < stack.count; ++index) {
        if (isDeleted(stack, index)) continue;
        // kept never exceeds index, so the copy only overwrites slots already passed. With slot 1
        // of three deleted, slot 2 is copied to slot 1, whose deleted bit must go or the moved
        // element would count as deleted.
        if (index != kept) {
            std::memcpy(slot(stack, kept), slot(stack, index), stack.elementSize);
            stack.flags[kept] &= static_cast<std::uint8_t>(~kStackDeleted);
        }
        ++kept;
    }
    stack.count = kept;
    stack.position = 0;
    count.n = kept;
    return kDone;
}

Result searchEqual(StackHeader& stack, const StackSearch& search) {
    if (search.length > stack.elementSize || search.offset > stack.elementSize ||
        search.length + search.offset > stack.elementSize) {
        return Code::keyOutsideElement;
    }
    // Comparing zero bytes would succeed on the first live element, so an empty key is turned away
    // here.
    if (search.length == 0) return Code::noMatch;
    // The search begins at the position itself, so repeating it after a hit finds the same element
    // until the position is moved on. Without a match the position stays where it was.
    for (std::uint16_t index = stack.position; index < stack.count; ++index) {
        if (isDeleted(stack, index)) continue;
        if (std::memcmp(slot(stack, index) + search.offset, search.key, search.length) == 0) {
            stack.position = index;
            return kDone;
        }
    }
    return Code::noMatch;
}

// Runs `operation` on a usable stack and reports its refusal under `label`.
template <typename Operation>
Result run(StackHeader* stack, Argument argument, const char* label, Operation operation) {
    // The check has to come first: several operations read a record at the argument's address as
    // soon as they are called.
    Result result = checkUsable(*stack, argument);
    if (result == kDone) result = operation(*stack);
    return reported(result, label, argument);
}

}  // namespace stack_operations

// Set-up refuses nothing it can read; a missing record is the one thing it
// cannot set up from.
Result stack_init(StackHeader* stack, Argument argument) {
    if (argument == kNoArgument) return stack_operations::reported(StackCode::noArgument, "Stack - init", argument);
    const StackSetUp& setUp = recordAt<const StackSetUp>(argument);
    stack->elementSize = setUp.elementSize;
    stack->capacity = setUp.capacity;
    stack->position = 0;
    stack->count = 0;
    // stack + 1 is the first byte after the header. With a capacity of 10, the elements start 10
    // bytes after the flags. The area must have room for both, as its size is not known here.
    stack->flags = reinterpret_cast<std::uint8_t*>(stack + 1);
    stack->elements = stack->flags + setUp.capacity;
    stack->state = kStackReady;
    return kDone;
}

Result stack_push(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - Push",
                                 [argument](StackHeader& s) { return stack_operations::push(s, argument); });
}

Result stack_pop(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - Pop",
                                 [argument](StackHeader& s) { return stack_operations::pop(s, argument); });
}

Result stack_setBase(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - setBase", [argument](StackHeader& s) {
        return stack_operations::setBase(s, recordAt<const StackMove>(argument));
    });
}

Result stack_read(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - read",
                                 [argument](StackHeader& s) { return stack_operations::read(s, argument); });
}

Result stack_write(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - write",
                                 [argument](StackHeader& s) { return stack_operations::write(s, argument); });
}

Result stack_insert(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - insert", [argument](StackHeader& s) {
        return stack_operations::insert(s, recordAt<const StackCount>(argument).n);
    });
}

Result stack_free(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - free", [argument](StackHeader& s) {
        return stack_operations::freeTop(s, recordAt<StackCount>(argument));
    });
}

Result stack_delete(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - delete", [argument](StackHeader& s) {
        return stack_operations::markDeleted(s, recordAt<const StackCount>(argument).n);
    });
}

Result stack_remove(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - remove", [argument](StackHeader& s) {
        return stack_operations::remove(s, recordAt<const StackCount>(argument).n);
    });
}

Result stack_compress(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - compress", [argument](StackHeader& s) {
        return stack_operations::compress(s, recordAt<StackCount>(argument));
    });
}

Result stack_searchEqual(StackHeader* stack, Argument argument) {
    return stack_operations::run(stack, argument, "Stack - searchEqual", [argument](StackHeader& s) {
        return stack_operations::searchEqual(s, recordAt<const StackSearch>(argument));
    });
}

}  // namespace input
