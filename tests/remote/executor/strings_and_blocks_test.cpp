// The pieces of the string and block commands that need no receiver:
// memory-channel designations, the memory-contents record in its two
// forms, strict addresses and the service access code's check.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/net/dotted_quad.h"
#include "remote/executor/blocks/memory_channel.h"
#include "remote/executor/blocks/memory_contents.h"
#include "remote/executor/executor_errors.h"
#include "remote/executor/strings/service_access_code.h"

namespace remote::testing {
namespace {

// Keywords match in either case and only in their short or full form: CURR and CURRENT are taken,
// CURRE in between is refused. Numbers from 0 to 999 are channels; 1000 gets the user text for too
// high an index, and so does -1. MEM without a number gets the error alone.
TEST(MemoryChannelTest, DesignationsAsATable) {
    const struct {
        const char* text;
        std::int16_t channel;
        std::uint8_t error;
        std::uint8_t userText;
    } cases[] = {
        {"mem12", 12, 0, 0},          {"MEM0", 0, 0, 0},
        {"MEM999", 999, 0, 0},        {"MEM1000", 0, ScpiError::invalidCharacterData, UserText::memoryIndexTooHigh},
        {"MEM-1", 0, ScpiError::invalidCharacterData, UserText::memoryIndexTooHigh},
        {"MEM", 0, ScpiError::invalidCharacterData, 0},
        {"MEMx", 0, ScpiError::invalidCharacterData, 0},
        {"rx", kReceiverChannel, 0, 0}, {"CURRENT", kCurrentChannel, 0, 0},
        {"curr", kCurrentChannel, 0, 0}, {"CURRE", 0, ScpiError::invalidCharacterData, 0},
        {"NEXT", kNextChannel, 0, 0},   {"ME", 0, ScpiError::invalidCharacterData, 0},
    };
    for (const auto& c : cases) {
        receiver::StatusRecord result{};
        std::int16_t channel = 0;
        ParseMemoryChannel(result, c.text, channel);
        EXPECT_EQ(result.errorIndex, c.error) << c.text;
        EXPECT_EQ(result.userText, c.userText) << c.text;
        // The 0 in the channel column of the refused rows is a filler; what a refusal leaves in
        // the channel is not checked.
        if (c.error == 0) {
            EXPECT_EQ(channel, c.channel) << c.text;
        }
    }
}

TEST(MemoryContentsTest, TheTextFormShowsTheAntennaAsAChannelListBlock) {
    MemoryContents record;
    record.frequency = 98500000;
    // Written in tenths, rounded: 105 is 10.5 and comes out as 11.
    record.squelchThreshold = 105;
    std::strcpy(record.demodulationName.data(), "FM");
    record.bandwidth = 15000;
    record.antenna = 3;
    record.squelchState = 1;
    record.memoryState = 1;
    char text[128];
    const std::size_t length = FormatMemoryContents(record, text, sizeof text);
    EXPECT_EQ(std::string(text, length), "98500000,11,FM,15000,#14(@3),0,0,1,0,1");
    // A second digit makes the channel list five characters long, (@12) after (@3), so the block
    // header must go from #14 to #15: one length digit, then the length.
    record.antenna = 12;
    EXPECT_EQ(std::string(text, FormatMemoryContents(record, text, sizeof text)),
              "98500000,11,FM,15000,#15(@12),0,0,1,0,1");
}

TEST(MemoryContentsTest, TheBlockFormFollowsTheByteOrder) {
    MemoryContents record;
    record.textForm = 0;
    // The bytes of each value differ, so a swap shows in the first one: 0x01020304 starts with 01,
    // or with 04 when swapped.
    record.frequency = 0x01020304;
    record.squelchThreshold = 0x0506;
    record.demodulation = 0x0708;
    for (const std::uint8_t swapped : {std::uint8_t{0}, std::uint8_t{1}}) {
        record.swapped = swapped;
        char text[64];
        ASSERT_EQ(FormatMemoryContents(record, text, sizeof text), 4u + kMemoryContentsBlockBytes);
        // The data follow a header of four bytes. The frequency fills the first four data bytes,
        // which puts the squelch threshold at offset 4.
        const auto* block = reinterpret_cast<const std::uint8_t*>(text + 4);
        EXPECT_EQ(block[0], swapped != 0 ? 0x04 : 0x01);
        EXPECT_EQ(block[4], swapped != 0 ? 0x06 : 0x05);
        MemoryContents back;
        back.swapped = swapped;
        // The failed bandwidth lookup sets the return value but does not keep the fields below
        // from being filled in.
        EXPECT_EQ(ParseMemoryContents(back, block), -2) << "no bandwidth table here";
        EXPECT_EQ(back.frequency, record.frequency);
        EXPECT_EQ(back.squelchThreshold, record.squelchThreshold);
        EXPECT_EQ(back.demodulation, record.demodulation);
    }
}

// The C library takes "10.0.0" as 10.0.0.0; a user typing it meant no
// such address.
TEST(DottedQuadTest, OnlyFourDecimalNumbersFrom0To255MakeAnAddress) {
    const struct {
        const char* text;
        bool valid;
        std::uint32_t address;
    } cases[] = {
        {"10.0.0.7", true, 0x0A000007},   {"255.255.255.254", true, 0xFFFFFFFE}, {"10.0.0", false, 0},
        {"10.1", false, 0},               {"10.0.0.256", false, 0},              {"0x0a.0.0.7", false, 0},
        {"10.0.0.7 ", false, 0},          {" 10.0.0.7", false, 0},               {"10..0.7", false, 0},
        {"10.0.0.0007", false, 0},        {"", false, 0},                        {"10.0.0.7.1", false, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t address = 0;
        EXPECT_EQ(net::ParseDottedQuad(c.text, address), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(address, c.address) << c.text;
            // Holds because the valid rows are written without leading zeros.
            EXPECT_EQ(net::DottedQuad(address), c.text) << "written back";
        }
    }
}

TEST(ServiceAccessCodeTest, OnlyTheConfiguredCodeMatchesAndNoCodeMatchesNothing) {
    // The code is kept outside the test, so it is cleared first and again at the end; otherwise
    // tests would depend on their order.
    ClearServiceAccessCode();
    EXPECT_FALSE(MatchesServiceAccessCode(""));
    // Refused for its short digest; the next line is refused because it gives the code itself
    // instead of the sha256 form.
    EXPECT_FALSE(SetServiceAccessCodeLine("sha256:s4lt:afad"));
    EXPECT_FALSE(SetServiceAccessCodeLine("12345678"));
    ASSERT_TRUE(
        SetServiceAccessCodeLine("sha256:s4lt:afadc691d0345721077cab2bb5df4ac9fa1e607223531ecec054ad84a435644e\n"));
    EXPECT_TRUE(MatchesServiceAccessCode("12345678"));
    EXPECT_FALSE(MatchesServiceAccessCode("1234567"));
    EXPECT_FALSE(MatchesServiceAccessCode("123456789"));
    EXPECT_FALSE(MatchesServiceAccessCode("s4lt12345678"));
    ClearServiceAccessCode();
    EXPECT_FALSE(MatchesServiceAccessCode("12345678"));
}

}  // namespace
}  // namespace remote::testing
