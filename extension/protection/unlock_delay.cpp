#include "extension/protection/unlock_delay.h"

#include <algorithm>
#include <array>

#include "kernel/drivers/nonvolatile_driver.h"
#include "kernel/drivers/nonvolatile_memory_access.h"
#include "platform/byteorder/byte_order.h"

namespace extension {
namespace {

using namespace kernel;

// The count's record near the end of the battery-backed memory, behind the
// parameter store's second area (which ends at 0xAB4D) and before the
// power-fail marker: a mark, the count and its complement, big-endian.
// Memory that holds no such record (blank, or an earlier firmware's)
// counts no wrong password.
constexpr std::uint32_t kRecordAddress = 0xAFE0;
constexpr std::uint16_t kMark = 0x5057;  // "PW"
constexpr std::size_t kRecordBytes = 6;
using Record = std::array<std::uint8_t, kRecordBytes>;
static_assert(kRecordAddress + kRecordBytes <= kPowerFailMarkerAddress);

constexpr std::uint16_t kFreeWrongPasswords = 2;
constexpr std::uint16_t kFirstDelayTicks = 100;  // 1 s of 10 ms ticks
constexpr std::uint16_t kLongestDelayTicks = 6000;

NvlRequest requestFor(Record& record) {
    return {kMemoryMapped, kRecordAddress, 0, 0, 0, static_cast<std::uint32_t>(record.size()), record.data()};
}

bool readRecord(Record& record) {
    NvlRequest request = requestFor(record);
    return nvllib_read_memory_mapped(kWholeModule, argumentOf(&request)) == kDone;
}

void writeCount(std::uint16_t count) {
    Record record{};
    // Without the memory (a bench or test without a board) nothing is kept.
    if (!readRecord(record)) return;
    byteorder::store_be16(record.data(), kMark);
    byteorder::store_be16(record.data() + 2, count);
    byteorder::store_be16(record.data() + 4, static_cast<std::uint16_t>(~count));
    NvlRequest request = requestFor(record);
    nvllib_write_memory_mapped(kWholeModule, argumentOf(&request));
}

}  // namespace

std::uint16_t wrongPasswords() {
    Record record{};
    if (!readRecord(record) || byteorder::load_be16(record.data()) != kMark) return 0;
    const std::uint16_t count = byteorder::load_be16(record.data() + 2);
    return byteorder::load_be16(record.data() + 4) == static_cast<std::uint16_t>(~count) ? count : 0;
}

void noteWrongPassword() {
    const std::uint16_t count = wrongPasswords();
    if (count != 0xFFFF) writeCount(static_cast<std::uint16_t>(count + 1));
}

void noteRightPassword() {
    if (wrongPasswords() != 0) writeCount(0);
}

std::uint16_t unlockDelayTicks(std::uint16_t wrong) {
    if (wrong <= kFreeWrongPasswords) return 0;
    const unsigned doublings = std::min<unsigned>(wrong - kFreeWrongPasswords - 1, 16);
    return static_cast<std::uint16_t>(std::min<unsigned>(kFirstDelayTicks << doublings, kLongestDelayTicks));
}

}  // namespace extension
