#pragma once
// A framework call carried by a queue: a memory block whose data name a
// method by call identifier, its instance, and the argument record that the
// method receives by address.
//
// The argument record starts on an aligned offset behind the 5 header
// bytes. The block's length counts the data bytes in use up to the end of
// the record, so a copy of `length` bytes copies the whole call; a call
// without argument has the length of its header.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "kernel/core/framework_call.h"
#include "kernel/core/memory_blocks.h"

namespace kernel {

struct CallMessage {
    std::uint8_t tag;  // chosen by the sender, copied into every message the call sends
    CallIdentifier callIdentifier;
    Instance instance;
    alignas(8) std::byte argument[kBlockDataBytes - 8];
};
static_assert(sizeof(CallMessage) == kBlockDataBytes);

// Data length of a call without argument: tag, call identifier, instance.
inline constexpr std::uint16_t kCallHeaderBytes = 5;
inline constexpr std::size_t kCallArgumentOffset = offsetof(CallMessage, argument);
inline constexpr std::size_t kCallArgumentBytes = sizeof(CallMessage::argument);
static_assert(kCallHeaderBytes + kCallArgumentBytes >= kLongestMessage, "a block holds the longest message as a call");

// The call message in the data of the block at `dataAddress`.
inline CallMessage& callMessageAt(std::intptr_t dataAddress) {
    return *reinterpret_cast<CallMessage*>(dataAddress);
}

// The argument a queued call hands its method: kNoArgument for a call
// without argument record, else the record's address.
inline Argument callArgument(std::intptr_t dataAddress) {
    if (blockOf(dataAddress).length <= kCallArgumentOffset) {
        return kNoArgument;
    }
    return argumentOf(callMessageAt(dataAddress).argument);
}

// Writes a call without argument into a block.
inline void writeCall(MemoryBlock& block, std::uint8_t tag, CallIdentifier callIdentifier,
                      Instance instance) {
    CallMessage& message = callMessageAt(dataAddressOf(block));
    message.tag = tag;
    message.callIdentifier = callIdentifier;
    message.instance = instance;
    block.length = kCallHeaderBytes;
}

// Writes a call with an argument record into a block.
template <typename Record>
void writeCall(MemoryBlock& block, std::uint8_t tag, CallIdentifier callIdentifier,
               Instance instance, const Record& argument) {
    static_assert(std::is_trivially_copyable_v<Record>);
    static_assert(sizeof(Record) <= kCallArgumentBytes);
    writeCall(block, tag, callIdentifier, instance);
    std::memcpy(callMessageAt(dataAddressOf(block)).argument, &argument, sizeof(Record));
    block.length = static_cast<std::uint16_t>(kCallArgumentOffset + sizeof(Record));
}

// A static message block, never freed, with the given header.
inline MemoryBlock staticBlock(std::uint8_t kind, std::int16_t value) {
    MemoryBlock block{};
    block.pool = kStaticPool;
    block.kind = kind;
    block.value = value;
    return block;
}

}  // namespace kernel
