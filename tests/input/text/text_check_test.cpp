// Text: checking marked-up strings against the code kinds allowed, with the
// view parsers of Textview and Numview standing in as recording fakes.

#include <array>

#include "input/views/view_parse_requests.h"
#include "kernel/core/translator.h"
#include "tests/input/text_fixture.h"

namespace input::testing {
namespace text_check_test {

using namespace kernel;

// A view parser that notes what it was asked and answers `answer`.
struct FakeParser {
    // The members are static because the module table holds plain functions with no object to
    // carry state. They outlive a test, so the fixture resets them.
    static inline Result answer = kHandedBack;
    static inline std::vector<Instance> instances;
    static inline std::vector<std::string> parameters;  // from the reader's start up to "]"

    // Records a call and checks that the reader already stands on the first character behind the
    // code letter, with its look-ahead in step with `start`. For "%[N3,X0]" the text recorded is
    // "3,X0".
    static void note(Instance instance, const TextReader& reader) {
        instances.push_back(instance);
        std::string shown;
        // Stopping at the terminator too keeps the loop inside a string whose bracket is never
        // closed.
        for (const char* at = reader.start; *at != 0 && *at != ']'; ++at) shown += *at;
        parameters.push_back(shown);
        EXPECT_EQ(reader.lookAhead[0], *reader.start);
    }

    // Checks that the request arrives in its starting state, with no valid tabs and x at 0, before
    // noting the reader.
    static Result parseView(Instance instance, Argument argument) {
        const TextViewParseRequest& request = recordAt<TextViewParseRequest>(argument);
        EXPECT_EQ(request.tabsValid, 0);
        EXPECT_EQ(request.position->x, 0);
        note(instance, *request.reader);
        return answer;
    }

    static Result parseNumber(Instance instance, Argument argument) {
        const ParseViewRequest& request = recordAt<ParseViewRequest>(argument);
        EXPECT_EQ(request.outputCapacity, 240);
        note(instance, *request.reader);
        return answer;
    }

    // One table serves both modules, with each parser under its own method number; this works only
    // while the two numbers differ and fit the ten slots.
    static inline const std::array<Method, 10> table = methodSlots<10>(
        translator_error, {{kTextviewParseView.method, parseView}, {kNumviewParseView.method, parseNumber}});
    static inline const ModuleDescriptor descriptor = describeModule(kModuleKind, kAllMethodsLocked, table);
};

struct CheckCase {
    const char* name;
    const char* string;
    // The kinds of code the string may contain, as a bit mask. The view flag must be set exactly
    // when viewInstance is given, and the number flag exactly when numberInstance is; otherwise
    // checkFlagsDisagree is expected.
    std::uint16_t allowed;
    std::int16_t viewInstance;
    std::int16_t numberInstance;
    Result result;
};

// With all four kinds allowed, a row that still fails does so because of the code itself and not a
// missing permission. Such rows pass instance 0 for view and number to satisfy the flags.
constexpr std::uint16_t kAll = kAllowViewCodes | kAllowNumberCodes | kAllowIncludeCodes | kAllowOneLetterCodes;

class TextCheckTest : public TextTest, public ::testing::WithParamInterface<CheckCase> {
protected:
    // Clears what the previous test recorded and registers the same descriptor for both modules.
    TextCheckTest() {
        FakeParser::answer = kHandedBack;
        FakeParser::instances.clear();
        FakeParser::parameters.clear();
        registerModule(kTextviewParseView.module, &FakeParser::descriptor);
        registerModule(kNumviewParseView.module, &FakeParser::descriptor);
    }
    // Unregisters the fakes so that they do not stay reachable for tests that run later in the
    // same program.
    ~TextCheckTest() override {
        registerModule(kTextviewParseView.module, nullptr);
        registerModule(kNumviewParseView.module, nullptr);
    }

    void SetUp() override {
        TextTest::SetUp();
        // Text 5 holds a one-letter code, text 6 includes itself and text 7 holds a view code; the
        // include rows rely on these.
        useTexts({{5, "x%ny"}, {6, "a%{T6}"}, {7, "%[V1]"}});
    }

    static Result check(const char* string, std::uint16_t allowed, std::int16_t view, std::int16_t number) {
        TextCheckRequest request{string, allowed, view, number};
        return text_checkString(kWholeModule, argumentOf(&request));
    }
};

TEST_P(TextCheckTest, ChecksTheString) {
    const CheckCase& each = GetParam();
    EXPECT_EQ(check(each.string, each.allowed, each.viewInstance, each.numberInstance), each.result);
}

// An included text is checked under the caller's permissions: "%{T5}" passes with includes and
// one-letter codes allowed, but fails with includes alone, because text 5 contains %n. The last
// four rows use a string without codes, so only the mismatch between flags and instances can cause
// their result.
INSTANTIATE_TEST_SUITE_P(
    Codes, TextCheckTest,
    ::testing::Values(
        CheckCase{"PlainText", "plain", 0, kNone, kNone, kDone},
        CheckCase{"OneLetterCodes", "%%%n%l%r%e%-", kAllowOneLetterCodes, kNone, kNone, kDone},
        CheckCase{"OneLetterCodeNotAllowed", "a%nb", kAllowIncludeCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"ViewCodeNotAllowed", "%[V0]a", kAllowOneLetterCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"ViewCode", "%[V0]a", kAllowViewCodes, 3, kNone, kDone},
        CheckCase{"NumberCode", "%[N0,P4,X0]", kAllowNumberCodes, kNone, 0, kDone},
        CheckCase{"DrawingOnlyCodeWithAllFlags", "%c", kAll, 0, 0, TextCode::checkFailed},
        CheckCase{"UnknownBracketCode", "%[Q]", kAll, 0, 0, TextCode::checkFailed},
        CheckCase{"EditMarker", "%{E,Ce5}", kAll, 0, 0, TextCode::checkFailed},
        CheckCase{"PercentAtTheEnd", "a%", kAll, 0, 0, TextCode::checkFailed},
        CheckCase{"Include", "%{T5}", kAllowIncludeCodes | kAllowOneLetterCodes, kNone, kNone, kDone},
        CheckCase{"IncludeNotAllowed", "%{T5}", kAllowOneLetterCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"IncludedTextBreaksTheRules", "%{T5}", kAllowIncludeCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"IncludedViewCode", "%{T7}", kAllowIncludeCodes | kAllowViewCodes, 0, kNone, kDone},
        CheckCase{"IncludeOutsideTheTable", "%{T887}", kAllowIncludeCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"BadIncludeNumber", "%{T}", kAllowIncludeCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"IncludesItself", "%{T6}", kAllowIncludeCodes, kNone, kNone, TextCode::checkFailed},
        CheckCase{"ViewFlagWithoutView", "a", kAllowViewCodes, kNone, kNone, TextCode::checkFlagsDisagree},
        CheckCase{"ViewWithoutViewFlag", "a", 0, 0, kNone, TextCode::checkFlagsDisagree},
        CheckCase{"NumberFlagWithoutNumber", "a", kAllowNumberCodes, kNone, kNone, TextCode::checkFlagsDisagree},
        CheckCase{"NumberWithoutNumberFlag", "a", 0, kNone, 2, TextCode::checkFlagsDisagree}),
    CaseName{});

// The view parser is called with the caller's instance 4, but the number parser with
// kSpecialInstance and not the 1 passed in. Parameters begin right after the code letter, so the
// comma of "%[V,Hpr2]" is included.
TEST_F(TextCheckTest, TheParsersGetAReaderOnTheCodesParameters) {
    EXPECT_EQ(check("a%[V,Hpr2]b%[N3,X0]", kAllowViewCodes | kAllowNumberCodes, 4, 1), kDone);
    EXPECT_EQ(FakeParser::instances, (std::vector<Instance>{4, kSpecialInstance}));
    EXPECT_EQ(FakeParser::parameters, (std::vector<std::string>{",Hpr2", "3,X0"}));
}

TEST_F(TextCheckTest, ACodeThatItsParserRefusesFailsTheCheck) {
    // Stands for a parser's own error code; the check must answer checkFailed and not pass this
    // number on.
    FakeParser::answer = 1903;
    EXPECT_EQ(check("%[V0]", kAllowViewCodes, 0, kNone), TextCode::checkFailed);
    EXPECT_EQ(storedLabels(), (std::vector<std::string>{"Text - checkString"}));
}

// Flags and instances agree in both calls, which leaves the absent parser as the reason for
// failure.
TEST_F(TextCheckTest, WhileTheParsersAreNotRegisteredViewAndNumberCodesFail) {
    registerModule(kTextviewParseView.module, nullptr);
    registerModule(kNumviewParseView.module, nullptr);
    EXPECT_EQ(check("%[V0]", kAllowViewCodes, 0, kNone), TextCode::checkFailed);
    EXPECT_EQ(check("%[N0]", kAllowNumberCodes, kNone, 0), TextCode::checkFailed);
}

}  // namespace text_check_test
}  // namespace input::testing
