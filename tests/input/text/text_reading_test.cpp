// Text: readers walking texts with their includes expanded, the failures of
// includes, locating a character, installing texts and the language switch.

#include "tests/input/text_fixture.h"

namespace input::testing {
namespace {

using namespace kernel;

// One row of the table below. The test installs `texts`, reads text 1 to its end or to the first
// failure, and compares both outcomes, so a failing row also states the characters that were
// handed out before the failure.
struct ReadCase {
    // Becomes the test's name through CaseName and the printed form through PrintTo. The test
    // framework accepts letters, digits and underscores here, and two rows must not share a name.
    const char* name;
    // The keys index the table directly, so they have to be text numbers inside it; a number that
    // is not listed is an empty text that is still installed.
    std::map<std::int16_t, std::string> texts;  // text 1 is read
    std::string characters;
    // kDone stands for a walk that reached the terminating zero without a failure.
    Result failure;
};

class TextReadTest : public TextTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(TextReadTest, ReadsTextOneByTheAdvanceRule) {
    // The table holds pointers into the strings the fixture keeps, so the texts stay readable
    // until the test ends or useTexts is called again.
    useTexts(GetParam().texts);
    const Reading reading = read(1);
    EXPECT_EQ(reading.characters, GetParam().characters);
    EXPECT_EQ(reading.failure, GetParam().failure);
}

// The depth rows pin the limit from both sides. Text 1 may include down to text 6, which is five
// levels; in SixLevelsDeep the "f" of text 6 is still handed out, and the step onto "%{T7}" fails.
// 65536 does not fit 16 bits and 32768 is one above the signed maximum of 32767, so both are
// malformed numbers, while 887 and -1 are well formed and fail the table's range instead. An
// include that fails at the very start yields leadingIncludeFailed and no characters, whatever
// went wrong inside it, here a loop.
INSTANTIATE_TEST_SUITE_P(
    Includes, TextReadTest,
    ::testing::Values(
        ReadCase{"IncludeInTheMiddle", {{1, "A%{T5}B"}, {5, "xy"}}, "AxyB", kDone},
        ReadCase{"EmptyIncludeLeavesNoGap", {{1, "A%{T7}B"}, {7, ""}}, "AB", kDone},
        ReadCase{"LeadingInclude", {{1, "%{T5}B"}, {5, "xy"}}, "xyB", kDone},
        ReadCase{"IncludeAtTheEnd", {{1, "A%{T5}"}, {5, "xy"}}, "Axy", kDone},
        ReadCase{"IncludesBackToBack", {{1, "%{T5}%{T7}%{T5}"}, {5, "xy"}, {7, ""}}, "xyxy", kDone},
        ReadCase{"NestedIncludes", {{1, "1%{T2}5"}, {2, "2%{T3}4"}, {3, "3"}}, "12345", kDone},
        ReadCase{"FiveLevelsDeep",
                 {{1, "a%{T2}"}, {2, "b%{T3}"}, {3, "c%{T4}"}, {4, "d%{T5}"}, {5, "e%{T6}"}, {6, "f"}},
                 "abcdef",
                 kDone},
        ReadCase{"SixLevelsDeep",
                 {{1, "a%{T2}"}, {2, "b%{T3}"}, {3, "c%{T4}"}, {4, "d%{T5}"}, {5, "e%{T6}"}, {6, "f%{T7}"}, {7, "g"}},
                 "abcdef",
                 TextCode::includeTooDeep},
        ReadCase{"SignsAndTrailingCharacters", {{1, "%{T+5,x}%{T-0}"}, {5, "xy"}, {0, "z"}}, "xyz", kDone},
        ReadCase{"IncludesItself", {{1, "a%{T1}"}}, "a", TextCode::includeLoop},
        ReadCase{"IncludesItselfThroughAnother", {{1, "a%{T2}"}, {2, "b%{T1}"}}, "ab", TextCode::includeLoop},
        ReadCase{"NoDigits", {{1, "a%{Tx}"}}, "a", TextCode::badIncludeNumber},
        ReadCase{"NumberAbove16Bits", {{1, "a%{T65536}"}}, "a", TextCode::badIncludeNumber},
        ReadCase{"NumberAbovePositiveRange", {{1, "a%{T32768}"}}, "a", TextCode::badIncludeNumber},
        ReadCase{"NoClosingBrace", {{1, "a%{T5"}, {5, "xy"}}, "a", TextCode::badIncludeNumber},
        ReadCase{"NumberOutsideTheTable", {{1, "a%{T887}"}}, "a", TextCode::textOutOfRange},
        ReadCase{"NegativeNumber", {{1, "a%{T-1}"}}, "a", TextCode::textOutOfRange},
        ReadCase{"LeadingIncludeFails", {{1, "%{T1}"}}, "", TextCode::leadingIncludeFailed}),
    CaseName{});

// The exact comparison of the stored codes shows that one failure leaves one report: the step that
// meets the include passes the code on without storing it again.
TEST_F(TextTest, AFailingIncludeIsReportedByIncludeChild) {
    useTexts({{1, "a%{T1}"}});
    EXPECT_EQ(read(1).failure, TextCode::includeLoop);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{TextCode::includeLoop}));
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Text - IncludeChild"}));
}

// The table still holds "xy" for text 5 after the removal, so the failure comes from the installed
// state and not from a missing string.
TEST_F(TextTest, AnIncludedTextThatIsNotInstalledFails) {
    useTexts({{1, "a%{T5}"}, {5, "xy"}});
    ASSERT_EQ(text_remove(5, kNoArgument), kDone);
    EXPECT_EQ(read(1).failure, TextCode::includedNotInstalled);
}

// The first include is handed out character by character because it already stands at the front
// when the reader starts. The second one is met while advancing, so it is replaced by "xy".
TEST_F(TextTest, StartParentLeavesALeadingIncludeAsItStands) {
    useTexts({{1, "%{T5}B%{T5}"}, {5, "xy"}});
    TextReader reader{};
    ASSERT_EQ(text_startParent(1, argumentOf(&reader)), kHandedBack);
    std::string characters;
    while (reader.lookAhead[0] != 0) {
        characters += reader.lookAhead[0];
        // A failed advance ends the test here; otherwise the loop could go round on an unchanged
        // window.
        ASSERT_TRUE(advanceTextReader(reader));
    }
    EXPECT_EQ(characters, "%{T5}Bxy");
}

// With kNone as the text number the reader takes its characters from `start`, and includes in that
// string are still expanded from the table.
TEST_F(TextTest, ACallersOwnStringIsReadFromTheStartItSets) {
    useTexts({{5, "xy"}});
    TextReader reader{};
    reader.start = "<%{T5}>";
    // The reader is passed in so that its state can be checked after the walk.
    const Reading reading = read(kNone, reader);
    EXPECT_EQ(reading.characters, "<xy>");
    // The walk went through text 5 and came back for the ">", so the number has returned to that
    // of the caller's own string.
    EXPECT_EQ(reader.textNumber, kNone);
}

// Starting text 2 makes it current although text 1 is installed as well. The first read below
// walks it to its end and thereby leaves it, so the second read finds no current text and gets a
// range failure. The two reads cannot change places or be merged.
TEST_F(TextTest, TheCurrentTextIsTheOneStartedLastUntilAReaderLeavesAText) {
    useTexts({{1, "one"}, {2, "two"}});
    TextReader reader{};
    ASSERT_EQ(text_startString(2, argumentOf(&reader)), kHandedBack);
    EXPECT_EQ(read(kCurrentInstance).characters, "two");
    EXPECT_EQ(read(kCurrentInstance).failure, TextCode::textOutOfRange);
}

// A reader that is not inside an include has nowhere to return to. The call still succeeds and
// leaves the look-ahead characters as they were.
TEST_F(TextTest, ReturnToParentWithoutAnIncludingTextKeepsTheWindow) {
    useTexts({{1, "ab"}});
    TextReader reader{};
    ASSERT_EQ(text_startString(1, argumentOf(&reader)), kHandedBack);
    EXPECT_EQ(text_returnToParent(kWholeModule, argumentOf(&reader)), kHandedBack);
    // Both strings are built with a length of 3 so that the terminating zero takes part in the
    // comparison; built from the bare literal, the expected string would end after "ab".
    EXPECT_EQ(std::string(reader.lookAhead.data(), 3), std::string("ab\0", 3));
}

TEST_F(TextTest, ReaderCallsAreRefused) {
    TextReader reader{};
    // 0 counts as an argument here, unlike kNoArgument. The refused Init leaves the module
    // uninitialised, which the next line relies on, so both must come before useTexts.
    ASSERT_EQ(text_init(kWholeModule, 0), TextCode::argumentGiven);
    EXPECT_EQ(text_startString(1, argumentOf(&reader)), TextCode::notInitialised);
    useTexts({{1, "ab"}});
    ASSERT_EQ(text_remove(1, kNoArgument), kDone);
    // Pairs the code a call returned with the code it should return.
    struct Refusal {
        Result result;
        Result expected;
    };
    // The calls run in this order while the array is built, before the first comparison. Text 1
    // has been removed and text 0 is still installed, so each row meets the one refusal it is
    // meant for. StartString refuses the whole module as its instance, whereas IncludeChild
    // accepts nothing else.
    const Refusal refusals[] = {
        {text_startString(kWholeModule, argumentOf(&reader)), TextCode::instanceWhole},
        {text_startString(0, kNoArgument), TextCode::noArgument},
        {text_startString(887, argumentOf(&reader)), TextCode::textOutOfRange},
        {text_startParent(1, argumentOf(&reader)), TextCode::notInstalled},
        {text_includeChild(0, argumentOf(&reader)), TextCode::instanceNotWhole},
        {text_returnToParent(kWholeModule, kNoArgument), TextCode::noArgument},
    };
    for (const Refusal& refusal : refusals) EXPECT_EQ(refusal.result, refusal.expected);
    // Text 0 is installed but empty, so the reader starts and has no include in its window.
    // IncludeChild then finds no number to read.
    ASSERT_EQ(text_startString(0, argumentOf(&reader)), kHandedBack);
    EXPECT_EQ(text_includeChild(kWholeModule, argumentOf(&reader)), TextCode::badIncludeNumber);
    // Reports are kept in the order they came, and the later useTexts did not clear them, so the
    // refused Init from the top of the test is still first.
    EXPECT_EQ(storedLabels().front(), "Text - Init");
}

// `current` is compared when the character was located; for a failing row it has no meaning.
struct LocateCase {
    std::int16_t target;
    Result result;
    char current;
};

// Text 1 expands to "AxyB", so position 2 is the "y" from text 5 and position 3 the "B" behind the
// include. Position 4 is the terminating zero and still a valid target; 5 lies beyond it.
TEST_F(TextTest, LocateCharCountsTheCharactersOfTheExpandedText) {
    useTexts({{1, "A%{T5}B"}, {5, "xy"}});
    const LocateCase cases[] = {
        {0, kHandedBack, 'A'},
        {2, kHandedBack, 'y'},
        {3, kHandedBack, 'B'},
        {4, kHandedBack, 0},
        {5, TextCode::targetBeyondEnd, 0},
        {-1, TextCode::negativeTarget, 0},
    };
    for (const LocateCase& each : cases) {
        TextReader reader{};
        // `position` carries the target into the call and must hold the same number after a
        // success, so a new reader is used for each row.
        reader.position = each.target;
        EXPECT_EQ(text_locateChar(1, argumentOf(&reader)), each.result) << each.target;
        if (each.result == kHandedBack) {
            EXPECT_EQ(reader.lookAhead[0], each.current) << each.target;
            EXPECT_EQ(reader.position, each.target);
        }
    }
}

// A text that cannot be started gives LocateChar's own code, while a failing include keeps the
// include's code.
TEST_F(TextTest, LocateCharFailsWhenTheReaderCannotStartOrAnIncludeFails) {
    useTexts({{1, "ab"}, {2, "a%{T2}"}});
    ASSERT_EQ(text_remove(1, kNoArgument), kDone);
    TextReader reader{};
    EXPECT_EQ(text_locateChar(1, argumentOf(&reader)), TextCode::readerNotStarted);
    // Text 2 has a single character before it includes itself, so target 3 forces the walk into
    // the loop.
    reader.position = 3;
    EXPECT_EQ(text_locateChar(2, argumentOf(&reader)), TextCode::includeLoop);
    // The latest report is LocateChar's, so it adds its own label on top of a failure from further
    // down.
    EXPECT_EQ(storedLabels().back(), "Text - LocateChar");
}

// The steps depend on one another: each call finds the installed state that the calls before it
// left.
TEST_F(TextTest, InstallAndRemoveOneTextOrAll) {
    useTexts({{1, "ab"}});
    EXPECT_EQ(text_install(1, kNoArgument), TextCode::alreadyInstalled);
    EXPECT_EQ(text_remove(1, kNoArgument), kDone);
    // Removing a text twice has a code of its own, different from the one that reading a removed
    // text gives on the next line.
    EXPECT_EQ(text_remove(1, kNoArgument), TextCode::removeNotInstalled);
    EXPECT_EQ(read(1).failure, TextCode::notInstalled);
    // Text 1 is the current one at this point, so this call brings it back, as the next read
    // shows.
    EXPECT_EQ(text_install(kCurrentInstance, kNoArgument), kDone);
    EXPECT_EQ(read(1).characters, "ab");
    EXPECT_EQ(text_remove(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(read(0).failure, TextCode::notInstalled);
    EXPECT_EQ(text_install(887, kNoArgument), TextCode::textOutOfRange);
    EXPECT_EQ(text_install(kWholeModule, 0), TextCode::argumentGiven);
}

// Uses the shipped table instead of one written by the test; the fixture's destructor puts the
// same table back in the other tests.
TEST_F(TextTest, TheShippedTableRefusesEveryLanguageSwitch) {
    useTextTable(romdata::kScreenTexts);
    ASSERT_EQ(text_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(text_install(kWholeModule, kNoArgument), kDone);
    // The argument is the address of the number, so the loop needs a real 16-bit object to point
    // at.
    for (const std::int16_t language : std::initializer_list<std::int16_t>{0, 1, -1}) {
        EXPECT_EQ(text_switchLanguage(kWholeModule, argumentOf(&language)), TextCode::languageRefused);
    }
    // A refused switch leaves the installed texts readable.
    EXPECT_EQ(read(0).characters, "0123456789");
    EXPECT_EQ(storedLabels().front(), "Text - SwitchLanguage");
}

// The mark is looked for in text 886, the last number of the table. Once that text is removed the
// same language is refused, so the mark has to be installed and not merely present in the table.
TEST_F(TextTest, ALanguageEndingInItsMarkIsTaken) {
    useTexts({{0, "first"}, {886, "END_OF_LANGUAGE"}});
    const std::int16_t language = 0;
    EXPECT_EQ(text_switchLanguage(kWholeModule, argumentOf(&language)), kDone);
    ASSERT_EQ(text_remove(886, kNoArgument), kDone);
    EXPECT_EQ(text_switchLanguage(kWholeModule, argumentOf(&language)), TextCode::languageRefused);
}

// Slots without an operation must still hold a callable method, since a caller reaches them by
// number.
TEST_F(TextTest, UndefinedSlotsAnswerTheErrorCode) {
    useTexts({});
    for (const std::uint8_t slot : std::initializer_list<std::uint8_t>{3, 4, 5}) {
        EXPECT_EQ(textDescriptor.slots[slot](kWholeModule, kNoArgument), TextCode::noOperation);
    }
    EXPECT_EQ(textDescriptor.highestMethod, 17);
    EXPECT_EQ(storedLabels().front(), "Text - Error");
}

}  // namespace
}  // namespace input::testing
