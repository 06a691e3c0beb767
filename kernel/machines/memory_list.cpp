/*
 * Allocates runs of units by moving descriptors between three conditions: free, in use and spare.
 * Free blocks form a doubly linked list from freeHead, spare descriptors a single chain from
 * spareHead through the same nextFree field, and the neighbour indexes tie free and used blocks
 * together in address order. memlist_init must run first. memlist_getMem then unlinks a free block
 * and splits off what is left over, and memlist_freeMem merges a block back into free neighbours
 * or puts it on the free list.
 */
#include "kernel/machines/memory_list.h"

namespace kernel {
namespace {

constexpr OperationName kGetMemName{"MEMLIST", "MemList - GetMem"};

std::uint16_t unitsOf(const MemListDescriptor& block) {
    return static_cast<std::uint16_t>(block.size & ~kFreeBlock);
}

bool isFree(const MemListDescriptor& block) { return (block.size & kFreeBlock) != 0; }

// Neighbours are signed 16-bit indexes, not pointers, so a descriptor index must not exceed 32767.
MemListDescriptor* neighbour(MemList& list, std::int16_t index) {
    return index == kNoNeighbour ? nullptr : &list.descriptors[static_cast<std::size_t>(index)];
}

// Puts the block at the head, so the block freed last is looked at first. The block must be on no
// chain, because both of its links are overwritten.
void pushFree(MemList& list, MemListDescriptor& block) {
    block.size |= kFreeBlock;
    block.previousFree = nullptr;
    block.nextFree = list.freeHead;
    if (list.freeHead != nullptr) {
        list.freeHead->previousFree = &block;
    }
    list.freeHead = &block;
}

// A block without a previousFree is taken to be the head of the list. The free flag in `size`
// stays set; clearing it is up to the caller.
void unlinkFree(MemList& list, MemListDescriptor& block) {
    if (block.previousFree != nullptr) {
        block.previousFree->nextFree = block.nextFree;
    } else {
        list.freeHead = block.nextFree;
    }
    if (block.nextFree != nullptr) {
        block.nextFree->previousFree = block.previousFree;
    }
    block.previousFree = nullptr;
    block.nextFree = nullptr;
}

// Leaves `index` alone: it is set once at initialization and names the descriptor for good.
void pushSpare(MemList& list, MemListDescriptor& descriptor) {
    descriptor.size = 0;
    descriptor.previousNeighbour = kNoNeighbour;
    descriptor.nextNeighbour = kNoNeighbour;
    descriptor.previousFree = nullptr;
    descriptor.data = nullptr;
    descriptor.nextFree = list.spareHead;
    list.spareHead = &descriptor;
}

// Makes `right` the next neighbour of `left`; either may be none.
void joinNeighbours(MemList& list, std::int16_t left, std::int16_t right) {
    if (MemListDescriptor* block = neighbour(list, left)) {
        block->nextNeighbour = right;
    }
    if (MemListDescriptor* block = neighbour(list, right)) {
        block->previousNeighbour = left;
    }
}

std::int16_t indexOf(const MemListDescriptor& block) { return static_cast<std::int16_t>(block.index); }

// A spare descriptor takes the units of `block` beyond `units` as a free
// block right after it.
void splitOff(MemList& list, MemListDescriptor& block, std::uint16_t units) {
    MemListDescriptor& rest = *list.spareHead;
    // The spare chain must move on first, since pushFree later overwrites rest.nextFree.
    list.spareHead = rest.nextFree;
    rest.size = static_cast<std::uint16_t>(unitsOf(block) - units);
    rest.data = block.data + std::size_t{units} * list.unitSize;
    // Saved now because the next call replaces block.nextNeighbour.
    const std::int16_t after = block.nextNeighbour;
    joinNeighbours(list, indexOf(block), indexOf(rest));
    joinNeighbours(list, indexOf(rest), after);
    pushFree(list, rest);
    block.size = units;
}

// The free block that getMem takes, or nullptr; `largestSmaller` receives
// the largest free size below `units` seen before a bigger block.
MemListDescriptor* chooseBlock(const MemList& list, std::uint16_t units, std::uint16_t& largestSmaller) {
    MemListDescriptor* candidate = nullptr;
    for (MemListDescriptor* block = list.freeHead; block != nullptr; block = block->nextFree) {
        const std::uint16_t size = unitsOf(*block);
        if (size == units) {
            return block;
        }
        if (candidate == nullptr) {
            if (size < units) {
                largestSmaller = std::max(largestSmaller, size);
            } else {
                candidate = block;
            }
        } else if (size == unitsOf(*candidate)) {
            candidate = block;
        }
    }
    return candidate;
}

// Also works on a free block: the flag survives as long as the sum stays below 0x8000, as in
// 0x8003 + 4 = 0x8007.
void addUnits(MemListDescriptor& block, std::uint16_t units) {
    block.size = static_cast<std::uint16_t>(block.size + units);
}

}  // namespace

Result memlist_init(MemList& list, std::span<MemListDescriptor> descriptors, std::byte* data,
                    std::uint16_t unitSize, std::uint16_t units, std::uint8_t noMerge) {
    list = MemList{units, unitSize, noMerge, nullptr, nullptr, data, descriptors};
    // Runs from the last descriptor down to 1, so the spare chain starts at descriptor 1.
    // Descriptor 0 is kept for the whole area, which is why at least one descriptor is needed.
    for (std::size_t index = descriptors.size(); index-- > 1;) {
        descriptors[index].index = static_cast<std::uint16_t>(index);
        pushSpare(list, descriptors[index]);
    }
    MemListDescriptor& whole = descriptors[0];
    whole = MemListDescriptor{0, units, kNoNeighbour, kNoNeighbour, nullptr, nullptr, data};
    // The flag shares the word with the size, so `units` must not exceed 0x7FFF.
    pushFree(list, whole);
    return kDone;
}

Result memlist_getMem(MemList& list, std::uint16_t units, std::uint16_t& index, std::uint16_t& size) {
    // chooseBlock only raises this value, so it has to start at 0; it stays 0 when nothing is
    // free.
    size = 0;
    MemListDescriptor* const block = chooseBlock(list, units, size);
    if (block == nullptr) {
        return report(MemListCode::noBlock, kGetMemName, kWholeModule, argumentOf(&list));
    }
    size = units;
    index = block->index;
    unlinkFree(list, *block);
    block->size = unitsOf(*block);
    // Without a spare descriptor the block goes out whole. `size` still reports the requested
    // units, while the descriptor keeps the real size, so freeing returns all of them.
    if (block->size > units && list.spareHead != nullptr) {
        splitOff(list, *block, units);
    }
    return kDone;
}

// The two values differ when free memory is scattered: free blocks of 3 and 5 units give 8 and 5,
// and a request for 6 fails.
MemListRoom memlist_room(const MemList& list) {
    MemListRoom room{0, 0};
    for (const MemListDescriptor* block = list.freeHead; block != nullptr; block = block->nextFree) {
        room.freeUnits = static_cast<std::uint16_t>(room.freeUnits + unitsOf(*block));
        room.largestBlock = std::max(room.largestBlock, unitsOf(*block));
    }
    return room;
}

Result memlist_freeMem(MemList& list, std::uint16_t index) {
    MemListDescriptor& block = list.descriptors[index];
    MemListDescriptor* previous = neighbour(list, block.previousNeighbour);
    MemListDescriptor* next = neighbour(list, block.nextNeighbour);
    // With merging off, a block that was split stays split.
    if (list.noMerge != 0) {
        previous = nullptr;
        next = nullptr;
    }
    if (previous != nullptr && !isFree(*previous)) {
        previous = nullptr;
    }
    if (next != nullptr && !isFree(*next)) {
        next = nullptr;
    }
    if (previous != nullptr && next != nullptr) {
        // unitsOf strips the flag of `next`; adding it to the flag already in `previous` would
        // overflow and clear both. Free 3, returned 4 and free 5 become one free block of 12.
        addUnits(*previous, static_cast<std::uint16_t>(block.size + unitsOf(*next)));
        // `next` must leave the free list, and its outer neighbour must be read, before pushSpare
        // wipes its links.
        unlinkFree(list, *next);
        joinNeighbours(list, indexOf(*previous), next->nextNeighbour);
        pushSpare(list, block);
        pushSpare(list, *next);
    } else if (previous != nullptr) {
        addUnits(*previous, block.size);
        joinNeighbours(list, indexOf(*previous), block.nextNeighbour);
        pushSpare(list, block);
    } else if (next != nullptr) {
        addUnits(*next, block.size);
        // The merged block now begins where the returned one did. `next` keeps its descriptor and
        // its place in the free list.
        next->data = block.data;
        joinNeighbours(list, block.previousNeighbour, indexOf(*next));
        pushSpare(list, block);
    } else {
        pushFree(list, block);
    }
    return kDone;
}

}  // namespace kernel
