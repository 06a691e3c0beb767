// Text: a cursor placed in a text and followed as text output walks the
// text, character by character, with its includes expanded.

#include "tests/input/text_fixture.h"

namespace input::testing {
namespace {

using namespace kernel;

struct CursorCase {
    const char* name;
    std::string text;  // text 1; text 5 is "xy"
    std::uint16_t offset;
    std::uint8_t kind;
    std::string states;  // the cursor's state at each character and at the end
};

class TextCursorTest : public TextTest, public ::testing::WithParamInterface<CursorCase> {};

// Walks text 1 as text output does, checking the cursor at every step.
TEST_P(TextCursorTest, FollowsTheCursorThroughTheText) {
    useTexts({{1, GetParam().text}, {5, "xy"}});
    TextCursorRequest request{};
    ASSERT_EQ(text_startString(1, argumentOf(&request.reader)), kHandedBack);
    request.offset = GetParam().offset;
    ASSERT_EQ(text_prepareCursor(kWholeModule, argumentOf(&request)), kDone);
    EXPECT_EQ(request.cursor.kind, GetParam().kind);
    std::string states;
    for (;;) {
        ASSERT_EQ(text_checkCursor(kWholeModule, argumentOf(&request)), kHandedBack);
        states += static_cast<char>('0' + request.cursor.state);
        if (request.reader.lookAhead[0] == 0) break;
        ASSERT_TRUE(advanceTextReader(request.reader));
    }
    EXPECT_EQ(states, GetParam().states);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, TextCursorTest,
    ::testing::Values(CursorCase{"OnACharacter", "abcd", 1, kCursorOnCharacter, "01344"},
                      CursorCase{"OnTheFirstCharacter", "abcd", 0, kCursorOnCharacter, "13444"},
                      CursorCase{"OnTheLastCharacter", "abc", 2, kCursorOnCharacter, "0013"},
                      CursorCase{"BehindTheText", "abc", 3, kCursorOnCharacter, "0001"},
                      CursorCase{"OnANumberCode", "a%[N0]b", 1, kCursorOnCode, "01222234"},
                      CursorCase{"OnAnIncludeCode", "A%{T5}BC", 1, kCursorOnCode, "012344"},
                      CursorCase{"AfterAnInclude", "A%{T5}B", 6, kCursorOnCharacter, "00013"},
                      CursorCase{"SecondCharacterAfterAnInclude", "A%{T5}BC", 7, kCursorOnCharacter, "000013"}),
    CaseName{});

TEST_F(TextTest, CursorCallsNeedTheWholeModuleAndARecord) {
    useTexts({});
    TextCursorRequest request{};
    EXPECT_EQ(text_prepareCursor(0, argumentOf(&request)), TextCode::instanceNotWhole);
    EXPECT_EQ(text_checkCursor(kWholeModule, kNoArgument), TextCode::noArgument);
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Text - PrepareCursor", "Text - CheckCursor"}));
}

}  // namespace
}  // namespace input::testing
