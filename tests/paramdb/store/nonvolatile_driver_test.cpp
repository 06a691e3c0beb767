// The Nonvolatile driver on the battery RAM: images of checksummed blocks,
// the test at start-up with its power-fail marker, wiping and formatting,
// the write cache of area 0 and the power-fail path.

#include "tests/paramdb/userbase_fixture.h"

namespace paramdb::testing {
namespace {

using kernel::argumentOf;
using kernel::NonvolatileCode::badInstance;
using kernel::NonvolatileCode::cacheFull;
using kernel::NonvolatileCode::identifierWrong;
using kernel::NonvolatileCode::imageDamaged;
using kernel::NonvolatileCode::imageNotTrusted;

constexpr std::uint32_t kHeader = 0x00961128;
constexpr std::size_t kArea1 = 0x50;  // image offset of area 1 in the battery RAM
constexpr std::size_t kMarker = 0xAFF0 - 0x4000;
constexpr std::size_t kBlock = 128;

TEST(NonvolatileChecksum, FollowsTheWeightedSum) {
    const std::array<std::uint8_t, 64> zeros{};
    EXPECT_EQ(kernel::nonvolatile_blockChecksum(zeros), 64);
    const std::array<std::uint8_t, 4> counting{1, 2, 3, 4};
    EXPECT_EQ(kernel::nonvolatile_blockChecksum(counting), 0x0010);
}

class NonvolatileDriverTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        boot();
    }

    static void boot() {
        std::int16_t index = 9;
        ASSERT_EQ(kernel::nonvolatile_initDriver(kernel::kWholeModule, argumentOf(&index)), 0);
        ASSERT_EQ(kernel::nonvolatile_installDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
    }

    // Area 1 holding fields 5 at 0 and 6 at 127 (its identifier straddles
    // blocks 0 and 1), 300 data bytes in all.
    kernel::NonvolatileImageCheck area1Check() {
        return {0x42, kHeader, 2, fields_.data()};
    }

    static Result test(Instance area, kernel::NonvolatileImageCheck check) {
        return kernel::nonvolatile_testDriver(area, argumentOf(&check));
    }
    static Result format(Instance area, kernel::NonvolatileImageCheck check) {
        return kernel::nonvolatile_outctlDriver(area, argumentOf(&check));
    }
    static Result read(Instance area, std::int16_t field, std::uint32_t position, std::uint16_t offset,
                       std::span<std::uint8_t> into) {
        kernel::NonvolatileReadRequest r{0x42, field, position, offset, into.data(),
                                         static_cast<std::uint16_t>(into.size())};
        return kernel::nonvolatile_inputDriver(area, argumentOf(&r));
    }
    static Result write(Instance area, std::int16_t field, std::uint32_t position, std::uint16_t offset,
                        std::span<const std::uint8_t> from) {
        kernel::NonvolatileWriteRequest r{0x42, field, position, offset, 0, from.data(),
                                          static_cast<std::uint16_t>(from.size())};
        return kernel::nonvolatile_outputDriver(area, argumentOf(&r));
    }

    std::uint8_t* area1() { return ram().bytes().data() + kArea1; }
    std::uint8_t* block1(std::size_t b) { return area1() + 4 + b * (kBlock + 2); }
    std::uint16_t storedChecksum(std::size_t b) { return byteorder::load_be16(block1(b) + kBlock); }
    std::uint32_t marker() { return byteorder::load_be32(ram().bytes().data() + kMarker); }

    std::array<kernel::NonvolatileField, 3> fields_{{{5, 0}, {6, 127}, {-6, 300}}};
};

TEST_F(NonvolatileDriverTest, FreshMemoryIsWipedAndRefusedUntilFormatted) {
    EXPECT_EQ(test(1, area1Check()), imageNotTrusted);
    EXPECT_EQ(byteorder::load_be32(area1()), kernel::kWipedHeaderWord);
    EXPECT_EQ(storedChecksum(209), 0);
    std::array<std::uint8_t, 2> bytes{};
    EXPECT_EQ(read(1, 5, 0, 2, bytes), badInstance);

    ASSERT_EQ(format(1, area1Check()), 0);
    EXPECT_EQ(byteorder::load_be32(area1()), kHeader);
    bytes.fill(0xFF);
    EXPECT_EQ(read(1, 5, 0, 2, bytes), kernel::kHandedBack);
    EXPECT_EQ(bytes, (std::array<std::uint8_t, 2>{0, 0}));
    EXPECT_EQ(storedChecksum(2), 128);  // a block without identifiers
    EXPECT_EQ(block1(0)[1], 5);
    EXPECT_EQ(block1(0)[127], 0);  // field 6's high byte
    EXPECT_EQ(block1(1)[0], 6);    // its low byte, behind the checksum
}

TEST_F(NonvolatileDriverTest, ImageIsTrustedOnlyAfterThePowerFailPath) {
    ASSERT_EQ(format(1, area1Check()), 0);
    ASSERT_EQ(kernel::nonvolatile_outctlDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
    EXPECT_EQ(test(1, area1Check()), imageNotTrusted);  // the running system's marker is 0

    ASSERT_EQ(format(1, area1Check()), 0);
    powerFail();
    EXPECT_EQ(marker(), kernel::kPowerFailMarker);
    EXPECT_EQ(test(1, area1Check()), 0);
}

TEST_F(NonvolatileDriverTest, IdentifierIsComparedAcrossTheChecksum) {
    ASSERT_EQ(format(1, area1Check()), 0);
    powerFail();
    boot();
    ASSERT_EQ(test(1, area1Check()), 0);
    block1(1)[0] = 7;  // field 6 now reads 7
    EXPECT_EQ(test(1, area1Check()), identifierWrong);
    EXPECT_EQ(byteorder::load_be32(area1()), kernel::kWipedHeaderWord);
}

TEST_F(NonvolatileDriverTest, ChangedByteWipesTheImageAtTheNextRead) {
    ASSERT_EQ(format(1, area1Check()), 0);
    const std::array<std::uint8_t, 3> data{1, 2, 3};
    ASSERT_EQ(write(1, 6, 127, 2, data), 0);
    std::array<std::uint8_t, 3> back{};
    ASSERT_EQ(read(1, 6, 127, 2, back), kernel::kHandedBack);
    EXPECT_EQ(back, data);
    block1(1)[2] ^= 0x40;
    EXPECT_EQ(read(1, 6, 127, 2, back), imageDamaged);
    EXPECT_EQ(read(1, 6, 127, 2, back), badInstance);
    EXPECT_EQ(write(1, 6, 127, 2, data), badInstance);
    EXPECT_EQ(byteorder::load_be32(area1()), kernel::kWipedHeaderWord);
}

class NonvolatileArea0Test : public NonvolatileDriverTest {
protected:
    kernel::NonvolatileImageCheck area0Check() { return {0x42, kHeader, 1, fields0_.data()}; }
    std::uint8_t* area0Data() { return ram().bytes().data() + 4; }

    std::array<kernel::NonvolatileField, 2> fields0_{{{10, 0}, {-6, 4}}};
};

TEST_F(NonvolatileArea0Test, WritesStayInTheCacheUntilFlushed) {
    ASSERT_EQ(format(0, area0Check()), 0);
    const std::array<std::uint8_t, 2> data{0xAB, 0xCD};
    ASSERT_EQ(write(0, 10, 0, 2, data), 0);
    EXPECT_EQ(area0Data()[2], 0);
    std::array<std::uint8_t, 2> back{};
    ASSERT_EQ(read(0, 10, 0, 2, back), kernel::kHandedBack);
    EXPECT_EQ(back, data);
    ASSERT_EQ(kernel::nonvolatile_outemptyDriver(0, kernel::kNoArgument), 0);
    EXPECT_EQ(area0Data()[2], 0xAB);
    EXPECT_EQ(byteorder::load_be16(area0Data() + 64), kernel::nonvolatile_blockChecksum({area0Data(), 64}));

    const std::array<std::uint8_t, 2> later{1, 2};
    ASSERT_EQ(write(0, 10, 0, 2, later), 0);
    ASSERT_EQ(kernel::nonvolatile_removeDriver(0, kernel::kNoArgument), 0);
    EXPECT_EQ(area0Data()[2], 1);
}

TEST_F(NonvolatileArea0Test, PowerFailStopsWritesAndFlushesWithTheMarker) {
    ASSERT_EQ(format(0, area0Check()), 0);
    ASSERT_EQ(kernel::nonvolatile_outctlDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
    const std::array<std::uint8_t, 2> data{0xAB, 0xCD};
    ASSERT_EQ(write(0, 10, 0, 2, data), 0);
    ASSERT_EQ(kernel::nonvolatile_powerFail(kernel::kWholeModule, kernel::kNoArgument), 0);
    const std::array<std::uint8_t, 2> afterFailure{9, 9};
    EXPECT_EQ(write(0, 10, 0, 2, afterFailure), 0);  // refused without a word
    ASSERT_EQ(kernel::nonvolatile_outemptyDriver(kernel::kWholeModule, kernel::kNoArgument), 0);
    EXPECT_EQ(area0Data()[2], 0);  // the whole-driver flush does nothing now
    ASSERT_EQ(kernel::nonvolatile_outemptyDriver(0, kernel::kNoArgument), 0);
    EXPECT_EQ(area0Data()[2], 0xAB);
    EXPECT_EQ(marker(), kernel::kPowerFailMarker);
}

TEST_F(NonvolatileArea0Test, WriteSpanningMoreBlocksThanTheCacheHoldsIsRefused) {
    ASSERT_EQ(kernel::nonvolatile_removeDriver(0, kernel::kNoArgument), 0);
    const kernel::NonvolatileInstallRecord twoBlocks{0x42, 0x4000, 80, 80, 0, 2, 32, 1, kernel::kWriteCache, 0};
    ASSERT_EQ(kernel::nonvolatile_installDriver(0, argumentOf(&twoBlocks)), 0);
    ASSERT_EQ(format(0, area0Check()), 0);
    const std::array<std::uint8_t, 40> data{};
    EXPECT_EQ(write(0, 10, 0, 2, data), cacheFull);
}

}  // namespace
}  // namespace paramdb::testing
