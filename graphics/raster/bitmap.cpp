/*
 * Hands out fixed slots of static memory as drawing surfaces and answers questions about them. The
 * public functions at the end pass the result of a worker in the unnamed namespace to report. All
 * workers share `module`, which bitmap_init must have filled before anything but bitmap_error gets
 * past the ready check. Install claims a slot and makes it current; the later methods go through
 * selectBitmap, which settles the current bitmap and finds its record, and then act on that
 * record. Removing a bitmap only marks its slot free again.
 */
#include "graphics/raster/bitmap.h"

#include <array>
#include <cstring>
#include <numeric>

#include "graphics/raster/raster.h"

namespace graphics {
namespace {

using namespace kernel;
namespace Code = BitmapCode;

// The source half of the name pairs below; each public method passes its own pair to report.
constexpr const char* kSource = "BITMAP";
constexpr OperationName kInitName{kSource, "Bitmap - Init"};
constexpr OperationName kInstallName{kSource, "Bitmap - Install"};
constexpr OperationName kRemoveName{kSource, "Bitmap - Remove"};
constexpr OperationName kErrorName{kSource, "Bitmap - Error"};
constexpr OperationName kClearName{kSource, "Bitmap - Clear"};
constexpr OperationName kGetModifiedName{kSource, "Bitmap - GetModifiedRectangle"};
constexpr OperationName kControlModifiedName{kSource, "Bitmap - ControlModifiedRectangle"};
constexpr OperationName kGetPhysicalInfoName{kSource, "Bitmap - GetPhysicalInfo"};
constexpr OperationName kGetLogicalInfoName{kSource, "Bitmap - GetLogicalInfo"};
constexpr OperationName kGetHandleName{kSource, "Bitmap - GetHandle"};

// A slot of the pool: the largest plane data (all planes together) it
// holds; kind 0 is the static pool, the only kind there is.
struct BitmapDefinition {
    std::uint32_t dataBytes;
    std::uint8_t kind;
};
constexpr std::uint8_t kStaticPool = 0;

// The index of a slot is the bitmap number callers use, so reordering the rows renumbers bitmaps.
// The last slot has no data bytes and can hold only a bitmap of size zero.
constexpr std::array<BitmapDefinition, kBitmapSlots> kBitmapDefinitions{{
    {1920, 0}, {1920, 0}, {56, 0},  {45, 0},  {72, 0},  {330, 0}, {172, 0}, {60, 0},
    {60, 0},   {60, 0},   {50, 0},  {50, 0},  {50, 0},  {279, 0}, {70, 0},  {780, 0},
    {300, 0},  {434, 0},  {800, 0}, {300, 0}, {300, 0}, {1225, 0}, {0, 0},
}};

// The slot sizes add up to 9,333 bytes and the 23 headers of 197 bytes to 4,531, together 13,864.
// The assertion below stops the build when a slot size is changed without this total.
constexpr std::size_t kPoolBytes = 13'864;
constexpr std::size_t kDataBytes =
    std::accumulate(kBitmapDefinitions.begin(), kBitmapDefinitions.end(), std::size_t{0},
                    [](std::size_t sum, const BitmapDefinition& slot) { return sum + slot.dataBytes; });
static_assert(kDataBytes + kBitmapSlots * kBitmapHeaderBytes == kPoolBytes);

// A format: its number and where its base and overlay tables come from.
using TableSource = const RasterOperationTable& (*)();
// Either source may be null, but not both: loadFormat starts from the base table and lets each
// non-null overlay entry replace the base entry at the same index.
struct BitmapFormat {
    std::int8_t number;
    TableSource base;
    TableSource overlay;
};
constexpr std::array<BitmapFormat, 1> kFormats{{{0, raster_getOperationTable, nullptr}}};

struct LoadedFormat {
    RasterOperationTable operations;
    std::uint8_t tableIndex;  // the format's row, kNotLoaded until its table is complete
};
constexpr std::uint8_t kNotLoaded = 0xFF;

// The whole state of the module. It starts zeroed, so state is 0 and the methods that check
// isReady refuse to work until Init succeeds.
struct BitmapModule {
    std::int16_t state;  // -1 ready
    Instance current;    // -6 none
    // Indexed by bitmap number; null marks a slot that was given no pool memory.
    std::array<BitmapRecord*, kBitmapSlots> handles;
    std::array<LoadedFormat, kFormats.size()> formats;
    // The records stand for the headers of the pool; the data part of the
    // pool holds every slot's plane data in slot order.
    std::array<BitmapRecord, kBitmapSlots> records;
    std::array<std::uint8_t, kDataBytes> data;
};

BitmapModule module{};

bool isReady() { return module.state == -1; }

// Builds the operation table of one format in place. The row is marked not loaded first and gets
// its index only at the end, so an early return cannot leave a half-built table that install would
// accept.
Result loadFormat(std::size_t index) {
    const BitmapFormat& format = kFormats[index];
    LoadedFormat& loaded = module.formats[index];
    loaded.tableIndex = kNotLoaded;
    loaded.operations.fill(nullptr);
    if (format.base == nullptr && format.overlay == nullptr) return Code::formatWithoutTable;
    if (format.base != nullptr) loaded.operations = format.base();
    if (format.overlay != nullptr) {
        const RasterOperationTable& overlay = format.overlay();
        for (std::size_t entry = 0; entry < kRasterOperations; ++entry) {
            if (overlay[entry] != nullptr) loaded.operations[entry] = overlay[entry];
        }
    }
    // A record's table is called without null checks in mind, so a gap left by both base and
    // overlay fails here; operations a format does not offer need a do-nothing function instead of
    // null.
    for (const RasterOperation operation : loaded.operations) {
        if (operation == nullptr) return Code::operationMissing;
    }
    loaded.tableIndex = static_cast<std::uint8_t>(index);
    return kDone;
}

// Prepares formats and slots. Calling it again frees every slot, whatever was installed, and
// forgets the current bitmap. State stays 0 until the last step, so after a failure part-way the
// other methods keep answering notReady.
Result init(Instance instance, Argument argument) {
    if (instance != kWholeModule) return Code::badInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    module.state = 0;
    module.current = kNone;
    for (std::size_t index = 0; index < kFormats.size(); ++index) {
        if (const Result failed = loadFormat(index); failed != kDone) return failed;
    }
    module.handles.fill(nullptr);
    std::size_t needed = 0;
    for (const BitmapDefinition& slot : kBitmapDefinitions) {
        if (slot.kind == kStaticPool) needed += slot.dataBytes + kBitmapHeaderBytes;
    }
    // The headers are counted although the records are kept in an array of their own; with the
    // present table the sum equals the pool size exactly.
    if (needed > kPoolBytes) return Code::poolTooSmall;
    std::size_t offset = 0;
    for (std::size_t slot = 0; slot < kBitmapDefinitions.size(); ++slot) {
        BitmapRecord& record = module.records[slot];
        record.state = 0;
        if (kBitmapDefinitions[slot].kind != kStaticPool) continue;
        // Each slot starts where the previous one ends: slot 2 begins at byte 3,840, after two
        // slots of 1,920. The pointer is set only here and install relies on it, so a slot keeps
        // its memory across installs.
        record.data = module.data.data() + offset;
        module.handles[slot] = &record;
        offset += kBitmapDefinitions[slot].dataBytes;
    }
    module.state = -1;
    return kDone;
}

// Finds a format by its number, not its row. Null means the number is unknown; a known format may
// still have failed to load, which the caller checks through tableIndex.
const LoadedFormat* loadedFormat(std::int8_t number) {
    for (std::size_t index = 0; index < kFormats.size(); ++index) {
        if (kFormats[index].number == number) return &module.formats[index];
    }
    return nullptr;
}

// The free slot with the least spare room for `dataBytes`, or -1.
std::int16_t bestFit(std::uint32_t dataBytes) {
    // With every slot free, 55 bytes go to slot 2 (56 bytes, 1 spare), and 60 bytes to slot 7, the
    // first of three exact fits, because the comparison is strict.
    std::int16_t best = -1;
    std::uint32_t bestSpare = 0;
    for (std::int16_t slot = 0; slot < kBitmapSlots; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        const BitmapRecord* record = module.handles[index];
        // Slots that are too small are skipped here, which keeps the unsigned subtraction below
        // from wrapping round.
        if (record == nullptr || record->state != 0 || kBitmapDefinitions[index].dataBytes < dataBytes) continue;
        const std::uint32_t spare = kBitmapDefinitions[index].dataBytes - dataBytes;
        if (best < 0 || spare < bestSpare) {
            best = slot;
            bestSpare = spare;
        }
    }
    return best;
}

// Claims a slot for the requested size and format. Nothing in the module or the request changes
// until a slot has been found, so a refused install leaves the current bitmap as it was.
Result install(Instance instance, Argument argument) {
    if (!isReady()) return Code::notReady;
    auto* request = recordOrNull<BitmapInstallRecord>(argument);
    if (request == nullptr) return Code::noArgument;
    if (instance != kNewBitmap) return Code::badInstance;
    const LoadedFormat* format = loadedFormat(request->format);
    if (format == nullptr) return Code::badFormat;
    if (format->tableIndex == kNotLoaded) return Code::formatNotLoaded;
    // Rows are rounded up to whole bytes. A bitmap 100 wide and 40 high takes 13 bytes per row,
    // 520 per plane and 1,040 for two planes; with all slots free it lands in slot 21, which has
    // 1,225.
    const auto bytesPerRow = static_cast<std::uint16_t>((request->width + 7) / 8);
    const std::uint32_t planeSize = std::uint32_t{bytesPerRow} * request->height;
    const std::uint32_t dataSize = planeSize * request->planes;
    const std::int16_t number = bestFit(dataSize);
    if (number < 0) return Code::noRoom;
    module.current = number;
    BitmapRecord& record = *module.handles[static_cast<std::size_t>(number)];
    record.operations = format->operations;
    record.width = request->width;
    record.bytesPerRow = bytesPerRow;
    record.height = request->height;
    record.dataSize = dataSize;
    record.format = request->format;
    record.planes = request->planes;
    record.planeSize = planeSize;
    // A new bitmap records no changes until recordOn is sent. The plane data are not touched, so
    // they hold what the slot's last user left until bitmap_clear or drawing overwrites them.
    record.recordingOff = 1;
    record.lastModified = -1;
    record.state = -1;
    request->number = number;
    return kHandedBack;
}

// The checks every method on one bitmap begins with; on success `bitmap`
// is the current bitmap's record.
Result selectBitmap(Instance instance, Argument argument, bool takesRecord, BitmapRecord*& bitmap) {
    // These checks come before the instance is looked at, so a call refused for its argument does
    // not change the current bitmap.
    if (!isReady()) return Code::notReady;
    if (takesRecord && argument == kNoArgument) return Code::noArgument;
    if (!takesRecord && argument != kNoArgument) return Code::argumentGiven;
    // The current-bitmap instance is itself negative, so it has to be tested before the general
    // refusal of negative numbers.
    if (instance == kCurrentInstance) {
        if (module.current == kNone) return Code::noCurrentBitmap;
    } else if (instance < 0) {
        return Code::badInstance;
    } else if (instance >= kBitmapSlots) {
        return Code::beyondTable;
    } else {
        module.current = instance;
    }
    bitmap = module.handles[static_cast<std::size_t>(module.current)];
    if (bitmap == nullptr) return Code::noPoolMemory;
    // Reached also through kCurrentInstance after the current bitmap was removed, since remove
    // does not reset module.current.
    if (bitmap->state != -1) return Code::notInstalled;
    return kDone;
}

// Runs `method` on the selected bitmap and its argument record.
template <typename Record, typename Method>
Result onBitmap(Instance instance, Argument argument, Method method) {
    // Passing true makes selectBitmap refuse a missing argument, so the record is never formed
    // from kNoArgument.
    BitmapRecord* bitmap = nullptr;
    if (const Result refused = selectBitmap(instance, argument, true, bitmap); refused != kDone) return refused;
    return method(*bitmap, recordAt<Record>(argument));
}

Result remove(Instance instance, Argument argument) {
    BitmapRecord* bitmap = nullptr;
    if (const Result refused = selectBitmap(instance, argument, false, bitmap); refused != kDone) return refused;
    // The record and its data stay as they are, but the next install may reuse them; a handle
    // fetched earlier would then reach the new bitmap.
    bitmap->state = 0;
    return kDone;
}

// Colour 5 fills planes 0 and 2 with ones and plane 1 with zeros. Colour bits above the plane
// count have no effect, and the change is not entered in the list of modified rectangles.
Result clear(BitmapRecord& bitmap, const BitmapClearRecord& request) {
    for (std::size_t plane = 0; plane < bitmap.planes; ++plane) {
        std::memset(bitmap.plane(plane), ((request.colour >> plane) & 1) != 0 ? 0xFF : 0x00, bitmap.planeSize);
    }
    return kDone;
}

// An empty list is a normal answer and not an error: valid becomes 0 and the rectangle is left
// untouched, so a caller can repeat the call until then.
Result takeModifiedRectangle(BitmapRecord& bitmap, ModifiedRectangleAnswer& answer) {
    if (bitmap.lastModified < 0) {
        answer.valid = 0;
        return kHandedBack;
    }
    answer.valid = 1;
    answer.rectangle = bitmap.modified[static_cast<std::size_t>(bitmap.lastModified--)];
    return kHandedBack;
}

// Replaces pairs by their bounding box wherever that costs no more than
// the two, until no pair can be.
void mergeModifiedRectangles(BitmapRecord& bitmap) {
    bool merged = true;
    // The search starts afresh after each merge, because the new box may now combine with a
    // rectangle already passed over. Each merge shortens the list by one, so the loop ends.
    while (merged && bitmap.lastModified >= 1) {
        merged = false;
        const auto last = static_cast<std::size_t>(bitmap.lastModified);
        for (std::size_t i = 0; i < last && !merged; ++i) {
            for (std::size_t j = i + 1; j <= last && !merged; ++j) {
                const ScreenRect box = boundingBox(bitmap.modified[i], bitmap.modified[j]);
                // Two 8 by 8 rectangles cost 448 each. Side by side, their 16 by 8 box costs 512,
                // below 896, and they merge; with x at 0 and 100 the box is 108 wide and costs
                // 1,248, so they stay apart. The sum is taken in 64 bits so that two large costs
                // cannot overflow.
                if (std::int64_t{rectangleCost(box)} <= std::int64_t{bitmap.costs[i]} + bitmap.costs[j]) {
                    mergeModifiedPair(bitmap, i, j, last, box);
                    // mergeModifiedPair moves the last entry into the gap but leaves the count to
                    // its caller.
                    --bitmap.lastModified;
                    merged = true;
                }
            }
        }
    }
}

Result controlModifiedRectangle(BitmapRecord& bitmap, const ModifiedRectangleControlRecord& request) {
    switch (request.code) {
        case ModifiedRectangleControl::empty: bitmap.lastModified = -1; break;
        case ModifiedRectangleControl::merge: mergeModifiedRectangles(bitmap); break;
        case ModifiedRectangleControl::recordOn: bitmap.recordingOff = 0; break;
        // Switching off also drops what was recorded, so a later recordOn starts from an empty
        // list; recordOn itself keeps the list.
        case ModifiedRectangleControl::recordOff:
            bitmap.recordingOff = 1;
            bitmap.lastModified = -1;
            break;
        default: return Code::badControlCode;
    }
    return kDone;
}

Result physicalInfo(BitmapRecord& bitmap, BitmapPhysicalInfo& info) {
    info.data = bitmap.data;
    if (bitmap.format == 0) {
        // The padding bits at the end of a row: width 100 gives 7 - 107 mod 8 = 4, matching 13
        // bytes or 104 bits; width 96 gives 0.
        info.unusedBits = static_cast<std::uint16_t>(7 - ((bitmap.width + 7) % 8));
        info.planeSize = bitmap.planeSize;
    }
    return kHandedBack;
}

Result logicalInfo(BitmapRecord& bitmap, BitmapLogicalInfo& info) {
    info = BitmapLogicalInfo{static_cast<std::uint8_t>(bitmap.format), bitmap.planes, bitmap.width, bitmap.height};
    return kHandedBack;
}

Result handle(BitmapRecord& bitmap, BitmapHandleRecord& answer) {
    // Hands out the record itself, not a copy, so whoever holds the address sees and makes changes
    // directly.
    answer.record = &bitmap;
    return kHandedBack;
}

// The number in each pair is the method number; 3, 4 and 5 have no entry of their own.
constexpr auto bitmapSlots = methodSlots<12>(bitmap_error, {
    {0, bitmap_init},
    {1, bitmap_install},
    {2, bitmap_remove},
    {6, bitmap_clear},
    {7, bitmap_getModifiedRectangle},
    {8, bitmap_controlModifiedRectangle},
    {9, bitmap_getPhysicalInfo},
    {10, bitmap_getLogicalInfo},
    {11, bitmap_getHandle},
});

}  // namespace

const ModuleDescriptor bitmapDescriptor = describeModule(kModuleKind, kAllMethodsLocked, bitmapSlots);

// The public methods share this shape: the worker returns a bare code, and report receives it with
// the method's name and the call's own instance and argument.
Result bitmap_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result bitmap_install(Instance instance, Argument argument) {
    return report(install(instance, argument), kInstallName, instance, argument);
}

Result bitmap_remove(Instance instance, Argument argument) {
    return report(remove(instance, argument), kRemoveName, instance, argument);
}

// Yields noOperation whatever the instance and argument are, even before Init, and leaves the
// current bitmap alone.
Result bitmap_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result bitmap_clear(Instance instance, Argument argument) {
    return report(onBitmap<const BitmapClearRecord>(instance, argument, clear), kClearName, instance, argument);
}

Result bitmap_getModifiedRectangle(Instance instance, Argument argument) {
    return report(onBitmap<ModifiedRectangleAnswer>(instance, argument, takeModifiedRectangle), kGetModifiedName,
                  instance, argument);
}

Result bitmap_controlModifiedRectangle(Instance instance, Argument argument) {
    return report(onBitmap<const ModifiedRectangleControlRecord>(instance, argument, controlModifiedRectangle),
                  kControlModifiedName, instance, argument);
}

Result bitmap_getPhysicalInfo(Instance instance, Argument argument) {
    return report(onBitmap<BitmapPhysicalInfo>(instance, argument, physicalInfo), kGetPhysicalInfoName, instance,
                  argument);
}

Result bitmap_getLogicalInfo(Instance instance, Argument argument) {
    return report(onBitmap<BitmapLogicalInfo>(instance, argument, logicalInfo), kGetLogicalInfoName, instance,
                  argument);
}

Result bitmap_getHandle(Instance instance, Argument argument) {
    return report(onBitmap<BitmapHandleRecord>(instance, argument, handle), kGetHandleName, instance, argument);
}

}  // namespace graphics
