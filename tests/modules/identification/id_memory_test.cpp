// The identification-memory reader against memories built from their text
// form: identity, chain, checksums, record search and appending records.
// A memory's content is untrusted; crafted chains must stay in the image.

#include "modules/buses/i2c_bus.h"
#include "modules/identification/id_memory.h"
#include "board_fixture.h"
#include "platform/board/rack/id_image.h"

namespace modules::testing {
namespace {

constexpr std::int32_t kAddress = 0x1C0;

class IdMemoryTest : public BoardTest {
protected:
    IdMemoryTest() {
        publishShadow();
        SetUpCpm(port_);
        port_.Open();
    }

    board::SerialMemory& fit(const std::string& text, int type = 1) {
        return board_.fitMemory(kAddress, type, board::idimage::readImage(text, board::SerialMemory::sizeOf(type)));
    }

    CI2cBus port_;
    CI2cAccess access_{&port_};
    CIdMemory reader_{&access_};
};

TEST_F(IdMemoryTest, AMemoryWithoutRecordsOpensAndHasNone) {
    fit("identity order 40410020 total 44 no-end-mark");
    EXPECT_EQ(reader_.Open(kAddress), 0u);
    const std::uint8_t* record = nullptr;
    for (int type : {18000, 18010, 18030, 0xFFFF}) {
        EXPECT_EQ(reader_.FindRecord(static_cast<std::uint16_t>(type), 0, &record), -1);
    }
}

TEST_F(IdMemoryTest, IdentityTypesOutsideTwoTo99AreNotValid) {
    for (int type : {0, 1, 100}) {
        board::SerialMemory& memory = fit("identity type " + std::to_string(type));
        EXPECT_EQ(reader_.ReadIdentity(kAddress), kIdMemoryInvalid) << type;
        memory.stayBusy(true);  // out of the way of the next one
    }
    fit("identity type 99");
    EXPECT_EQ(reader_.ReadIdentity(kAddress), 0u);
}

TEST_F(IdMemoryTest, ABadRecordEndsOpenWithTheRecordsBeforeItKept) {
    fit("identity record 18000 u16 1 end record 18010 i16 1 i16 2 i16 3 i16 4 checksum 1 end record 18030 end");
    EXPECT_EQ(reader_.Open(kAddress), kIdMemoryInvalid);
    const std::uint8_t* record = nullptr;
    EXPECT_EQ(reader_.FindRecord(18000, 0, &record), 44);
    EXPECT_EQ(reader_.FindRecord(18010, 0, &record), -1);
}

TEST_F(IdMemoryTest, ARecordOfLengthZeroEndsTheChainWithoutError) {
    fit("identity record 18000 u16 1 end record 18010 length 0 end record 18030 end");
    EXPECT_EQ(reader_.Open(kAddress), 0u);
}

// (length + 1) / 2 words: an odd-length record's last word takes the byte
// after the record as its high byte. Fault mended: that byte is the one in
// the memory, read with the record, not one an earlier memory left in the
// reader's image.
TEST_F(IdMemoryTest, TheChecksumOfAnOddRecordIncludesTheByteAfterIt) {
    const std::uint8_t bytes[] = {0x01, 0x02, 0x03, 0x10};
    EXPECT_EQ(reader_.Checksum(bytes, 3), 0x0201 + 0x1003);
    board::SerialMemory& stale = board_.fitMemory(0x2C0, 1, board::idimage::readImage("identity record 18000 bytes 0x55 0x55 end", 2048));
    EXPECT_EQ(reader_.Open(0x2C0), 0u);  // leaves 0x55 in the image where the next record starts
    stale.stayBusy(true);
    fit("identity record 18000 u8 7 end record 18030 end");
    EXPECT_EQ(reader_.Open(kAddress), 0u);
    board::SerialMemory& memory = *board_.memoryAt(kAddress);
    memory.content()[44 + 9] ^= 0x01;  // the next record's type, outside the odd record
    EXPECT_EQ(reader_.Open(kAddress), kIdMemoryInvalid);
}

TEST_F(IdMemoryTest, CraftedLengthsNeverCarryTheChainPastTheImage) {
    struct Case {
        const char* content;
        std::uint32_t result;
    };
    for (const Case c : {Case{"identity total 60000 record 18000 u16 1 end record 18010 length 9000 end", kIdMemoryInvalid},
                         Case{"identity total 8192 record 18000 u16 1 length 8190 end", kIdMemoryInvalid},
                         Case{"identity total 8192 record 18000 u16 1 end", 0}}) {
        board::SerialMemory& memory = fit(c.content, 2);
        EXPECT_EQ(reader_.Open(kAddress), c.result) << c.content;
        EXPECT_LE(reader_.totalLength(), kIdImageBytes);
        memory.stayBusy(true);
    }
}

TEST_F(IdMemoryTest, WriteRecordAppendsAtTheEndMark) {
    board::SerialMemory& memory = fit("identity record 18000 u16 1 end");
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(reader_.WriteRecord(kAddress, {18013, 12, 0, 0, data}), 0u);
    EXPECT_EQ(reader_.Open(kAddress), 0u);
    const std::uint8_t* record = nullptr;
    EXPECT_EQ(reader_.FindRecord(18013, 0, &record), 54);
    EXPECT_EQ(record[8], 1);
    EXPECT_EQ(memory.content()[66], 0xFF);
    EXPECT_EQ(memory.content()[68], 0x00);
}

// Fault mended: without an end mark nothing is written, and the caller
// hears so instead of success.
TEST_F(IdMemoryTest, WriteRecordWithoutAnEndMarkWritesNothingAndSaysSo) {
    board::SerialMemory& memory = fit("identity record 18000 u16 1 end no-end-mark");
    const std::vector<std::uint8_t> before = memory.content();
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(reader_.WriteRecord(kAddress, {18013, 12, 0, 0, data}), kIdMemoryInvalid);
    EXPECT_EQ(memory.content(), before);
}

// Fault mended: a record that would run past the memory is not written.
TEST_F(IdMemoryTest, WriteRecordPastTheMemoryIsRefused) {
    board::SerialMemory& memory = fit("identity record 18000 bytes 0x00 end", 1);
    const std::vector<std::uint8_t> before = memory.content();
    std::vector<std::uint8_t> data(2040, 0xAB);
    EXPECT_EQ(reader_.WriteRecord(kAddress, {18013, 2048, 0, 0, data.data()}), kIdMemoryInvalid);
    EXPECT_EQ(memory.content(), before);
}

}  // namespace
}  // namespace modules::testing
