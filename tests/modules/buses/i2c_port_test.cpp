// The I2C master with the module bus switch and the serial-memory access
// layer, against the simulated controller and memories.

#include "modules/buses/i2c_access.h"
#include "modules/buses/i2c_bus.h"
#include "board_fixture.h"

namespace modules::testing {
namespace {

// Exercises the I2C port and the typed memory access layer above it against simulated memories and
// a controller that can be made to stall. The fixture publishes the shadow record, sets up the
// communication processor and opens the port, in that order, before each test. Tests then fit
// memories at addresses that combine a module bus with a device address, make transfers, and
// compare result codes, memory content and elapsed virtual time. A parameterised test repeats the
// page-splitting check for memory types 0 to 5.
class I2cPortTest : public BoardTest {
protected:
    I2cPortTest() {
        publishShadow();
        SetUpCpm(port_);
        EXPECT_EQ(port_.Open(), PortResult::ok);
    }

    CI2cBus port_;
    // Holds a pointer to port_, so it is declared after it and destroyed before it.
    CI2cAccess access_{&port_};
};

TEST_F(I2cPortTest, OpensOnceAndClosesOnce) {
    EXPECT_EQ(port_.Open(), PortResult::i2cAlreadyOpen);
    EXPECT_EQ(SetUpCpm(port_), PortResult::i2cAlreadyOpen);
    EXPECT_EQ(port_.Close(), PortResult::ok);
    EXPECT_EQ(port_.Close(), PortResult::i2cNotOpen);
}

TEST_F(I2cPortTest, ClockAtOneMegahertzIsRefusedAndTheOldOneStays) {
    EXPECT_EQ(board_.internalRegisters().peek(0x868, 8), 29u);
    // The refused request must leave both the remembered clock and the divider register as they
    // were, so later transfers still run at 100 kHz.
    EXPECT_EQ(port_.SetClock(1'000'000), PortResult::i2cClockNotAchievable);
    EXPECT_EQ(port_.clock(), 100'000u);
    EXPECT_EQ(board_.internalRegisters().peek(0x868, 8), 29u);
}

TEST_F(I2cPortTest, AReadSelectsTheBusOnlyWhenItChanges) {
    // The digit above the low byte is the module bus: 0x2C0 and 0x2D0 are different devices on bus
    // 2.
    board_.fitMemory(0x2C0, 2);
    board_.fitMemory(0x2D0, 2);
    std::uint8_t byte = 0;
    EXPECT_EQ(port_.Read(0x2C0, &byte, 1), PortResult::ok);
    const std::size_t selections = board_.logic().writes(0x10000000).size();
    EXPECT_EQ(board_.moduleBuses().selected(), 2);
    EXPECT_EQ(port_.Read(0x2D0, &byte, 1), PortResult::ok);
    // An unchanged count shows that the second read wrote no new bus selection.
    EXPECT_EQ(board_.logic().writes(0x10000000).size(), selections);
}

TEST_F(I2cPortTest, NoAcknowledgeAndStalledControllerGiveTheirCodes) {
    std::uint8_t byte = 0;
    // No memory is fitted at this address yet, so nothing acknowledges it.
    EXPECT_EQ(port_.Read(0x1C0, &byte, 1), PortResult::i2cNoAcknowledge);
    board_.i2cController().stallTransfers(true);
    // With a memory present, a missing device can no longer be the cause, and the stalled
    // controller alone accounts for the timeout.
    board_.fitMemory(0x1C0, 2);
    const std::uint64_t took = elapsedUs([&] { EXPECT_EQ(port_.Read(0x1C0, &byte, 1), PortResult::i2cTimeout); });
    EXPECT_GE(took, kI2cTimeoutUs);
    // Staying under twice the limit shows that the timeout was not waited out a second time.
    EXPECT_LT(took, 2 * kI2cTimeoutUs);
}

TEST_F(I2cPortTest, WriteReturnsNoEarlierThan50MicrosecondsAfterTheTransferAlsoWhenItFails) {
    const std::uint8_t byte = 1;
    // Nothing is fitted at 0x372, so this is the failing case, and the 50 microseconds must pass
    // all the same.
    EXPECT_GE(elapsedUs([&] { EXPECT_EQ(port_.Write(0x372, &byte, 1), PortResult::i2cNoAcknowledge); }), 50u);
}

using CommandRegisterTest = BoardTest;

// Uses the plain board fixture, because the I2C fixture expects its port to open. The commands are
// stalled before the port is set up, so Open is the call that has to give up.
TEST_F(CommandRegisterTest, AStuckCommandRegisterEndsOpenAfterTheTimeOutInsteadOfHanging) {
    board_.i2cController().stallCommands(true);
    CI2cBus port;
    publishShadow();
    SetUpCpm(port);
    EXPECT_EQ(port.Open(), PortResult::i2cTimeout);
}

struct MemoryCase {
    int type;
    std::int32_t address;
};

class MemoryTypeTest : public I2cPortTest, public ::testing::WithParamInterface<MemoryCase> {};

// Every type: a write that runs over a page boundary is split at it, reads
// back in full, and the memory is busy (refusing its address) for its write
// cycle after each page.
TEST_P(MemoryTypeTest, WritesSplitAtPagesAndReadBack) {
    const MemoryCase memoryCase = GetParam();
    board::SerialMemory& memory = board_.fitMemory(memoryCase.address, memoryCase.type);
    // A write cycle of 3 milliseconds keeps the memory busy after the first page, so the second
    // part succeeds only if the access layer waits for it.
    memory.setWriteCycleUs(3'000);
    const std::int32_t page = static_cast<std::int32_t>(board::SerialMemory::pageOf(memoryCase.type));
    // Starts half a page before offset 0x80, so the data crosses that boundary. With a 16-byte
    // page, for example, the 19 bytes run from 119 to 137 and must be split at 128.
    const std::int32_t offset = 0x7F - page / 2;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(page) + 3);
    // Rising values make a swapped, repeated or wrapped part visible in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(0xA0 + i);
    EXPECT_EQ(access_.Write(memoryCase.type, memoryCase.address, offset, data.data(), static_cast<std::int32_t>(data.size())),
              PortResult::ok);
    std::vector<std::uint8_t> back(data.size());
    EXPECT_EQ(access_.Read(memoryCase.type, memoryCase.address, offset, back.data(), static_cast<std::int32_t>(back.size())),
              PortResult::ok);
    EXPECT_EQ(back, data);
    // Looks into the memory itself, since an addressing error shared by Write and Read would
    // cancel out in the read-back.
    EXPECT_EQ(std::vector<std::uint8_t>(memory.content().begin() + offset, memory.content().begin() + offset + static_cast<std::int32_t>(data.size())),
              data);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, MemoryTypeTest,
                         ::testing::Values(MemoryCase{0, 0x3A0}, MemoryCase{1, 0x1A0}, MemoryCase{2, 0x2C0},
                                           MemoryCase{3, 0x0B0}, MemoryCase{4, 0x0A2}, MemoryCase{5, 0x2A4}));

TEST_F(I2cPortTest, TypeOneAddressesTheOffsetsHighBitsInTheDeviceAddress) {
    board::SerialMemory& memory = board_.fitMemory(0x1A0, 1);
    const std::uint8_t byte = 0x5C;
    // 0x123 does not fit one offset byte. If its high bit were lost, the value would land at 0x23.
    EXPECT_EQ(access_.Write(1, 0x1A0, 0x123, &byte, 1), PortResult::ok);
    EXPECT_EQ(memory.content()[0x123], 0x5C);
}

TEST_F(I2cPortTest, TypeTwoOpensTheWriteProtectByteFirstAndStopsWhenThatFails) {
    board::SerialMemory& memory = board_.fitMemory(0x2C0, 2);
    memory.setWriteProtection(true);
    const std::uint8_t byte = 0x11;
    EXPECT_EQ(access_.Write(2, 0x2C0, 0x40, &byte, 1), PortResult::ok);
    // The last byte of the memory receives 0x02 before the data is written.
    EXPECT_EQ(memory.content()[0x1FFF], 0x02);
    EXPECT_EQ(memory.content()[0x40], 0x11);
    // The memory now refuses its address, so the opening write fails and the data byte must not be
    // sent: 0x41 keeps the erased value 0xFF.
    memory.stayBusy(true);
    EXPECT_EQ(access_.Write(2, 0x2C0, 0x41, &byte, 1), PortResult::i2cNoAcknowledge);
    EXPECT_EQ(memory.content()[0x41], 0xFF);
}

TEST_F(I2cPortTest, AMemoryThatNeverAcknowledgesDuringItsCycleFailsAfterAbout50Milliseconds) {
    board::SerialMemory& memory = board_.fitMemory(0x1A0, 1);
    // The cycle of one second far outlasts the retries, so the byte is accepted but the wait after
    // it runs out at about 50 milliseconds.
    memory.setWriteCycleUs(1'000'000);
    const std::uint8_t byte = 0x11;
    const std::uint64_t took =
        elapsedUs([&] { EXPECT_EQ(access_.Write(1, 0x1A0, 0, &byte, 1), PortResult::i2cNoAcknowledge); });
    EXPECT_GE(took, 50'000u);
    EXPECT_LT(took, 60'000u);
}

TEST_F(I2cPortTest, AStuckSpiMemoryAnswersBusy) {
    board::SerialMemory& memory = board_.fitMemory(0x2A4, 5);
    memory.stayBusy(true);
    const std::uint8_t byte = 0x11;
    // Type 5 reports a stuck memory with a code of its own, where type 1 gives i2cNoAcknowledge.
    EXPECT_EQ(access_.Write(5, 0x2A4, 0, &byte, 1), PortResult::memoryBusy);
}

TEST_F(I2cPortTest, TypesOutsideTheTableAndAccessesPastAMemoryAreRefused) {
    board::SerialMemory& memory = board_.fitMemory(0x1A0, 1);
    std::uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(access_.Read(6, 0x1A0, 0, bytes, 1), PortResult::notSupported);
    EXPECT_EQ(access_.Write(-1, 0x1A0, 0, bytes, 1), PortResult::notSupported);
    // Four bytes from 2046 would reach 2049. The checks below show that nothing wrapped round to
    // offset 0 and that the part which would have fitted was not written either.
    EXPECT_EQ(access_.Write(1, 0x1A0, 2046, bytes, 4), PortResult::notSupported);
    EXPECT_EQ(memory.content()[0], 0xFF);
    EXPECT_EQ(memory.content()[2046], 0xFF);
    EXPECT_EQ(access_.GetSize(7), 0u);
}

}  // namespace
}  // namespace modules::testing
