#pragma once
// MemList: a block allocator over memory that its caller owns. The data
// area is divided into units of a fixed size; blocks of one or more units
// are handed out and taken back, optionally merging free neighbours. A
// caller names a block by its descriptor index and finds its data through
// the descriptor. The level bars and the editor keep their variable data in
// memory lists.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/core/framework_call.h"

namespace kernel {

// One possible block.
struct MemListDescriptor {
    std::uint16_t index;
    std::uint16_t size;  // units; kFreeBlock set while the block is free
    std::int16_t previousNeighbour;  // in address order, kNoNeighbour none
    std::int16_t nextNeighbour;
    MemListDescriptor* previousFree;  // nullptr none
    MemListDescriptor* nextFree;      // also chains the spare descriptors
    std::byte* data;
};

inline constexpr std::uint16_t kFreeBlock = 0x8000;
inline constexpr std::int16_t kNoNeighbour = -1;

// The header of a memory list.
struct MemList {
    std::uint16_t totalUnits;
    std::uint16_t unitSize;
    std::uint8_t noMerge;  // 0 merge free neighbours, other values never merge
    MemListDescriptor* freeHead;
    MemListDescriptor* spareHead;
    std::byte* dataArea;
    std::span<MemListDescriptor> descriptors;
};

// The memory of one list: header, descriptors and data area together.
template <std::uint16_t UnitSize, std::uint16_t Units, std::uint16_t Descriptors>
struct MemListBuffer {
    static_assert(Descriptors >= 1);
    MemList list;
    std::array<MemListDescriptor, Descriptors> descriptors;
    alignas(std::max_align_t) std::array<std::byte, std::size_t{UnitSize} * Units> data;
};

namespace MemListCode {
enum : Result {
    noBlock = 10601,
};
}

// Sets the list up over the caller's descriptors and `units` units of
// `unitSize` bytes at `data`: one free block of all units.
Result memlist_init(MemList& list, std::span<MemListDescriptor> descriptors, std::byte* data,
                    std::uint16_t unitSize, std::uint16_t units, std::uint8_t noMerge);

template <std::uint16_t UnitSize, std::uint16_t Units, std::uint16_t Descriptors>
Result memlist_init(MemListBuffer<UnitSize, Units, Descriptors>& buffer, std::uint8_t noMerge) {
    return memlist_init(buffer.list, buffer.descriptors, buffer.data.data(), UnitSize, Units, noMerge);
}

// Hands out a block of `units` units: its index goes to `index`, the units
// to `size`. Without a big enough free block the answer is 10601 and `size`
// holds the largest smaller free size.
Result memlist_getMem(MemList& list, std::uint16_t units, std::uint16_t& index, std::uint16_t& size);

// The free units of a list, and the size of its largest free block: the
// most units that getMem can hand out now.
struct MemListRoom {
    std::uint16_t freeUnits;
    std::uint16_t largestBlock;
};
MemListRoom memlist_room(const MemList& list);

// Takes back a block that is in use.
Result memlist_freeMem(MemList& list, std::uint16_t index);

}  // namespace kernel
