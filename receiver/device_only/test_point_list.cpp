/*
 * Lists a module's test points by asking the registered finder for channel 0, 1, 2 and so on until
 * it answers false or the list is full. Each view becomes a fixed-size record in one shared static
 * collection, which is then copied whole to the caller.
 */
#include "receiver/device_only/test_point_list.h"

#include <algorithm>

#include "platform/byteorder/byte_order.h"

namespace receiver {

namespace {

constexpr std::size_t kLimitMinimum = 4;
constexpr std::size_t kLimitMaximum = 6;

TestPointFinder finder = nullptr;
TestPointInfo collection{};

TestPointRecord recordOf(const TestPointView& point) {
    TestPointRecord record{};
    // Copies 11 of the 12 bytes; the zeroed record supplies the terminator even when the view's
    // name has none.
    std::copy_n(point.name.begin(), kTestPointNameBytes - 1, record.name.begin());
    record.value = static_cast<std::int16_t>(point.value);
    record.state = static_cast<std::uint8_t>(point.state);
    if (point.selectedLimit != nullptr) {
        record.hasLimits = 1;
        record.lower = static_cast<std::int16_t>(byteorder::load_le16(point.selectedLimit + kLimitMinimum));
        record.upper = static_cast<std::int16_t>(byteorder::load_le16(point.selectedLimit + kLimitMaximum));
    }
    return record;
}

}  // namespace

void SetTestPointFinder(TestPointFinder found) { finder = found; }

// The collection has room for 22 records; a module with more test points
// than that is listed with its first 22.
void CollectTestPoints(TestPointInfo& list, std::uint32_t moduleType) {
    std::uint16_t count = 0;
    TestPointView point{};
    while (finder != nullptr && count < kTestPointRecords && finder(moduleType, count, point)) {
        collection.records[count] = recordOf(point);
        ++count;
    }
    collection.count = count;
    // Records from count upward may still hold an earlier call's points, so readers must stop at
    // count.
    list = collection;
}

}  // namespace receiver
