// Text: copying texts, and stripping marked-up strings and numbered texts to
// their plain characters.

#include <array>

#include "tests/input/text_fixture.h"

namespace input::testing {
namespace {

using namespace kernel;

// Room for every case below, with a guard byte behind the largest capacity.
constexpr std::size_t kRoom = 32;

struct CopyCase {
    const char* name;
    Instance text;
    std::uint8_t mode;
    // Counts characters without the terminator: ten characters fit a capacity of 10, so the
    // destination needs one byte more than this.
    std::uint16_t capacity;
    Result result;
    std::string copied;
};

class TextCopyTest : public TextTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(TextCopyTest, CopiesTheText) {
    useTexts({{1, "A%{T5}B"}, {2, "0123456789"}, {5, "xy"}});
    std::array<char, kRoom> destination{};
    // Filled with a visible character so that the comparison below depends on the copy writing its
    // own terminator, also when the text is cut.
    destination.fill('#');
    // The length starts at a value that no row expects, which proves that the call sets it.
    TextCopyRequest request{GetParam().capacity, destination.data(), GetParam().mode, 0xFFFF};
    EXPECT_EQ(text_copyString(GetParam().text, argumentOf(&request)), GetParam().result);
    EXPECT_EQ(std::string(destination.data()), GetParam().copied);
    EXPECT_EQ(request.length, GetParam().copied.size());
}

// Text 1 is "A%{T5}B" and text 5 is "xy". Expanded with a capacity of 2, the copy stops inside the
// include at "Ax"; verbatim with 3 it stops inside the code itself at "A%{". A cut copy keeps what
// fitted and reports copyOutputFull.
INSTANTIATE_TEST_SUITE_P(
    Modes, TextCopyTest,
    ::testing::Values(CopyCase{"Expanded", 1, kCopyExpanded, 20, kHandedBack, "AxyB"},
                      CopyCase{"Verbatim", 1, kCopyVerbatim, 20, kHandedBack, "A%{T5}B"},
                      CopyCase{"TenCharactersIntoTen", 2, kCopyExpanded, 10, kHandedBack, "0123456789"},
                      CopyCase{"TenCharactersIntoNine", 2, kCopyExpanded, 9, TextCode::copyOutputFull, "012345678"},
                      CopyCase{"ExpandedCutInsideTheInclude", 1, kCopyExpanded, 2, TextCode::copyOutputFull, "Ax"},
                      CopyCase{"VerbatimCut", 1, kCopyVerbatim, 3, TextCode::copyOutputFull, "A%{"}),
    CaseName{});

// Text 1 exists but includes itself, so its copy starts, delivers "a" and then fails with
// includeLoop; that letter stays in the destination. The three calls before it are refused for
// their instance.
TEST_F(TextTest, CopyStringNeedsANumberedTextThatStarts) {
    useTexts({{1, "a%{T1}"}});
    std::array<char, kRoom> destination{};
    TextCopyRequest request{20, destination.data(), kCopyExpanded, 0};
    EXPECT_EQ(text_copyString(kNone, argumentOf(&request)), TextCode::readerNotStarted);
    EXPECT_EQ(text_copyString(kWholeModule, argumentOf(&request)), TextCode::instanceWhole);
    EXPECT_EQ(text_copyString(900, argumentOf(&request)), TextCode::readerNotStarted);
    EXPECT_EQ(text_copyString(1, argumentOf(&request)), TextCode::includeLoop);
    EXPECT_EQ(std::string(destination.data()), "a");
}

struct StripCase {
    const char* name;
    std::string source;
    // Like the copy capacity, this leaves out the terminator: "abc" fits exactly into 3.
    std::int16_t capacity;
    Result result;
    std::string stripped;
};

class TextStripTest : public TextTest, public ::testing::WithParamInterface<StripCase> {};

TEST_P(TextStripTest, StripsTheString) {
    useTexts({{5, "xy"}, {6, "%[V1]in%nside"}, {7, "a%{T7}"}, {8, "%{T9}"}});
    // Text 9 is within the table but no longer installed, so the include in text 8 meets a
    // different refusal from that of "%{T900}", which lies outside the table.
    ASSERT_EQ(text_remove(9, kNoArgument), kDone);
    std::array<char, kRoom> destination{};
    destination.fill('#');
    // Starts the length at -1, so even a row that expects an empty result shows that the length
    // was written.
    TextStripRequest request{GetParam().source.c_str(), destination.data(), GetParam().capacity, -1};
    EXPECT_EQ(text_stripString(kWholeModule, argumentOf(&request)), GetParam().result);
    EXPECT_EQ(std::string(destination.data()), GetParam().stripped);
    EXPECT_EQ(request.length, static_cast<std::int16_t>(GetParam().stripped.size()));
}

// Line and view codes turn into a single blank between characters, however many follow each other:
// "a%n%[V2]%nb" gives "a b". None appears at the start, and %- suppresses the next one. A number
// code becomes X. Text 7 is "a%{T7}", and its five letters show how often it is read before
// includeTooDeep. After a failure, the part already stripped remains.
INSTANTIATE_TEST_SUITE_P(
    Codes, TextStripTest,
    ::testing::Values(
        StripCase{"ViewLineAndNumberCodes", "%[V0]Level%nHigh %[N1]", 20, kHandedBack, "Level High X"},
        StripCase{"BlankSuppressor", "a%-%nb", 20, kHandedBack, "ab"},
        StripCase{"OneBlankForLineAndViewCodes", "a%n%[V2]%nb", 20, kHandedBack, "a b"},
        StripCase{"PercentAndLayoutCodes", "%l5%%%r%e", 20, kHandedBack, "5%"},
        StripCase{"Include", "A%{T5}B", 20, kHandedBack, "AxyB"},
        StripCase{"IncludeWithCodes", "out%{T6}", 20, kHandedBack, "out in side"},
        StripCase{"FitsExactly", "%lab%rc%e", 3, kHandedBack, "abc"},
        StripCase{"NoRoom", "abcd", 3, TextCode::stripOutputFull, "abc"},
        StripCase{"NoRoomForTheBlank", "abc%nd", 3, TextCode::stripOutputFull, "abc"},
        StripCase{"DrawingOnlyCode", "a%cb", 20, TextCode::notStrippable, "a"},
        StripCase{"FontCode", "%f", 20, TextCode::notStrippable, ""},
        StripCase{"UnknownBracketCode", "a%[Q1]", 20, TextCode::notStrippable, "a"},
        StripCase{"EditMarker", "%{E,Ce5}", 20, TextCode::notStrippable, ""},
        StripCase{"PercentAtTheEnd", "a%", 20, TextCode::notStrippable, "a"},
        StripCase{"IncludeOutsideTheTable", "%{T900}", 20, TextCode::textOutOfRange, ""},
        StripCase{"IncludeNotInstalled", "%{T8}", 20, TextCode::includedNotInstalled, ""},
        StripCase{"BadIncludeNumber", "%{T}", 20, TextCode::badIncludeNumber, ""},
        StripCase{"IncludesItself", "%{T7}", 20, TextCode::includeTooDeep, "aaaaa"}),
    CaseName{});

// Unlike text_stripString, this call treats a cut as success: "Level High" with room for 7 gives
// "Level H" and kHandedBack. It also refuses the include in text 2 where the other call would
// expand it.
TEST_F(TextTest, AStrippedParentKeepsItsIncludesOutAndIsCutWithoutError) {
    useTexts({{1, "%[V0]Level%nHigh"}, {2, "a%{T1}"}});
    std::array<char, kRoom> destination{};
    StrippedParentRequest request{destination.data(), 7, -1};
    EXPECT_EQ(text_getStrippedParent(1, argumentOf(&request)), kHandedBack);
    EXPECT_EQ(std::string(destination.data()), "Level H");
    EXPECT_EQ(request.length, 7);
    EXPECT_EQ(text_getStrippedParent(2, argumentOf(&request)), TextCode::notStrippable);
    EXPECT_EQ(text_getStrippedParent(kCurrentInstance, argumentOf(&request)), TextCode::parentOutOfRange);
    EXPECT_EQ(text_getStrippedParent(887, argumentOf(&request)), TextCode::parentOutOfRange);
    // Removal has to wait until here, since the first call needs text 1 installed; the same number
    // then yields notInstalled.
    ASSERT_EQ(text_remove(1, kNoArgument), kDone);
    EXPECT_EQ(text_getStrippedParent(1, argumentOf(&request)), TextCode::notInstalled);
    EXPECT_EQ(storedLabels().front(), "Text - GetStrippedParent");
}

}  // namespace
}  // namespace input::testing
