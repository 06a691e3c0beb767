// The receiver object's messages that carry copies of its tables to other
// processes: the suppressed ranges and the trace destinations.

#include <gtest/gtest.h>

#include "tests/receiver/device/device_fixture.h"

namespace receiver::testing {
namespace {

// Each test runs the receiver object in its own process and asks for a table copy from a client
// process, while the receiver's process dispatches messages until the client has finished. The
// client compares the copy with its source or with known bytes, then releases it with
// DeleteMessage.
class DeviceMessagesTest : public DeviceTest {};

TEST_F(DeviceMessagesTest, ACopyOfTheSuppressedRangesIsTheTableAsTheReceiverObjectServedIt) {
    runDevice([&] {
        const auto store = paramdb::ChangeFlag::store;
        ASSERT_EQ(change(PAR_SUPPRESS_START, 3, std::vector<std::uint32_t>{100'000'000}, store), kernel::kDone);
        ASSERT_EQ(change(PAR_SUPPRESS_STOP, 3, std::vector<std::uint32_t>{100'200'000}, store), kernel::kDone);
        ASSERT_EQ(change(PAR_SUPPRESS_STOP, 7, std::vector<std::uint32_t>{88'000'000}, store), kernel::kDone);
        // runDevice has already called Init once before this body; the second call comes after the
        // three changes are stored.
        device.Init();
        inClientProcess([&] {
            CSuppressTable* copy = device.CopySuppressTable();
            // Elements 3 and 7 give one entry each, although only the stop value was changed for
            // 7.
            EXPECT_EQ(copy->count, 2u);
            EXPECT_EQ(copy->entries, device.SuppressTable().entries);
            DeleteMessage(copy);
        });
    });
}

// Passing false skips Init, and the fixture's trace sender link is null as well. The request still
// returns a table, which the client has to delete.
TEST_F(DeviceMessagesTest, WithoutATraceSenderTheCopyOfTheDestinationsIsMarkedNotAvailable) {
    runDevice(
        [&] {
            inClientProcess([&] {
                CUdpTraceTable* copy = device.RequestTraceDestinations();
                EXPECT_EQ(copy->At(CUdpTraceTable::kNotAvailableByte), 1) << "no trace sender before it is made";
                DeleteMessage(copy);
            });
        },
        false);
}

TEST_F(DeviceMessagesTest, TheTraceDestinationsAreCopiedFromTheSender) {
    // The links must be replaced before runDevice, because Init runs inside it ahead of the body.
    SetRemoteControlLinks({makeSession,
                           [](CDevice&) -> CUdpTraceSender* {
                               auto* sender = new QuietTraceSender;
                               for (std::size_t offset = CUdpTraceTable::kFirstDestinationByte;
                                    offset < CUdpTraceTable::kEndOfDestinations; ++offset) {
                                   // Each byte holds its own offset, cut to eight bits, so a
                                   // shifted copy would show: byte 216 must read 216.
                                   sender->table.At(offset) = static_cast<std::uint8_t>(offset);
                               }
                               sender->table.At(CUdpTraceTable::kNotAvailableByte) = 0;
                               return sender;
                           },
                           nullptr});
    runDevice([&] {
        inClientProcess([&] {
            CUdpTraceTable* copy = device.RequestTraceDestinations();
            EXPECT_EQ(copy->At(CUdpTraceTable::kFirstDestinationByte), 25);
            EXPECT_EQ(copy->At(216), 216);
            EXPECT_EQ(copy->At(CUdpTraceTable::kNotAvailableByte), 0);
            EXPECT_EQ(copy->At(CUdpTraceTable::kFirstDestinationByte - 1), 0) << "only the destinations";
            DeleteMessage(copy);
        });
    });
}

}  // namespace
}  // namespace receiver::testing
