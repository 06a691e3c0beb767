/*
 * Hands out and takes back fixed-size blocks of one static area, under two limits: the quota of
 * the asking pool and the room the area keeps for other pools. The bitmap tells which blocks are
 * taken, and the counts in RamState must change with it under the interrupt lock. ram_init has to
 * succeed, and the pool has to be installed, before a block can be allocated. A request registered
 * as waiting is counted with its pool; ram_free picks at most one under the lock and wakes it
 * after its own hold has ended.
 */
#include "kernel/core/memory_blocks.h"

#include <algorithm>

#include "kernel/core/interrupt_lock.h"
#include "kernel/core/semaphores.h"

namespace kernel {
namespace {

constexpr const char* kSource = "RAM";
// The 128 blocks fill 16 bytes; ram_init sets the 17th to full so that its bits do not pass for
// free blocks.
constexpr std::size_t kBitmapBytes = 17;
constexpr std::uint8_t kFullByte = 0xFF;
// Must match the entry under which initialRegistry places ramDescriptor.
constexpr std::uint8_t kRamModule = 4;

// Here and in PoolState, -1 stands for installed and 0 for not installed. blocksInUse also counts
// the blocks held back for a test, which no pool's count includes.
struct RamState {
    std::int16_t installed;
    Instance currentPool;
    std::uint16_t blocksInUse;
    std::array<std::uint8_t, kBitmapBytes> allocationBitmap;
    std::array<PoolState, kPoolCount> pools;
    // Of each pool's waiting requests, those refused for a full area while
    // the pool's quota had room.
    std::array<std::uint16_t, kPoolCount> areaWaits;
};

RamState ram{};
std::array<MemoryBlock, kBlockCount> area{};
std::size_t blocksTakenAtInit = 0;

bool isPool(Instance pool) { return pool >= 0 && pool < static_cast<Instance>(kPoolCount); }

// A named instance becomes the current one before it is checked, so callers test isPool on the
// result. ram_init and ram_free set the current pool back to kWholeModule.
Instance resolvePool(Instance instance) {
    if (instance != kCurrentInstance) {
        ram.currentPool = instance;
    }
    return ram.currentPool;
}

const PoolDefinition& definitionOf(Instance pool) {
    return PoolDefinitions[static_cast<std::size_t>(pool)];
}
PoolState& stateOf(Instance pool) { return ram.pools[static_cast<std::size_t>(pool)]; }

int freeQuota(Instance pool) { return definitionOf(pool).blockLimit - stateOf(pool).blocksInUse; }

PoolWait waitOf(Instance pool) { return PoolWaits[static_cast<std::size_t>(pool)]; }

// The room of the area a block of `pool` may not take (see PoolWaits).
int roomLeftBy(Instance pool) {
    // With all pools installed and their quotas unused, pool 0 leaves 1 block for pool 1, 5 each
    // for pools 2 and 6, and 1 for pool 8: 12 in all, so it is served only with 13 or more free.
    // Pool 6 leaves 7, an awaited pool none.
    int left = 0;
    for (Instance later = 0; later < static_cast<Instance>(kPoolCount); ++later) {
        if (waitOf(later) > waitOf(pool) && stateOf(later).state == -1) {
            // A pool with only 2 blocks of quota left is left 2, not its threshold of 5, since it
            // could not take more.
            left += std::clamp(freeQuota(later), 0, std::max<int>(definitionOf(later).wakeThreshold, 1));
        }
    }
    return left;
}

bool areaHasRoomFor(Instance pool) {
    // Strictly more, because the block about to be taken must not come out of the room left. It
    // also proves that a free block exists for takeFirstFreeBlock.
    return static_cast<int>(kBlockCount) - ram.blocksInUse > roomLeftBy(pool);
}

std::uint16_t& areaWaitsOf(Instance pool) { return ram.areaWaits[static_cast<std::size_t>(pool)]; }

// A freed block of `freed` wakes one waiting request: one of its own pool
// once the pool's quota has its wake threshold free, else one that a full
// area refused, whichever pool the block came from. Answers the pool whose
// request is woken, kNone for none.
Instance wakeOneRequest(Instance freed) {
    PoolState& own = stateOf(freed);
    // The freed block is already counted back here: pool 2, with limit 70 and threshold 5, wakes
    // its own request once 65 or fewer are in use.
    if (own.waitingRequests != 0 && freeQuota(freed) >= definitionOf(freed).wakeThreshold) {
        --own.waitingRequests;
        // Keeps areaWaits no larger than waitingRequests, so that the paired decrements below
        // cannot wrap waitingRequests.
        areaWaitsOf(freed) = std::min(areaWaitsOf(freed), own.waitingRequests);
        return freed;
    }
    for (Instance pool = 0; pool < static_cast<Instance>(kPoolCount); ++pool) {
        if (areaWaitsOf(pool) != 0 && stateOf(pool).state == -1) {
            --areaWaitsOf(pool);
            --stateOf(pool).waitingRequests;
            return pool;
        }
    }
    return kNone;
}

bool isTaken(std::size_t index) {
    return (ram.allocationBitmap[index / 8] & (1u << (index % 8))) != 0;
}

void markTaken(std::size_t index) {
    ram.allocationBitmap[index / 8] = static_cast<std::uint8_t>(ram.allocationBitmap[index / 8] | (1u << (index % 8)));
    ++ram.blocksInUse;
}

std::size_t takeFirstFreeBlock() {
    // Precondition: the area has a free block, which is what ends the byte search. With bytes 0
    // and 1 full and byte 2 at 0x07, the result is bit 3 of byte 2, index 19.
    std::size_t byte = 0;
    while (ram.allocationBitmap[byte] == kFullByte) {
        ++byte;
    }
    unsigned bit = 0;
    while ((ram.allocationBitmap[byte] & (1u << bit)) != 0) {
        ++bit;
    }
    markTaken(byte * 8 + bit);
    return byte * 8 + bit;
}

void releaseBlock(std::size_t index) {
    ram.allocationBitmap[index / 8] =
        static_cast<std::uint8_t>(ram.allocationBitmap[index / 8] & ~(1u << (index % 8)));
    // Blocks held back for a test were counted for the area alone, so no pool's count goes down
    // for them.
    if (isPool(area[index].pool)) {
        --stateOf(area[index].pool).blocksInUse;
    }
    --ram.blocksInUse;
}

// The area index of the block that contains `address`, or the failure.
Result findBlock(std::intptr_t address, std::size_t& index) {
    const auto start = reinterpret_cast<std::intptr_t>(area.data());
    const auto end = start + static_cast<std::intptr_t>(sizeof(area));
    if (address < start || address >= end) {
        return RamCode::outsideArea;
    }
    // Each block takes 8 + 280 = 288 bytes, and the division maps any address inside it to its
    // index: the data of block 3 starts at offset 872, and 872 / 288 gives 3.
    index = static_cast<std::size_t>(address - start) / sizeof(MemoryBlock);
    return kDone;
}

// The checks and the release of ram_free, under the lock. Answers the
// failure, or 0 with `wakePool` set to the pool whose waiting request is to
// be woken (kNone for none).
Result releaseUnderLock(std::intptr_t address, Instance& wakePool) {
    InterruptLockHold hold;
    std::size_t index = 0;
    if (const Result failure = findBlock(address, index); failure != kDone) {
        return failure;
    }
    const MemoryBlock& block = area[index];
    if (block.marker != kIntactMarker) {
        return RamCode::markerDamaged;
    }
    // The order of the checks matters: the pool number must be proved in range before it indexes
    // the pool states, and the pool's count proved nonzero before releaseBlock lowers it, as the
    // unsigned count would wrap.
    if (!isPool(block.pool)) {
        return RamCode::badPool;
    }
    PoolState& pool = stateOf(block.pool);
    if (pool.state != -1) {
        return RamCode::blockPoolNotInstalled;
    }
    if (pool.blocksInUse == 0) {
        return RamCode::poolHoldsNoBlock;
    }
    // Stops a second free of a block not yet handed out again, unless the pool's count had already
    // dropped to zero and refused it above.
    if (!isTaken(index)) {
        return RamCode::blockNotTaken;
    }
    releaseBlock(index);
    wakePool = wakeOneRequest(block.pool);
    return kDone;
}

Result wakeWaitingRequest(Instance pool) {
    const PoolDefinition& definition = definitionOf(pool);
    if (definition.wakerKind == kRecoverThroughAgency) {
        return agency_tickList(definition.workList, kNoArgument);
    }
    const Result woken = semaphor_tick(definition.semaphore, kNoArgument);
    return isFailure(woken) ? woken : kDone;
}

Result checkDefinitions() {
    for (const PoolDefinition& definition : PoolDefinitions) {
        // The free quota cannot exceed the limit, so under a higher threshold wakeOneRequest would
        // never find enough quota to wake the pool's own request.
        if (definition.blockLimit < static_cast<int>(definition.wakeThreshold)) {
            return RamCode::limitBelowThreshold;
        }
        if (definition.wakerKind != kRecoverThroughAgency && definition.wakerKind != kWaitOnSemaphore) {
            return RamCode::badWakerKind;
        }
    }
    return kDone;
}

// Releases the taken blocks that belong to `pool` (every taken block for
// kWholeModule).
void releaseTakenBlocks(Instance pool) {
    for (std::size_t index = 0; index < kBlockCount; ++index) {
        if (isTaken(index) && (pool == kWholeModule || area[index].pool == pool)) {
            releaseBlock(index);
        }
    }
}

// The blocks kept from use for a test, taken from the end of the area.
void takeBlocksForTest() {
    // ram_init has just cleared the count, so it equals the blocks held back so far and ends the
    // loop at 128, before the index would wrap. For a count of 100, blocks 28 to 127 are held and
    // 0 to 27 stay free.
    for (std::size_t taken = 0; taken < blocksTakenAtInit && ram.blocksInUse < kBlockCount; ++taken) {
        const std::size_t index = kBlockCount - 1 - taken;
        area[index].pool = kStaticPool;
        markTaken(index);
    }
}

Result installPool(Instance pool, bool single) {
    PoolState& state = stateOf(pool);
    if (state.state == -1) {
        return single ? Result{RamCode::poolInstalled} : kDone;
    }
    // The counts are cleared here because ram_init resets only the state field.
    state = PoolState{-1, 0, 0};
    areaWaitsOf(pool) = 0;
    return kDone;
}

Result removePool(Instance pool, bool single) {
    PoolState& state = stateOf(pool);
    if (state.state != -1) {
        return single ? Result{RamCode::poolNotInstalled} : kDone;
    }
    if (state.waitingRequests != 0) {
        return RamCode::requestsWaiting;
    }
    if (state.blocksInUse != 0) {
        return RamCode::poolHoldsBlocks;
    }
    InterruptLockHold hold;
    releaseTakenBlocks(single ? pool : kWholeModule);
    state.state = 0;
    return kDone;
}

// The checks of the operations on one pool that take an argument record.
Result checkBlockCall(Instance instance, Argument argument) {
    if (ram.installed != -1) {
        return RamCode::notInitialised;
    }
    if (instance == kWholeModule) {
        return RamCode::wholeModuleInstance;
    }
    return argument == kNoArgument ? Result{RamCode::noArgument} : kDone;
}

// The checks Install and Remove share, then `change` for the named pool
// or, with -2, for every pool. A pool already in the state wanted is a
// failure when named alone and passed over when all are meant.
template <typename Change>
Result forNamedPools(Instance instance, Argument argument, Change change) {
    if (ram.installed != -1) {
        return RamCode::notInitialised;
    }
    if (argument != kNoArgument) {
        return RamCode::argumentNotNone;
    }
    const Instance pool = resolvePool(instance);
    if (pool != kWholeModule) {
        return isPool(pool) ? change(pool, true) : Result{RamCode::badPool};
    }
    for (Instance p = 0; p < static_cast<Instance>(kPoolCount); ++p) {
        // Pools changed before the first failure stay changed.
        if (const Result failure = change(p, false); failure != kDone) {
            return failure;
        }
    }
    return kDone;
}

Result waitForBlock(Instance pool, Argument argument) {
    const PoolDefinition& definition = definitionOf(pool);
    InterruptLockHold hold;
    // A wake brings no block with it, and another caller may take the freed one first, so every
    // pass tries again and counts itself anew.
    for (;;) {
        const Result result = ram_alloc(pool, argument);
        if (result != RamCode::noBlock) {
            return result;
        }
        // Counted under the same hold that found no block, so that a free cannot slip in between
        // and miss this request.
        ++stateOf(pool).waitingRequests;
        // The gap gives back one level only, so the caller must not hold the lock itself. Its
        // destructor retakes the lock before the next try and on the failure return, where hold
        // then releases it.
        InterruptLockGap gap;
        const Result waited = semaphor_pend(definition.semaphore, kNoArgument);
        if (isFailure(waited)) {
            return waited;
        }
    }
}

// The position in the table is the method number that resolveCall indexes with: 6 allocates, 9
// frees. Reordering would redirect existing calls.
constexpr std::array<Method, 11> ramSlots{ram_init,  ram_install,        ram_remove,
                                          ram_error, ram_error,          ram_error,
                                          ram_alloc, ram_allocOrRecover, ram_allocOrWait,
                                          ram_free,  ram_getFree};

}  // namespace

const ModuleDescriptor ramDescriptor = describeModule(kModuleKind, kAllMethodsLocked, ramSlots);

MemoryBlock& blockOf(std::intptr_t dataAddress) {
    return *reinterpret_cast<MemoryBlock*>(dataAddress -
                                           static_cast<std::intptr_t>(offsetof(MemoryBlock, data)));
}

std::intptr_t dataAddressOf(MemoryBlock& block) { return reinterpret_cast<std::intptr_t>(block.data); }

Result ram_init(Instance instance, Argument argument) {
    const OperationName name{kSource, "Ram - Init"};
    // Cleared first and set to -1 only at the end, so after a failed init allocations and frees
    // answer notInitialised.
    ram.installed = 0;
    ram.currentPool = kWholeModule;
    if (instance != kWholeModule) {
        return report(RamCode::badFreeInstance, name, instance, argument);
    }
    if (argument != kNoArgument) {
        return report(RamCode::argumentNotNone, name, instance, argument);
    }
    for (MemoryBlock& block : area) {
        block.marker = kIntactMarker;
    }
    ram.allocationBitmap.fill(0);
    ram.allocationBitmap.back() = kFullByte;
    ram.blocksInUse = 0;
    ram.areaWaits.fill(0);
    takeBlocksForTest();
    if (const Result failure = checkDefinitions(); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    for (PoolState& pool : ram.pools) {
        pool.state = 0;
    }
    ram.installed = -1;
    return kDone;
}

Result ram_install(Instance instance, Argument argument) {
    return report(forNamedPools(instance, argument, installPool), {kSource, "Ram - Install"}, instance, argument);
}

Result ram_remove(Instance instance, Argument argument) {
    return report(forNamedPools(instance, argument, removePool), {kSource, "Ram - Remove"}, instance, argument);
}

Result ram_error(Instance instance, Argument argument) {
    return report(RamCode::noOperation, {kSource, "Ram - Error"}, instance, argument);
}

// Success is kHandedBack, with the data address written into the request. noBlock goes back
// unreported because the recovering and waiting variants act on it.
Result ram_alloc(Instance instance, Argument argument) {
    if (const Result failure = checkBlockCall(instance, argument); failure != kDone) {
        return failure;
    }
    const Instance pool = resolvePool(instance);
    InterruptLockHold hold;
    if (!isPool(pool)) {
        return RamCode::badPool;
    }
    PoolState& state = stateOf(pool);
    if (state.state != -1) {
        return RamCode::poolNotInstalled;
    }
    if (freeQuota(pool) <= 0 || !areaHasRoomFor(pool)) {
        return RamCode::noBlock;
    }
    ++state.blocksInUse;
    MemoryBlock& block = area[takeFirstFreeBlock()];
    // The block is already marked taken, so the next search, which starts from the lowest index,
    // does not run into the same damaged block.
    if (block.marker != kIntactMarker) {
        return RamCode::markerDamaged;
    }
    RamRequest& request = recordAt<RamRequest>(argument);
    block.pool = pool;
    block.kind = request.kind;
    block.value = request.value;
    block.length = 0;
    request.data = dataAddressOf(block);
    return kHandedBack;
}

Result ram_allocOrRecover(Instance instance, Argument argument) {
    const OperationName name{kSource, "Ram - AllocOrRecover"};
    if (ram.installed != -1) {
        return report(RamCode::notInitialised, name, instance, argument);
    }
    // One hold covers the try, the work list entry and the counts, so no free can pass between
    // refusal and registration; the hold in ram_alloc nests inside it.
    InterruptLockHold hold;
    const Instance pool = resolvePool(instance);
    if (!isPool(pool)) {
        return report(RamCode::badPool, name, instance, argument);
    }
    if (definitionOf(pool).wakerKind != kRecoverThroughAgency) {
        return report(RamCode::wrongWakerKind, name, instance, argument);
    }
    RamRecoveryRequest& request = recordAt<RamRecoveryRequest>(argument);
    const Result allocated = ram_alloc(pool, argumentOf(&request.request));
    if (allocated != RamCode::noBlock) {
        return report(allocated, name, instance, argument);
    }
    request.workItem.identity = AgencyIdentity{kRamModule, pool, kMemoryWait};
    if (agency_putList(definitionOf(pool).workList, argumentOf(&request.workItem)) != kDone) {
        return report(RamCode::recoveryRefused, name, instance, argument);
    }
    // Counted only after the Agency has accepted the item, so that a free does not try to wake a
    // request that was never listed.
    ++stateOf(pool).waitingRequests;
    // Quota left means that the area refused. Pool 3 with 20 of its 21 blocks in use is counted
    // here, and a block freed by another pool can wake it; with all 21 in use it waits for its own
    // quota.
    if (freeQuota(pool) > 0) {
        ++areaWaitsOf(pool);
    }
    return kGoesOnLater;
}

Result ram_allocOrWait(Instance instance, Argument argument) {
    const OperationName name{kSource, "Ram - AllocOrWait"};
    if (const Result failure = checkBlockCall(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const Instance pool = resolvePool(instance);
    if (!isPool(pool)) {
        return report(RamCode::badPool, name, instance, argument);
    }
    if (definitionOf(pool).wakerKind != kWaitOnSemaphore) {
        return report(RamCode::wrongWakerKind, name, instance, argument);
    }
    return report(waitForBlock(pool, argument), name, instance, argument);
}

Result ram_free(Instance instance, Argument argument) {
    if (ram.installed != -1) {
        return RamCode::notInitialised;
    }
    if (instance != kWholeModule) {
        return RamCode::badFreeInstance;
    }
    if (argument == kNoArgument) {
        return RamCode::noArgument;
    }
    ram.currentPool = kWholeModule;
    Instance wakePool = kNone;
    if (const Result failure = releaseUnderLock(argument, wakePool); failure != kDone) {
        return failure;
    }
    // The block is already back in the area at this point, so a failure from the wake does not
    // mean that the caller still owns it.
    return wakePool == kNone ? kDone : wakeWaitingRequest(wakePool);
}

Result freeMessage(std::intptr_t message) {
    // Reads the block head before ram_free checks the address, so the message must be the data
    // address of a real block.
    if (blockOf(message).pool == kStaticPool) return kDone;
    return ram_free(kWholeModule, message);
}

void ram_takeBlocksAtInit(std::size_t count) { blocksTakenAtInit = count; }

Result ram_getFree(Instance instance, Argument argument) {
    if (const Result failure = checkBlockCall(instance, argument); failure != kDone) {
        return failure;
    }
    FreeBlockCount& counts = recordAt<FreeBlockCount>(argument);
    counts.area = static_cast<std::int16_t>(kBlockCount - ram.blocksInUse);
    const Instance pool = resolvePool(instance);
    if (!isPool(pool)) {
        return RamCode::badPool;
    }
    if (stateOf(pool).state != -1) {
        return RamCode::poolNotInstalled;
    }
    // This is quota alone: an allocation can still be refused when the area has no room beyond
    // what roomLeftBy keeps.
    counts.pool = static_cast<std::int16_t>(freeQuota(pool));
    return kHandedBack;
}

}  // namespace kernel
