// The routines that fill the remote control's trace-destination record.

#include "receiver/device_only/trace_command_record.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/byteorder/byte_order.h"

namespace receiver {
namespace {

using Record = std::array<std::uint8_t, kTraceCommandRecordBytes>;

// The address lies big-endian at bytes 5 to 8, directly behind the five bytes of the command
// status.
std::uint32_t addressOf(const Record& record) { return byteorder::load_be32(record.data() + 5); }

TEST(TraceCommandRecordTest, StartsWithItsCommandStatus) {
    Record record{};
    EXPECT_EQ(InitCommandStatus(record.data()), record.data());
    EXPECT_EQ((std::array<std::uint8_t, 5>{record[0], record[1], record[2], record[3], record[4]}),
              (std::array<std::uint8_t, 5>{1, 0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(InitCommandStatus(nullptr), nullptr);
}

// The broadcast address is accepted with 0, yet a refused text leaves the same 0xFFFFFFFF in the
// record. Only the return value tells the two apart.
TEST(TraceCommandRecordTest, ParsesDottedAddressesAndTheBroadcastAddress) {
    Record record{};
    EXPECT_EQ(ParseIpAddress(record.data(), "192.168.1.20"), 0);
    EXPECT_EQ(addressOf(record), 0xC0A80114u);
    EXPECT_EQ(ParseIpAddress(record.data(), "255.255.255.255"), 0);
    EXPECT_EQ(addressOf(record), 0xFFFFFFFFu);
    // Short, octal, hexadecimal and padded forms the socket library would
    // take are no addresses a user means.
    for (const char* text : {"receiver", "10.0.0", "10.1", "0x0a.0.0.7", "10.0.0.7 ", "10.0.0.256"}) {
        // Clearing the record first proves that the refusing call itself writes 0xFFFFFFFF, not an
        // earlier round.
        record.fill(0);
        EXPECT_EQ(ParseIpAddress(record.data(), text), 1) << text;
        EXPECT_EQ(addressOf(record), 0xFFFFFFFFu) << text;
    }
}

// Bits are added to those already set: 0x0101 and then 0x8000 give 0x8101 in bytes 11 and 12. The
// 32-bit word follows in bytes 13 to 16, and the neighbours 10 and 17 must stay zero.
TEST(TraceCommandRecordTest, AddsFlagAndSelectionBits) {
    Record record{};
    OrStatusBits16(record.data(), 0x0101);
    OrStatusBits16(record.data(), 0x8000);
    OrStatusBits32(record.data(), 0x00010002);
    EXPECT_EQ(byteorder::load_be16(record.data() + 11), 0x8101);
    EXPECT_EQ(byteorder::load_be32(record.data() + 13), 0x00010002u);
    EXPECT_EQ(record[10], 0);
    EXPECT_EQ(record[17], 0);
}

}  // namespace
}  // namespace receiver
