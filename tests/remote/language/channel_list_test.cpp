// Channel lists: single channels, ranges up and down, exponents and
// fractions, and every way a list is refused.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/language/channel_list.h"

namespace remote {
namespace {

struct ChannelCase {
    // Starts with '@', as in the text between the parentheses of a channel list parameter.
    const char* text;
    // Also filled on refused rows: channels read before the error stay in the list, so "@98:101"
    // leaves 98 and 99 along with its error.
    std::vector<int> channels;
    int error;  // row of the SCPI error table
};

// Ranges include both ends and keep their direction. Fractions are cut off, not rounded: 2.9 gives
// 2, and 15E-1, which is 1.5, gives 1.
const ChannelCase kCases[] = {
    {"@1,3:5", {1, 3, 4, 5}, 0},
    {"@5:3", {5, 4, 3}, 0},
    {"@7", {7}, 0},
    {"@ 7 , 8 ", {7, 8}, 0},
    {"@0:2,99", {0, 1, 2, 99}, 0},
    {"@2.9", {2}, 0},
    {"@1E1", {10}, 0},
    {"@15E-1", {1}, 0},
    {"@+3", {3}, 0},
    {"@ABC", {1}, 0},
    {"@", {}, 30},
    {"1,2", {}, 30},
    {"@1;2", {}, 3},
    {"@100", {}, 35},
    {"@-1", {}, 35},
    {"@1E38", {}, 35},
    {"@ABC,2", {}, 30},
    {"@(1,2)", {}, 30},
    {"@1,", {1}, 30},
    {"@1:", {}, 30},
    {"@1:2:3", {}, 30},
    {"@98:101", {98, 99}, 35},
    {"@1E1234", {}, 15},
    {"@12345678901234567890123456789012345678901", {}, 30},
    {"@1:12345678901234567890123456789012345678901", {}, 16},
    // The whole value is checked, not its low 32 bits.
    {"@4294967297", {}, 35},
    {"@4294967296:4294967297", {}, 35},
};

class ChannelLists : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(ChannelLists, GiveTheirChannelsOrTheirError) {
    ChannelList list;
    // Starts from nonzero values, so the zeros expected below prove that the parser resets the
    // record on success too.
    receiver::StatusRecord result{9, 9, 9};
    ParseChannelList(list, GetParam().text, result);
    EXPECT_EQ(std::vector<int>(list.channel, list.channel + list.count), GetParam().channels);
    EXPECT_EQ(result.errorIndex, GetParam().error);
    EXPECT_EQ(result.userText, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, ChannelLists, ::testing::ValuesIn(kCases));

TEST(ChannelList, StopsAtItsCapacity) {
    ChannelList list;
    receiver::StatusRecord result;
    // Asks for 300 channels. The list is filled to its last place and the surplus is an error, so
    // nothing is written past the end.
    ParseChannelList(list, "@0:99,0:99,0:99", result);
    EXPECT_EQ(result.errorIndex, 30);
    EXPECT_EQ(list.count, kChannelListCapacity);
}

TEST(ChannelTokenizer, MakesAnOverlongKeywordInvalid) {
    const std::string text = "@" + std::string(90, 'K');
    ChannelTokenizer tokenizer;
    tokenizer.text = text.c_str();
    std::uint16_t kind = 0;
    EXPECT_EQ(NextChannelToken(tokenizer, kind), 0);
    EXPECT_EQ(kind, kChannelAt);
    // The tokenizer keeps its place between calls: the first took the '@', this one starts at the
    // first K.
    EXPECT_EQ(NextChannelToken(tokenizer, kind), 10);
    EXPECT_EQ(kind, kChannelInvalid);
}

}  // namespace
}  // namespace remote
