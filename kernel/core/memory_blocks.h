#pragma once
// Ram: the fixed memory blocks in which framework messages travel. One area
// of 128 blocks is shared by 9 pools, each with a quota. An allocation that
// finds no block fails at once, registers a recovery call that the Agency
// runs when a block of the pool is freed, or waits.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/core/agency.h"
#include "kernel/core/framework_call.h"
#include "kernel/core/module_registry.h"

namespace kernel {

inline constexpr std::size_t kBlockCount = 128;
inline constexpr std::size_t kPoolCount = 9;
// The longest message a block carries, counted as its senders and readers
// count it: the five head bytes of a call and its argument bytes. It sets
// how many elements go into one message.
inline constexpr std::size_t kLongestMessage = 272;
// The data bytes a block carries; no length may exceed it. A call keeps its
// argument record on an 8-byte boundary, three bytes behind its head
// (CallMessage), so the area holds the longest message with that gap,
// rounded up to whole 8-byte words.
inline constexpr std::size_t kBlockDataBytes = 280;

inline constexpr std::int16_t kStaticPool = kNone;  // a message that is never freed
inline constexpr std::uint8_t kIntactMarker = 0x11;

struct MemoryBlock {
    std::int16_t pool;     // owning pool 0 to 8, kStaticPool for a static message
    std::uint8_t kind;     // given by the allocating caller (as a rule its module)
    std::uint8_t marker;   // kIntactMarker in every block of the area
    std::int16_t value;    // given by the allocating caller (as a rule its instance)
    std::uint16_t length;  // data bytes in use
    alignas(8) std::byte data[kBlockDataBytes];
};
static_assert(offsetof(MemoryBlock, data) == 8);

// Messages travel as the address of their data; these convert between the
// two for blocks of the area and static blocks alike.
MemoryBlock& blockOf(std::intptr_t dataAddress);
std::intptr_t dataAddressOf(MemoryBlock& block);

struct PoolDefinition {
    std::int16_t blockLimit;
    std::int16_t workList;         // Agency work list of recovery requests
    std::uint16_t wakeThreshold;   // free quota needed to wake a request
    std::uint16_t wakerKind;       // kRecoverThroughAgency or kWaitOnSemaphore
    std::int16_t semaphore;        // for kWaitOnSemaphore; kNone none
};
inline constexpr std::uint16_t kRecoverThroughAgency = 1;
inline constexpr std::uint16_t kWaitOnSemaphore = 2;

inline constexpr std::array<PoolDefinition, kPoolCount> PoolDefinitions{{
    {5, 10, 0, 1, kNone},
    {5, 11, 0, 1, kNone},
    {70, 12, 5, 1, kNone},
    {21, 13, 1, 1, kNone},
    {10, 14, 1, 1, kNone},
    {5, 15, 1, 1, kNone},
    {51, 16, 5, 1, kNone},
    {10, 17, 1, 1, kNone},
    {10, 18, 1, 1, kNone},
}};

// What becomes of a request that finds no block, by pool: it is dropped (a
// key, a front-panel event), retried at a later tick (the store's replies),
// or awaited with its association locked (the Translator's event copies,
// the interface's requests, the front-panel driver's answer blocks). The
// pools of later kinds free the blocks of the earlier: a key waits for the
// store's answer, and the answer waits for the framework to serve it. So a
// pool leaves, for each pool of a later kind with quota left, the room its
// wake threshold asks for (at least a block), and the area never fills with
// blocks that only the blocked work could free. (The firmware's own table,
// beside the rows above.)
enum class PoolWait : std::uint8_t { dropped, retried, awaited };
inline constexpr std::array<PoolWait, kPoolCount> PoolWaits{
    PoolWait::dropped, PoolWait::awaited, PoolWait::awaited, PoolWait::dropped, PoolWait::dropped,
    PoolWait::dropped, PoolWait::retried, PoolWait::dropped, PoolWait::awaited,
};

// The free blocks an area needs for a dropped request to be served while
// every pool of a later kind has its wake threshold's worth of quota free:
// the request's own block and the room those pools are left.
constexpr std::size_t ram_blocksForADroppedRequest() {
    std::size_t blocks = 1;
    for (std::size_t pool = 0; pool < kPoolCount; ++pool) {
        if (PoolWaits[pool] != PoolWait::dropped) {
            blocks += std::max<std::size_t>(PoolDefinitions[pool].wakeThreshold, 1);
        }
    }
    return blocks;
}

struct PoolState {
    std::int16_t state;  // 0 not installed, -1 installed
    std::uint16_t blocksInUse;
    std::uint16_t waitingRequests;
};

// Argument of ram_alloc and ram_allocOrWait.
struct RamRequest {
    std::uint8_t kind;
    std::int16_t value;
    std::intptr_t data;  // written: the block's data address
};

// Argument of ram_allocOrRecover: the request and the call to be made when
// memory is available again.
struct RamRecoveryRequest {
    RamRequest request;
    AgencyWorkItem workItem;
};

// Argument of ram_getFree.
struct FreeBlockCount {
    std::int16_t area;  // free blocks of the area
    std::int16_t pool;  // free blocks of the pool's quota
};

namespace RamCode {
enum : Result {
    limitBelowThreshold = 1400,
    badFreeInstance = 1401,
    notInitialised = 1402,
    poolInstalled = 1403,
    poolHoldsBlocks = 1404,
    poolNotInstalled = 1405,
    noBlock = 1407,
    recoveryRefused = 1408,
    wholeModuleInstance = 1409,
    outsideArea = 1410,
    blockNotTaken = 1411,
    poolHoldsNoBlock = 1412,
    wrongWakerKind = 1414,
    badPool = 1415,
    markerDamaged = 1416,
    blockPoolNotInstalled = 1417,
    badWakerKind = 1418,
    argumentNotNone = 1421,
    noArgument = 1422,
    noOperation = 1423,
    requestsWaiting = 1424,
};
}

Result ram_init(Instance instance, Argument argument);
Result ram_install(Instance instance, Argument argument);
Result ram_remove(Instance instance, Argument argument);
Result ram_error(Instance instance, Argument argument);
Result ram_alloc(Instance instance, Argument argument);
Result ram_allocOrRecover(Instance instance, Argument argument);
Result ram_allocOrWait(Instance instance, Argument argument);
Result ram_free(Instance instance, Argument argument);
// Frees the block of a message taken from a queue; a static message is
// never freed.
Result freeMessage(std::intptr_t message);
Result ram_getFree(Instance instance, Argument argument);

// Keeps `count` blocks of the area taken from the next ram_init on, owned by
// no pool, so that tests and soaks meet a full area within seconds. None by
// default.
void ram_takeBlocksAtInit(std::size_t count);

extern const ModuleDescriptor ramDescriptor;

}  // namespace kernel
