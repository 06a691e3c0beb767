/*
 * Hands out fixed slots of one static byte pool as planar bitmaps. Init gives each slot its
 * stretch of the pool and marks the module ready; only then does an install search for room, fill
 * in the slot's record and answer its number. Callers turn that number back into a record through
 * bitmapRecord and reach the plane data from there. A removal merely marks the slot free, so no
 * memory is allocated or released at run time.
 */
#include "graphics/drawing/bitmap.h"

#include <array>
#include <cstring>
#include <numeric>

namespace graphics {
namespace {

using namespace kernel;
namespace Code = BitmapCode;

constexpr const char* kSource = "BITMAP";
constexpr OperationName kInitName{kSource, "Bitmap - Init"};
constexpr OperationName kErrorName{kSource, "Bitmap - Error"};
constexpr OperationName kInstallName{kSource, "Bitmap - Install"};

// The largest plane data (all planes together) that each slot can hold.
constexpr std::array<std::uint32_t, kBitmapSlots> kSlotDataBytes{
    1920, 1920, 56, 45, 72, 330, 172, 60, 60, 60, 50, 50, 50, 279, 70, 780, 300, 434, 800, 300, 300, 1225, 0};
// The sizes add up to 9,333 bytes; the last slot has none, so only a request for zero bytes fits
// it.
constexpr std::size_t kPoolBytes = std::accumulate(kSlotDataBytes.begin(), kSlotDataBytes.end(), std::size_t{0});

struct BitmapModule {
    std::int16_t state;  // -1 ready
    std::array<BitmapRecord, kBitmapSlots> records;
    std::array<std::uint8_t, kPoolBytes> pool;
};

BitmapModule module{};

bool isReady() { return module.state == -1; }

Result init(Instance instance, Argument argument) {
    // Cleared before the arguments are checked, so a refused call leaves installs answering
    // notReady.
    module.state = 0;
    if (instance != kWholeModule) return Code::badInstance;
    if (argument != kNoArgument) return Code::argumentGiven;
    std::size_t offset = 0;
    for (std::size_t slot = 0; slot < kSlotDataBytes.size(); ++slot) {
        // State 0 frees the slot, so a repeated Init drops every installed bitmap.
        module.records[slot] = BitmapRecord{0, 0, 0, 0, 0, 0, module.pool.data() + offset};
        offset += kSlotDataBytes[slot];
    }
    module.state = -1;
    return kDone;
}

// The free slot with the least spare room for `dataBytes`, or -1.
std::int16_t bestFit(std::uint32_t dataBytes) {
    std::int16_t best = -1;
    for (std::int16_t slot = 0; slot < kBitmapSlots; ++slot) {
        const auto index = static_cast<std::size_t>(slot);
        if (module.records[index].state != 0 || kSlotDataBytes[index] < dataBytes) continue;
        // The strict comparison keeps the lower number on a tie: with all slots free, 60 bytes
        // take slot 7, not 8 or 9.
        if (best < 0 || kSlotDataBytes[index] < kSlotDataBytes[static_cast<std::size_t>(best)]) best = slot;
    }
    return best;
}

Result install(std::int16_t width, std::uint16_t height, std::uint8_t planes, std::int16_t& number) {
    if (!isReady()) return Code::notReady;
    // Rounds up to whole bytes: width 100 gives 13, so 20 rows in 2 planes need 2 * 260 = 520
    // bytes.
    const auto bytesPerRow = static_cast<std::uint16_t>((width + 7) / 8);
    const std::uint32_t planeSize = std::uint32_t{bytesPerRow} * height;
    number = bestFit(planeSize * planes);
    if (number < 0) return Code::noRoom;
    BitmapRecord& record = module.records[static_cast<std::size_t>(number)];
    // The data pointer is carried over, since only Init assigns it.
    record = BitmapRecord{-1, planes, width, bytesPerRow, height, planeSize, record.data};
    return kDone;
}

constexpr auto bitmapSlots = methodSlots<12>(bitmap_error, {{0, bitmap_init}});

}  // namespace

const ModuleDescriptor bitmapDescriptor = describeModule(kModuleKind, kAllMethodsLocked, bitmapSlots);

Result bitmap_init(Instance instance, Argument argument) {
    return report(init(instance, argument), kInitName, instance, argument);
}

Result bitmap_error(Instance instance, Argument argument) {
    return report(Code::noOperation, kErrorName, instance, argument);
}

Result installBitmap(std::int16_t width, std::uint16_t height, std::uint8_t planes, std::int16_t& number) {
    return report(install(width, height, planes, number), kInstallName, -3, kNoArgument);
}

void removeBitmap(std::int16_t number) {
    // Pixels stay in the pool; an unknown or already free number is ignored.
    if (BitmapRecord* record = bitmapRecord(number)) record->state = 0;
}

BitmapRecord* bitmapRecord(std::int16_t number) {
    if (number < 0 || number >= kBitmapSlots) return nullptr;
    BitmapRecord& record = module.records[static_cast<std::size_t>(number)];
    return record.state == -1 ? &record : nullptr;
}

void clearBitmap(BitmapRecord& bitmap, std::uint8_t colour) {
    for (std::uint8_t plane = 0; plane < bitmap.planes; ++plane) {
        const int fill = (colour >> plane) & 1 ? 0xFF : 0x00;
        std::memset(bitmap.data + std::size_t{plane} * bitmap.planeSize, fill, bitmap.planeSize);
    }
}

}  // namespace graphics
