/*
 * Keeps two areas of nonvolatile memory as images, each a four-byte header word followed by equal
 * blocks with a two-byte checksum behind each. InitDriver has to run first, and Install then works
 * out an area's layout and access routines; Test checks the image against the caller's field list
 * and wipes it on a mismatch, and Outctl formats it. Input and Output find a field by position and
 * identifier and go through the area's block buffer, or in write-cache mode through slots in RAM
 * that reach the image at a flush. A power-fail marker shared by both areas records whether the
 * last run ended in order. Test wants it set, Outctl for the whole module clears it, and the
 * power-fail path sets it again after turning ordinary writes off.
 */
#include "kernel/drivers/nonvolatile_driver.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "kernel/core/interrupt_lock.h"
#include "kernel/core/module_registry.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "platform/byteorder/byte_order.h"

namespace kernel {

namespace {

constexpr const char* kSource = "NONVOLAT";
constexpr std::uint8_t kKindBlocks = 0x42;
constexpr std::uint8_t kKindOne = 1;
constexpr std::uint32_t kHeaderBytes = 4;
constexpr std::uint32_t kChecksumBytes = 2;
// Bytes of one slot's entry in the list of cached block numbers.
constexpr std::uint32_t kCacheListEntryBytes = 2;

// Holds exactly one slot: 64 data bytes, 2 of checksum and 2 for the block number make 68 of the
// 70 bytes. A larger block size or a second cached block needs a larger array.
std::array<std::uint8_t, 70> area0Cache{};

}  // namespace

// Both images share base 0x4000. Area 0 takes 4 + 1 * 66 = 70 bytes from offset 0; area 1 takes 4
// + 210 * 130 = 27304 bytes from offset 80 and so ends at 27384, within its size of 27389. Changed
// block counts or sizes must keep both within their size and apart from each other.
const std::array<NonvolatileAreaConfig, kNonvolatileAreas> NonvolatileAreaConfigs{{
    {0, {kKindBlocks, 0x4000, 70, 70, 0, 1, 64, kMemoryMapped, kWriteCache, 0}, kNoMemoryAddress,
     {1, kReadOperation}, kWholeModule, {1, kWriteOperation}, kWholeModule, 70, area0Cache.data()},
    {1, {kKindBlocks, 0x4000, 27389, 27389, 80, 210, 128, kMemoryMapped, kWriteThrough, 0}, kNoMemoryAddress,
     {1, kReadOperation}, kWholeModule, {1, kWriteOperation}, kWholeModule, 0, nullptr},
}};

namespace {

// What Install works out for one area. The cache pointers are set only in write-cache mode, and
// the block buffer holds one block at a time, so each block read replaces the one before.
struct AreaState {
    NonvolatileInstallRecord record;
    std::int16_t state;
    std::uint32_t recordSize;  // a block and its checksum
    std::uint32_t imageSize;
    std::uint32_t imageAddress;
    std::array<std::uint8_t, kLargestBlock + kChecksumBytes> blockBuffer;
    std::uint16_t cachedBlocks;
    std::uint16_t cacheCapacity;
    std::uint8_t* cacheSlots;  // capacity slots of one block and checksum each
    std::uint8_t* cacheList;   // then the ascending block numbers of the slots
    Method read;
    Instance readInstance;
    Method write;
    Instance writeInstance;
};

struct DriverState {
    // Minus one means initialised; the other operations compare with exactly that value.
    std::int16_t initialised;
    std::int16_t listIndex;
    // The instance that kCurrentInstance stands for in Install and Remove.
    Instance current;
    // Zero after a power failure. Output, formatting and wiping then change nothing, while a flush
    // of a single area still writes.
    std::uint8_t writesEnabled;
    // The image checked and the power-fail marker cleared by this run.
    std::uint8_t takenOver;
    std::array<AreaState, kNonvolatileAreas> areas;
};

DriverState nv{};

// ---- Configuration ----

bool hasValidShape(const NonvolatileInstallRecord& r) {
    const bool kindKnown = r.kind == kKindBlocks || r.kind == kKindOne;
    const bool blocksKnown = r.blockCount != 0 && r.blockSize >= 1 && r.blockSize <= kLargestBlock;
    const bool modeKnown = r.writeMode == kWriteThrough || r.writeMode == kWriteCache;
    // Memory type 2 must have a second size below the first; for the other types the two must be
    // equal.
    const bool sizesAgree = r.memoryType == 2 ? r.secondSize < r.size : r.secondSize == r.size;
    // A delayed write count is refused because no code here counts one down.
    return kindKnown && blocksKnown && modeKnown && r.memoryType < kMemoryTypes && sizesAgree &&
           r.startOffset < r.size && r.delayedWriteCount == 0;
}

bool hasCacheFields(const NonvolatileAreaConfig& c) {
    if (c.record.writeMode == kWriteThrough) {
        return true;
    }
    return c.cacheBytes != 0 && c.cacheBuffer != nullptr;
}

Result checkConfig(const NonvolatileAreaConfig& c) {
    if (c.area < 0) {
        return NonvolatileCode::badConfigurationRecord;
    }
    if (!hasValidShape(c.record)) {
        return NonvolatileCode::badConfiguration;
    }
    const bool instancesRight = c.readInstance == kWholeModule && c.writeInstance == kWholeModule;
    return instancesRight && hasCacheFields(c) ? kDone : Result{NonvolatileCode::badConfigurationRecord};
}

// Counts data bytes only, without header and checksums: 210 * 128 = 26880 for area 1. Field
// positions are measured on this scale, not in image offsets.
std::uint32_t dataSize(const AreaState& a) { return std::uint32_t{a.record.blockCount} * a.record.blockSize; }
// Turns a block number into an image offset: with 128-byte blocks, block 2 starts at 4 + 2 * 130 =
// 264.
std::uint32_t blockOffset(const AreaState& a, std::uint32_t block) { return kHeaderBytes + block * a.recordSize; }

// ---- Memory access ----

Result accessImage(Method routine, Instance routineInstance, const AreaState& a, std::uint32_t offset,
                   std::uint8_t* buffer, std::uint32_t length) {
    // The offset counts from the start of the image. For memory-mapped areas installArea() has
    // already added the start offset to imageAddress; for other types imageAddress is the bare
    // base and the start offset travels only in its own field.
    NvlRequest request{a.record.memoryType, a.imageAddress, 0, a.record.startOffset, offset, length, buffer};
    return routine(routineInstance, argumentOf(&request));
}

Result readImage(const AreaState& a, std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) {
    return accessImage(a.read, a.readInstance, a, offset, buffer, length);
}

Result writeImage(const AreaState& a, std::uint32_t offset, std::uint8_t* buffer, std::uint32_t length) {
    return accessImage(a.write, a.writeInstance, a, offset, buffer, length);
}

Result readWord(const AreaState& a, std::uint32_t offset, std::uint32_t& word) {
    std::array<std::uint8_t, 4> bytes{};
    const Result result = readImage(a, offset, bytes.data(), bytes.size());
    // The word is set even when the read fails, so callers must look at the result before using
    // it.
    word = byteorder::load_be32(bytes.data());
    return result;
}

Result writeWord(const AreaState& a, std::uint32_t offset, std::uint32_t word) {
    std::array<std::uint8_t, 4> bytes{};
    byteorder::store_be32(bytes.data(), word);
    return writeImage(a, offset, bytes.data(), bytes.size());
}

Result accessMarker(Method routine, std::uint8_t* bytes) {
    // The marker has a fixed address of its own and needs no area record, so it can be reached
    // before any area is installed.
    NvlRequest request{kMemoryMapped, kPowerFailMarkerAddress, 0, 0, 0, 4, bytes};
    return routine(kWholeModule, argumentOf(&request));
}

std::uint32_t powerFailMarker() {
    std::array<std::uint8_t, 4> bytes{};
    // A marker that cannot be read counts as cleared, which makes Test distrust the image.
    if (accessMarker(nvllib_read_memory_mapped, bytes.data()) != kDone) {
        return 0;
    }
    return byteorder::load_be32(bytes.data());
}

void setPowerFailMarker(std::uint32_t marker) {
    std::array<std::uint8_t, 4> bytes{};
    byteorder::store_be32(bytes.data(), marker);
    accessMarker(nvllib_write_memory_mapped, bytes.data());
}

// ---- Blocks ----

// Reads block `block` into the block buffer and verifies its checksum.
Result readBlock(AreaState& a, std::uint32_t block) {
    const std::uint32_t n = a.record.blockSize;
    // Data and checksum are fetched in one request. The block buffer is overwritten even if the
    // checksum then proves wrong.
    if (const Result failure = readImage(a, blockOffset(a, block), a.blockBuffer.data(), a.recordSize);
        failure != kDone) {
        return failure;
    }
    const std::uint16_t stored = byteorder::load_be16(&a.blockBuffer[n]);
    return stored == nonvolatile_blockChecksum({a.blockBuffer.data(), n}) ? kDone
                                                                            : Result{NonvolatileCode::checksumWrong};
}

// Gives every block of a run held in `buffer` its checksum and writes the
// run with one request.
Result writeBlocks(const AreaState& a, std::uint32_t first, std::uint32_t count, std::uint8_t* buffer) {
    const std::uint32_t n = a.record.blockSize;
    // The blocks in the buffer lie recordSize apart, as they do in the image, so neighbouring
    // cache slots can go out unchanged as one run. Checksums are worked out only here; until then
    // a changed block carries an outdated one.
    for (std::uint32_t b = 0; b < count; ++b) {
        std::uint8_t* block = buffer + b * a.recordSize;
        byteorder::store_be16(block + n, nonvolatile_blockChecksum({block, n}));
    }
    return writeImage(a, blockOffset(a, first), buffer, count * a.recordSize);
}

// Makes the image unusable until it is formatted again.
void wipe(AreaState& a) {
    // With writes turned off the image and the area's state both stay as they are.
    if (nv.writesEnabled == 0) {
        return;
    }
    // The header goes first, so that a wipe cut short already leaves an image that Test rejects.
    writeWord(a, 0, kWipedHeaderWord);
    // Zero cannot match a zeroed block, because the checksum adds the block length: 64 zero bytes
    // give 64, not 0.
    std::array<std::uint8_t, kChecksumBytes> zero{};
    for (std::uint32_t b = 0; b < a.record.blockCount; ++b) {
        writeImage(a, blockOffset(a, b) + a.record.blockSize, zero.data(), zero.size());
    }
    // Cached blocks are dropped as well; a later flush would otherwise put blocks with valid
    // checksums back into the wiped image.
    a.cachedBlocks = 0;
    a.state = kAreaWiped;
}

// A block whose checksum fails wipes the image.
Result readVerifiedBlock(AreaState& a, std::uint32_t block) {
    const Result result = readBlock(a, block);
    // Only a wrong checksum leads to a wipe. A failed memory access is passed on and the image is
    // left alone.
    if (result == NonvolatileCode::checksumWrong) {
        wipe(a);
        return NonvolatileCode::imageDamaged;
    }
    return result;
}

// Reads the 16-bit identifier at data position p; its second byte may lie
// in the next block, behind the checksum.
Result readIdentifier(const AreaState& a, std::uint32_t position, std::int16_t& identifier) {
    // Both bytes must lie within the data: with 26880 data bytes the last position allowed is
    // 26878.
    if (position + 1 >= dataSize(a)) {
        return NonvolatileCode::fieldBeyondData;
    }
    const std::uint32_t n = a.record.blockSize;
    std::array<std::uint8_t, 2> bytes{};
    for (std::uint32_t i = 0; i < bytes.size(); ++i) {
        // Each byte is located on its own because of the checksum between blocks. With 128-byte
        // blocks, position 127 is image offset 4 + 127 = 131, while position 128 is 4 + 130 = 134;
        // offsets 132 and 133 hold the checksum. The bytes come straight from the image, not from
        // the cache, and no checksum is verified.
        const std::uint32_t p = position + i;
        if (const Result failure = readImage(a, blockOffset(a, p / n) + p % n, &bytes[i], 1); failure != kDone) {
            return failure;
        }
    }
    identifier = static_cast<std::int16_t>(byteorder::load_be16(bytes.data()));
    return kDone;
}

Result checkField(const AreaState& a, std::int16_t identifier, std::uint32_t position) {
    std::int16_t found = 0;
    if (const Result failure = readIdentifier(a, position, found); failure != kDone) {
        return failure;
    }
    return found == identifier ? kDone : Result{NonvolatileCode::fieldMismatch};
}

struct BlockRange {
    std::uint32_t first;
    std::uint32_t firstByte;
    std::uint32_t last;
};

// Start and length are data positions. With 128-byte blocks, start 120 and length 20 give first
// block 0, first byte 120 and last block (120 + 20 - 1) / 128 = 1. The length must not be zero, as
// the subtraction would then name the wrong last block; callers deal with zero beforehand.
Result blockRange(const AreaState& a, std::uint32_t start, std::uint32_t length, BlockRange& range) {
    const std::uint32_t n = a.record.blockSize;
    range = {start / n, start % n, (start + length - 1) / n};
    return range.last < a.record.blockCount ? kDone : Result{NonvolatileCode::blockOutOfRange};
}

// ---- Write cache ----

std::uint16_t cachedNumber(const AreaState& a, std::uint32_t slot) {
    return byteorder::load_be16(a.cacheList + slot * kCacheListEntryBytes);
}

std::uint8_t* slotData(const AreaState& a, std::uint32_t slot) { return a.cacheSlots + slot * a.recordSize; }

// The slot that holds `block`, or the cached block count when none does.
std::uint32_t findSlot(const AreaState& a, std::uint32_t block) {
    for (std::uint32_t slot = 0; slot < a.cachedBlocks; ++slot) {
        if (cachedNumber(a, slot) == block) {
            return slot;
        }
    }
    return a.cachedBlocks;
}

// Puts the block buffer into the cache at its ascending place; the slots
// behind it move up by one.
Result cacheBlock(AreaState& a, std::uint32_t block, std::uint32_t& slot) {
    // A full cache is not flushed here; the caller gets an error and has to empty the cache
    // through Outempty.
    if (a.cachedBlocks == a.cacheCapacity) {
        return NonvolatileCode::cacheFull;
    }
    slot = 0;
    // The list must stay ascending, since flushCache() finds runs by comparing neighbours. With
    // blocks 3 and 7 cached, block 5 goes to slot 1 and one slot moves up.
    while (slot < a.cachedBlocks && cachedNumber(a, slot) < block) {
        ++slot;
    }
    const std::uint32_t behind = a.cachedBlocks - slot;
    // The source and target ranges overlap, so this must be memmove. Slots and number list move by
    // the same count to stay in step.
    std::memmove(slotData(a, slot + 1), slotData(a, slot), behind * a.recordSize);
    std::memmove(a.cacheList + (slot + 1) * kCacheListEntryBytes, a.cacheList + slot * kCacheListEntryBytes,
                 behind * kCacheListEntryBytes);
    // The block buffer must still hold this block, as the preceding readVerifiedBlock() left it;
    // its checksum is copied along.
    std::memcpy(slotData(a, slot), a.blockBuffer.data(), a.recordSize);
    byteorder::store_be16(a.cacheList + slot * kCacheListEntryBytes, static_cast<std::uint16_t>(block));
    ++a.cachedBlocks;
    return kDone;
}

// Writes each run of consecutive cached blocks with one request and empties
// the cache.
Result flushCache(AreaState& a) {
    // With blocks 3, 4 and 7 cached, slot 2 ends the first run, which writes blocks 3 and 4
    // together; the pass with slot 3 then writes block 7. An empty cache skips the loop.
    std::uint32_t runStart = 0;
    for (std::uint32_t slot = 1; slot <= a.cachedBlocks; ++slot) {
        // The comparison with cachedBlocks comes first, so that the number behind the last slot is
        // never read.
        const bool runEnds = slot == a.cachedBlocks || cachedNumber(a, slot) != cachedNumber(a, slot - 1) + 1;
        if (!runEnds) {
            continue;
        }
        // On failure the count stays as it was, so the blocks remain cached and a later flush
        // writes all of them again.
        if (const Result failure = writeBlocks(a, cachedNumber(a, runStart), slot - runStart, slotData(a, runStart));
            failure != kDone) {
            return failure;
        }
        runStart = slot;
    }
    // The lock covers only the reset of the count, not the memory writes before it.
    InterruptLockHold hold;
    a.cachedBlocks = 0;
    return kDone;
}

// ---- Common checks ----

bool isArea(Instance instance) { return instance == 0 || instance == 1; }
// Does no range check; the instance must have passed isArea() or enterArea().
AreaState& areaOf(Instance instance) { return nv.areas[static_cast<std::size_t>(instance)]; }

Instance resolve(Instance instance) {
    // Naming an instance also makes it the current one for later calls with kCurrentInstance.
    if (instance != kCurrentInstance) {
        nv.current = instance;
    }
    return nv.current;
}

// The entry checks of Test, Outctl, Input and Output, up to the area's state.
Result enterArea(Instance instance, Argument argument) {
    if (nv.initialised != -1) {
        return NonvolatileCode::notInitialised;
    }
    // The whole module is refused here too, so Outctl has to handle that instance before it calls
    // this.
    if (!isArea(instance)) {
        return NonvolatileCode::badInstance;
    }
    return argument == kNoArgument ? Result{NonvolatileCode::noArgument} : kDone;
}

Result checkFieldList(const AreaState& a, const NonvolatileImageCheck& check) {
    if (check.kind != a.record.kind) {
        return NonvolatileCode::wrongKind;
    }
    // The list holds one entry more than fieldCount: the end entry, whose position states how much
    // data the list covers. That may equal the area's data size but not exceed it.
    const NonvolatileField& end = check.fields[check.fieldCount];
    if (end.identifier != kFieldListEnd) {
        return NonvolatileCode::fieldMismatch;
    }
    return end.position > dataSize(a) ? Result{NonvolatileCode::fieldListTooLarge} : kDone;
}

// The range of areas an instance names: -2 both, a number one.
struct AreaRange {
    std::size_t first;
    std::size_t end;
};
AreaRange rangeOf(Instance instance) {
    if (instance == kWholeModule) {
        return {0, kNonvolatileAreas};
    }
    // The instance must already be known to be 0 or 1, since the result indexes the area array
    // directly.
    return {static_cast<std::size_t>(instance), static_cast<std::size_t>(instance) + 1};
}

// A wiped area still counts as installed, which is what allows Outctl to format it again.
bool isInstalled(const AreaState& a) { return a.state == kAreaValid || a.state == kAreaWiped; }

// ---- Install ----

Result installArea(AreaState& a, const NonvolatileAreaConfig& rom, const NonvolatileInstallRecord& record) {
    // The area is filled in while the checks are still running. That does no harm on failure,
    // because installOne() marks it valid only after they have all passed.
    a.record = record;
    a.recordSize = std::uint32_t{record.blockSize} + kChecksumBytes;
    a.imageSize = a.recordSize * record.blockCount + kHeaderBytes;
    a.cachedBlocks = 0;
    a.cacheCapacity = 0;
    if (record.writeMode == kWriteCache) {
        // A slot costs its block, its checksum and two list bytes, so area 0 gets 70 / (66 + 2) =
        // 1 slot. The number list follows the last slot, here at byte 66.
        a.cacheCapacity = static_cast<std::uint16_t>(rom.cacheBytes / (a.recordSize + kCacheListEntryBytes));
        if (a.cacheCapacity < 1) {
            return NonvolatileCode::cacheTooSmall;
        }
        a.cacheSlots = rom.cacheBuffer;
        a.cacheList = rom.cacheBuffer + a.cacheCapacity * a.recordSize;
    }
    a.read = nvllib_getRoutine(rom.read.memoryType, rom.read.operation);
    a.write = nvllib_getRoutine(rom.write.memoryType, rom.write.operation);
    a.readInstance = rom.readInstance;
    a.writeInstance = rom.writeInstance;
    if (a.read == nullptr || a.write == nullptr) {
        return NonvolatileCode::noRoutine;
    }
    // Checks the whole image including checksums and header: for area 1, 80 + 27304 = 27384
    // against a size of 27389.
    if (record.startOffset + a.imageSize > record.size) {
        return NonvolatileCode::imageDoesNotFit;
    }
    if (record.memoryType == kMemoryMapped && record.base == kNoMemoryAddress) {
        return NonvolatileCode::noMemoryAddress;
    }
    // Only memory-mapped areas get the start offset added to the address.
    a.imageAddress = record.memoryType == kMemoryMapped ? record.base + record.startOffset : record.base;
    return kDone;
}

bool overlapsOtherImage(std::size_t index) {
    const AreaState& a = nv.areas[index];
    // Taking the other area as 1 - index works only with exactly two areas.
    const AreaState& other = nv.areas[1 - index];
    if (!isInstalled(other) || other.record.memoryType != a.record.memoryType || other.record.base != a.record.base) {
        return false;
    }
    // The ends are exclusive, so images that merely touch do not overlap. With the built-in
    // records area 0 ends at 0x4000 + 70 and area 1 starts at 0x4000 + 80, so the second
    // comparison fails.
    return a.imageAddress < other.imageAddress + other.imageSize && other.imageAddress < a.imageAddress + a.imageSize;
}

Result installOne(std::size_t index, bool single, Argument argument) {
    // An area that is already installed is an error when named alone, but is passed over when the
    // whole module is installed; single areas may therefore be installed first.
    if (isInstalled(nv.areas[index])) {
        return single ? Result{NonvolatileCode::badInstance} : kDone;
    }
    const NonvolatileAreaConfig& rom = NonvolatileAreaConfigs[index];
    NonvolatileInstallRecord record = rom.record;
    if (argument != kNoArgument) {
        // The caller's record replaces the built-in one entirely, while access routines and cache
        // buffer still come from the built-in configuration.
        record = recordAt<const NonvolatileInstallRecord>(argument);
        if (!hasValidShape(record)) {
            return NonvolatileCode::badConfiguration;
        }
    }
    AreaState& a = nv.areas[index];
    if (const Result failure = installArea(a, rom, record); failure != kDone) {
        return failure;
    }
    if (overlapsOtherImage(index)) {
        return NonvolatileCode::imageDoesNotFit;
    }
    // Valid here means only that the layout fits. Nothing has looked at the contents of the image
    // yet; that is left to Test.
    a.state = kAreaValid;
    return kDone;
}

// ---- Remove ----

Result removeOne(std::size_t index, bool single) {
    AreaState& a = nv.areas[index];
    if (!isInstalled(a)) {
        return single ? Result{NonvolatileCode::removeNotInstalled} : kDone;
    }
    // Cached blocks are written out before the area goes away, unless writes are off. If the flush
    // fails the area stays installed with its cache.
    if (nv.writesEnabled != 0 && a.cachedBlocks != 0) {
        if (const Result failure = flushCache(a); failure != kDone) {
            return failure;
        }
    }
    a.imageAddress = kNoMemoryAddress;
    a.state = kAreaNotInstalled;
    return kDone;
}

// The checks Install and Remove share, then `change` for the named area or,
// with -2, for every area. Only Install takes a record, and only for one
// area.
template <typename Change>
Result forNamedAreas(Instance instance, Argument argument, bool takesRecord, Change change) {
    if (nv.initialised != -1) {
        return NonvolatileCode::notInitialised;
    }
    const Instance areas = resolve(instance);
    const bool single = areas != kWholeModule;
    if (single && !isArea(areas)) {
        return NonvolatileCode::badInstance;
    }
    // Remove passes takesRecord as false and so accepts no argument at all; Install accepts one
    // only together with a single area, as one record cannot describe both.
    if (argument != kNoArgument && !(takesRecord && single)) {
        return NonvolatileCode::argumentNotNone;
    }
    const AreaRange range = rangeOf(areas);
    for (std::size_t i = range.first; i < range.end; ++i) {
        // The first failure ends the loop, and an area changed before it stays changed.
        if (const Result failure = change(i, single); failure != kDone) {
            return failure;
        }
    }
    return kDone;
}

// ---- Format ----

// Writes the identifier bytes of every field that lies in block `block`
// into the zeroed block buffer; `field` walks the ascending list.
void placeIdentifiers(AreaState& a, std::uint32_t block, const NonvolatileImageCheck& check, std::size_t& field) {
    const std::uint32_t n = a.record.blockSize;
    const std::uint32_t begin = block * n;
    // Skips fields that end before this block. With 128-byte blocks, a field at 127 is kept for
    // block 1, as 127 + 1 is not below 128, and its second byte goes to the start of that block.
    while (field < check.fieldCount && check.fields[field].position + 1 < begin) {
        ++field;
    }
    // Uses an index of its own, so that a field reaching into the next block is still found when
    // that block is filled. The positions must ascend, because the loop stops at the first field
    // beyond the block.
    for (std::size_t f = field; f < check.fieldCount && check.fields[f].position < begin + n; ++f) {
        std::array<std::uint8_t, 2> bytes{};
        byteorder::store_be16(bytes.data(), static_cast<std::uint16_t>(check.fields[f].identifier));
        for (std::uint32_t i = 0; i < bytes.size(); ++i) {
            const std::uint32_t p = check.fields[f].position + i;
            if (p >= begin && p < begin + n) {
                a.blockBuffer[p - begin] = bytes[i];
            }
        }
    }
}

Result formatImage(AreaState& a, const NonvolatileImageCheck& check) {
    if (const Result failure = writeWord(a, 0, check.headerWord); failure != kDone) {
        return failure;
    }
    std::size_t field = 0;
    for (std::uint32_t b = 0; b < a.record.blockCount; ++b) {
        // Clears the buffer for every block, so that no identifier from the block before is left
        // in it.
        std::fill(a.blockBuffer.begin(), a.blockBuffer.end(), 0);
        placeIdentifiers(a, b, check, field);
        if (const Result failure = writeBlocks(a, b, 1, a.blockBuffer.data()); failure != kDone) {
            return failure;
        }
    }
    // Slots cached before the format hold old contents and must not be flushed over the new image.
    a.cachedBlocks = 0;
    // Set only after every block has been written; a format that fails leaves the earlier state.
    a.state = kAreaValid;
    return kDone;
}

// ---- Input and Output ----

Result checkRequestField(const AreaState& a, std::uint8_t kind, std::int16_t identifier, std::uint32_t position) {
    // A wiped area is turned away here, so it can be neither read nor written until it is
    // formatted.
    if (a.state != kAreaValid) {
        return NonvolatileCode::badInstance;
    }
    if (kind != a.record.kind) {
        return NonvolatileCode::wrongKind;
    }
    const Result checked = checkField(a, identifier, position);
    // A position beyond the data keeps its own code; any other failure, a failed memory access
    // included, is reported as a mismatch.
    return checked == NonvolatileCode::fieldBeyondData ? checked
           : checked != kDone                          ? Result{NonvolatileCode::fieldMismatch}
                                                       : kDone;
}

// The bytes of the range that lie in block `b`: where they start in the
// block and in the caller's buffer, and how many there are.
struct BlockPart {
    std::uint32_t inBlock;
    std::uint32_t inBuffer;
    std::uint32_t length;
};
BlockPart partOf(const AreaState& a, const BlockRange& range, std::uint32_t b, std::uint32_t length) {
    const std::uint32_t n = a.record.blockSize;
    // Take 128-byte blocks, start 120 and length 20. Block 0 gives byte 120, buffer offset 0 and
    // min(8, 20) = 8 bytes; block 1 gives byte 0, buffer offset 8 and min(128, 12) = 12 bytes. The
    // first block needs its own case, because b - range.first - 1 would wrap below zero.
    const std::uint32_t inBlock = b == range.first ? range.firstByte : 0;
    const std::uint32_t inBuffer = b == range.first ? 0 : (n - range.firstByte) + (b - range.first - 1) * n;
    return {inBlock, inBuffer, std::min(n - inBlock, length - inBuffer)};
}

// The data bytes of block `b` as the area sees them now: its cache slot, or
// the verified block read into the block buffer.
Result currentBlock(AreaState& a, std::uint32_t b, const std::uint8_t*& data) {
    // A cached slot is newer than the image and must win. Its checksum is not verified, as it may
    // be outdated until the flush. The pointer returned is good only until the block buffer or the
    // cache changes.
    if (a.record.writeMode == kWriteCache) {
        if (const std::uint32_t slot = findSlot(a, b); slot < a.cachedBlocks) {
            data = slotData(a, slot);
            return kDone;
        }
    }
    data = a.blockBuffer.data();
    return readVerifiedBlock(a, b);
}

Result readRange(AreaState& a, const NonvolatileReadRequest& r) {
    // Has to come before blockRange(), which cannot take a zero length.
    if (r.length == 0) {
        return kHandedBack;
    }
    BlockRange range{};
    // The offset counts from the field's position, where its identifier lies, so an offset of 0
    // reads the identifier itself.
    if (const Result failure = blockRange(a, r.position + r.offset, r.length, range); failure != kDone) {
        return failure;
    }
    // If a later block fails, the bytes of the earlier blocks are already in the caller's buffer.
    for (std::uint32_t b = range.first; b <= range.last; ++b) {
        const std::uint8_t* data = nullptr;
        if (const Result failure = currentBlock(a, b, data); failure != kDone) {
            return failure;
        }
        const BlockPart part = partOf(a, range, b, r.length);
        std::memcpy(r.destination + part.inBuffer, data + part.inBlock, part.length);
    }
    return kHandedBack;
}

void putBytes(std::uint8_t* block, const BlockPart& part, const NonvolatileWriteRequest& r) {
    // With fill set only the first source byte is read and repeated over the part; otherwise the
    // source must hold the full request length.
    if (r.fill != 0) {
        std::fill_n(block + part.inBlock, part.length, r.source[0]);
    } else {
        std::memcpy(block + part.inBlock, r.source + part.inBuffer, part.length);
    }
}

Result writeThrough(AreaState& a, const BlockRange& range, const NonvolatileWriteRequest& r) {
    for (std::uint32_t b = range.first; b <= range.last; ++b) {
        // The whole block is read and verified before it is changed. Without this a damaged block
        // would get a fresh checksum and pass as good. If a later block fails, the earlier ones
        // are already written.
        if (const Result failure = readVerifiedBlock(a, b); failure != kDone) {
            return failure;
        }
        putBytes(a.blockBuffer.data(), partOf(a, range, b, r.length), r);
        if (const Result failure = writeBlocks(a, b, 1, a.blockBuffer.data()); failure != kDone) {
            return failure;
        }
    }
    return kDone;
}

Result writeCached(AreaState& a, const BlockRange& range, const NonvolatileWriteRequest& r) {
    // A range that can never fit is refused before any slot is touched.
    if (range.last - range.first + 1 > a.cacheCapacity) {
        return NonvolatileCode::cacheFull;
    }
    for (std::uint32_t b = range.first; b <= range.last; ++b) {
        std::uint32_t slot = findSlot(a, b);
        // The new bytes may cover only part of the block, so the rest is loaded from the image
        // first. cacheBlock() sets slot to the place it chose.
        if (slot == a.cachedBlocks) {
            if (const Result failure = readVerifiedBlock(a, b); failure != kDone) {
                return failure;
            }
            if (const Result failure = cacheBlock(a, b, slot); failure != kDone) {
                return failure;
            }
        }
        // Only the slot changes here; the image follows at the next flush, which also renews the
        // checksum.
        putBytes(slotData(a, slot), partOf(a, range, b, r.length), r);
    }
    return kDone;
}

// ---- Flush ----

Result checkFlushArgument(Argument argument) {
    if (argument == kNoArgument || recordAt<const std::uint32_t>(argument) == 1) {
        return kDone;
    }
    return NonvolatileCode::badFlushArgument;
}

Result flushArea(AreaState& a) {
    // The slots and the number list are only valid up to the capacity, so a larger count must stop
    // the flush before it walks them.
    if (a.cachedBlocks > a.cacheCapacity) {
        return NonvolatileCode::cacheOverfilled;
    }
    // This also covers areas that are not installed or are wiped, so callers may pass any area.
    if (a.state != kAreaValid || a.record.writeMode != kWriteCache || a.cachedBlocks == 0) {
        return kDone;
    }
    // After a power failure the flush runs on the last of the supply: while
    // it runs the marker is clear, so that an interrupted flush leaves an
    // image that the next start does not trust.
    const bool afterPowerFail = nv.writesEnabled == 0;
    if (afterPowerFail) {
        setPowerFailMarker(0);
    }
    const Result flushed = flushCache(a);
    if (afterPowerFail) {
        setPowerFailMarker(kPowerFailMarker);
    }
    return flushed;
}

}  // namespace

std::uint16_t nonvolatile_blockChecksum(std::span<const std::uint8_t> data) {
    if (data.empty()) {
        return 0;
    }
    // The first byte counts once and is taken outside the loop, because the shift is not defined
    // for index 0.
    std::uint32_t sum = data[0];
    for (std::uint32_t i = 1; i < data.size(); ++i) {
        // The shift is the position of the highest set bit of i, so each byte is weighted by a
        // factor from 1 to just under 2, which makes the order of bytes matter. Bytes 10, 20, 30,
        // 40 give 10 + 20 + (60 >> 1) + (120 >> 1) = 120, and with the length 124. With the last
        // two exchanged the result is 10 + 20 + 40 + 45 + 4 = 119.
        const auto shift = static_cast<std::uint32_t>(std::bit_width(i) - 1);
        sum += (i * data[i]) >> shift;
    }
    return static_cast<std::uint16_t>(sum + data.size());
}

Result nonvolatile_initDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Nonvolatile - InitDriver"};
    if (instance != kWholeModule) {
        return report(NonvolatileCode::badInstance, name, instance, argument);
    }
    if (argument == kNoArgument) {
        return report(NonvolatileCode::noArgument, name, instance, argument);
    }
    nv.listIndex = recordAt<const std::int16_t>(argument);
    nv.current = kWholeModule;
    nv.writesEnabled = 1;
    nv.takenOver = 0;
    for (std::size_t i = 0; i < kNonvolatileAreas; ++i) {
        if (const Result failure = checkConfig(NonvolatileAreaConfigs[i]); failure != kDone) {
            return report(failure, name, instance, argument);
        }
        nv.areas[i].state = kAreaNotInstalled;
    }
    // Set last, after every built-in configuration has passed.
    nv.initialised = -1;
    return kDone;
}

Result nonvolatile_installDriver(Instance instance, Argument argument) {
    const Result result = forNamedAreas(instance, argument, true, [argument](std::size_t index, bool single) {
        return installOne(index, single, argument);
    });
    return report(result, {kSource, "Nonvolatile - InstallDriver"}, instance, argument);
}

Result nonvolatile_testDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Nonvolatile - TestDriver"};
    if (const Result failure = enterArea(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    AreaState& a = areaOf(instance);
    if (!isInstalled(a)) {
        return report(NonvolatileCode::badInstance, name, instance, argument);
    }
    const NonvolatileImageCheck& check = recordAt<const NonvolatileImageCheck>(argument);
    if (const Result failure = checkFieldList(a, check); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    std::uint32_t header = 0;
    const bool headerRead = readWord(a, 0, header) == kDone;
    // Must run before Outctl for the whole module clears the marker; after that even an intact
    // image fails here and is wiped.
    if (!headerRead || header != check.headerWord || powerFailMarker() != kPowerFailMarker) {
        wipe(a);
        return report(NonvolatileCode::imageNotTrusted, name, instance, argument);
    }
    // The header alone does not show that the layout still agrees, so every identifier in the list
    // is looked up at its position.
    for (std::size_t f = 0; f < check.fieldCount; ++f) {
        if (checkField(a, check.fields[f].identifier, check.fields[f].position) != kDone) {
            wipe(a);
            return report(NonvolatileCode::identifierWrong, name, instance, argument);
        }
    }
    return kDone;
}

Result nonvolatile_outctlDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Nonvolatile - OutctlDriver"};
    if (nv.initialised != -1) {
        return report(NonvolatileCode::notInitialised, name, instance, argument);
    }
    // To be called once the areas have been tested. With the marker cleared, a run that ends
    // without nonvolatile_powerFail() leaves images that the next Test rejects.
    if (instance == kWholeModule) {
        setPowerFailMarker(0);
        nv.takenOver = 1;
        return kDone;
    }
    if (const Result failure = enterArea(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // After a power failure the call reports success without formatting anything.
    if (nv.writesEnabled == 0) {
        return kDone;
    }
    AreaState& a = areaOf(instance);
    if (!isInstalled(a)) {
        return report(NonvolatileCode::badInstance, name, instance, argument);
    }
    const NonvolatileImageCheck& check = recordAt<const NonvolatileImageCheck>(argument);
    // A list that is not empty must begin at position 0.
    if (check.fieldCount != 0 && check.fields[0].position != 0) {
        return report(NonvolatileCode::fieldListTooLarge, name, instance, argument);
    }
    if (const Result failure = checkFieldList(a, check); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    return report(formatImage(a, check), name, instance, argument);
}

Result nonvolatile_inputDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Nonvolatile - InputDriver"};
    if (const Result failure = enterArea(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // Reading does not depend on writesEnabled, so it still works after a power failure.
    AreaState& a = areaOf(instance);
    const NonvolatileReadRequest& r = recordAt<const NonvolatileReadRequest>(argument);
    if (const Result failure = checkRequestField(a, r.kind, r.identifier, r.position); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    return report(readRange(a, r), name, instance, argument);
}

Result nonvolatile_outputDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Nonvolatile - OutputDriver"};
    if (const Result failure = enterArea(instance, argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // After a power failure the data is dropped and the caller is still told kDone.
    if (nv.writesEnabled == 0) {
        return kDone;
    }
    AreaState& a = areaOf(instance);
    const NonvolatileWriteRequest& r = recordAt<const NonvolatileWriteRequest>(argument);
    if (const Result failure = checkRequestField(a, r.kind, r.identifier, r.position); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // The field has been checked by now, so a zero length still reports a wrong kind or
    // identifier.
    if (r.length == 0) {
        return kDone;
    }
    BlockRange range{};
    if (const Result failure = blockRange(a, r.position + r.offset, r.length, range); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    const Result written = a.record.writeMode == kWriteCache ? writeCached(a, range, r) : writeThrough(a, range, r);
    return report(written, name, instance, argument);
}

Result nonvolatile_outemptyDriver(Instance instance, Argument argument) {
    const OperationName name{kSource, "Nonvolatile - OutemptyDriver"};
    if (const Result failure = checkFlushArgument(argument); failure != kDone) {
        return report(failure, name, instance, argument);
    }
    // For the whole module, a driver that is not initialised or has writes turned off is no error,
    // and nothing is flushed. A single area does not take this way out, and so can still be
    // flushed after a power failure.
    if (instance == kWholeModule && (nv.writesEnabled == 0 || nv.initialised != -1)) {
        return kDone;
    }
    if (nv.initialised != -1) {
        return report(NonvolatileCode::notInitialised, name, instance, argument);
    }
    if (instance != kWholeModule && !isArea(instance)) {
        return report(NonvolatileCode::badInstance, name, instance, argument);
    }
    const AreaRange range = rangeOf(instance);
    for (std::size_t i = range.first; i < range.end; ++i) {
        if (const Result failure = flushArea(nv.areas[i]); failure != kDone) {
            return report(failure, name, instance, argument);
        }
    }
    return kDone;
}

Result nonvolatile_removeDriver(Instance instance, Argument argument) {
    return report(forNamedAreas(instance, argument, false, removeOne), {kSource, "Nonvolatile - RemoveDriver"},
                  instance, argument);
}

Result nonvolatile_powerFail(Instance instance, Argument argument) {
    if (instance != kWholeModule) {
        return NonvolatileCode::badInstance;
    }
    if (argument != kNoArgument) {
        return NonvolatileCode::argumentNotNone;
    }
    // Writes are turned off before the marker is set, so that no Output call can alter an image
    // once the marker vouches for it. The driver need not be initialised for this.
    nv.writesEnabled = 0;
    setPowerFailMarker(kPowerFailMarker);
    return kDone;
}

bool nonvolatile_isTakenOver() { return nv.initialised == -1 && nv.takenOver != 0; }

void nonvolatile_leaveInOrder() {
    // The order matters: with writes off, the flush takes the path that clears the marker while it
    // writes and sets it again afterwards. Area 0 is named because it is the one configured with a
    // write cache, and because a call for the whole module would return at once with writes off.
    nonvolatile_powerFail(kWholeModule, kNoArgument);
    nonvolatile_outemptyDriver(0, kNoArgument);
}

// No area uses delayed writes, so the tick has no countdown to run.
Result nonvolatile_tickDriver(Instance instance, Argument argument) {
    if (nv.initialised != -1) {
        return NonvolatileCode::notInitialised;
    }
    if (instance != kWholeModule && !isArea(instance)) {
        return NonvolatileCode::badInstance;
    }
    return argument == kNoArgument ? kDone : Result{NonvolatileCode::argumentNotNone};
}

Result nonvolatile_error(Instance instance, Argument argument) {
    return report(NonvolatileCode::noOperation, {kSource, "Nonvolatile - Error"}, instance, argument);
}

// Slots not listed here go to nonvolatile_error, which reports that there is no such operation.
const DriverTable nonvolatileDriverTable = methodSlots<kDriverSlots>(nonvolatile_error, {
    {0, nonvolatile_initDriver},
    {1, nonvolatile_testDriver},
    {4, nonvolatile_inputDriver},
    {8, nonvolatile_outputDriver},
    {11, nonvolatile_outemptyDriver},
    {12, nonvolatile_outctlDriver},
    {13, nonvolatile_installDriver},
    {14, nonvolatile_removeDriver},
    {18, nonvolatile_tickDriver},
});

}  // namespace kernel
