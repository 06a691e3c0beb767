// Numview - ParseView and the module's own operations: number codes of the
// screen texts, their attributes, and printing the parameter they name.

#include <string>
#include <vector>

#include "tests/input/views/numview_fixture.h"

namespace input::testing {
namespace numview_parse_test {

using namespace kernel;
namespace Code = NumviewCode;

// Adds a way to parse a single number code and to set what the fake Parameter module serves.
class ParseViewTest : public NumviewTest {
protected:
    // `printed` and `record` are two views of the same output bytes. A code with a parameter
    // leaves text there and one without leaves a record, so a test should look at the one that
    // fits its code.
    struct Parsed {
        Result result;
        std::string printed;
        NumericViewRecord record;
    };

    // Parses the code whose text follows "%[N"; `record` stands at the
    // output when the code names no view.
    static Parsed parse(const std::string& afterN, const NumericViewRecord* record = nullptr) {
        TextReader reader{};
        reader.start = afterN.c_str();
        // Started without a text number, so the reader takes the characters from `start`.
        EXPECT_EQ(text_startParent(kNone, argumentOf(&reader)), kHandedBack);
        std::array<char, 240> output{};
        // The parser edits the record in place, so it has to lie at the very start of the output
        // before the call.
        if (record != nullptr) std::memcpy(output.data(), record, sizeof *record);
        ParseViewRequest request{&reader, output.data(), 0, static_cast<std::uint8_t>(output.size())};
        // The call runs while this object is initialised; the output is copied into the two other
        // fields afterwards.
        Parsed parsed{numview_parseView(kSpecialInstance, argumentOf(&request)), {}, {}};
        parsed.printed.assign(output.data(), request.outputLength);
        std::memcpy(&parsed.record, output.data(), sizeof parsed.record);
        return parsed;
    }

    // Sets the text of a parameter, adding the entry if it is new; the other fields keep their
    // values.
    static void serve(Instance parameter, const std::string& text) {
        FakeScreenParameters::values[parameter].text = text;
    }
    // Sets a number and, if given, the parameter linked to it; without one an earlier link is
    // taken away.
    static void serve(Instance parameter, double value, std::int16_t linked = kNone) {
        FakeScreenParameters::Value& served = FakeScreenParameters::values[parameter];
        served.data.real = value;
        served.linked = linked;
    }
};

TEST_F(ParseViewTest, ACodeWithAParameterPrintsItsElementThroughTheView) {
    serve(4, "Receiver");
    EXPECT_EQ(parse("0,P4,X0]").printed, "%[V0]Receiver");
    GetViewRequest makeCurrent{nullptr, nullptr, 0, 0, nullptr, nullptr};
    std::array<std::int16_t, 10> texts{};
    // One pointer of the request has to be set, since a request for nothing is refused.
    makeCurrent.specialTexts = texts.data();
    // Makes view 1 the current one, which the code without a number then uses.
    ASSERT_EQ(numview_getView(1, argumentOf(&makeCurrent)), kHandedBack);
    EXPECT_EQ(parse(",P4,X0]").printed, "%[V23]Receiver") << "without a number the current view";

    // A linked parameter is the second value: its leading digit fixes the
    // last digit shown, one higher when it reaches the threshold digit (0
    // in every shipped view).
    serve(5, 12.34, 6);
    // The leading digit of 0.1 is the 1 in the tenths. With a threshold of 0 it counts as reached,
    // so the last digit shown moves up to the units and 12.34 prints as "12".
    serve(6, 0.1);
    EXPECT_EQ(parse("16,P5,X0]").printed, "%[V2]12%[V,Hpr2]KHZ");
    // "T5" raises the threshold to 5. The leading digit 1 stays below it, so the tenths remain and
    // "12.3" is printed.
    EXPECT_EQ(parse("16,T5,P5,X0]").printed, "%[V2]12.3%[V,Hpr2]KHZ");
    EXPECT_EQ(parse("0,P5,X0]").result, Code::badValueKind) << "a text has no second value";

    // A parameter that names another only as its step (no relative
    // conversion) prints alone, down to the view's own last digit.
    serve(7, 12.34, 6);
    // The values are the same as for parameter 5; the cleared flag alone makes the result differ.
    FakeScreenParameters::values[7].relative = false;
    EXPECT_EQ(parse("16,P7,X0]").printed, "%[V2]12.3%[V,Hpr2]KHZ");
}

// Attributes are applied to a copy of the view's record or to the caller's own, and the finished
// record then has to pass the same rules as a view.
TEST_F(ParseViewTest, AttributesChangeTheRecordWhichTheCheckRulesThenJudge) {
    // The three digit counts fit together: 3 in total, 2 before the point and 1 behind it.
    const Parsed changed = parse("8,Dm3,Dl2,Dt1]");
    EXPECT_EQ(changed.result, kHandedBack);
    EXPECT_EQ(changed.record.totalDigits, 3);
    EXPECT_EQ(changed.record.integerDigits, 2);
    EXPECT_EQ(changed.record.fractionDigits, 1);

    NumericViewRecord own = changed.record;
    const Parsed edited = parse("Smpw, Zl w,Ua,Ec3,R2,Aw100]", &own);
    EXPECT_EQ(edited.result, kHandedBack) << "without a view number the caller's record is edited";
    // The whole flag word is compared, so a flag that the code did not ask for would fail here
    // too.
    EXPECT_EQ(edited.record.flags, NumericViewFlag::mantissaPlus | NumericViewFlag::integerFill |
                                       NumericViewFlag::automaticUnit | NumericViewFlag::textByValue |
                                       NumericViewFlag::unitHidden);
    EXPECT_EQ(edited.record.exponentStep, 3);
    EXPECT_EQ(edited.record.rounding, 2);
    EXPECT_EQ(edited.record.textBase, 100);

    struct Case {
        const char* code;
        Result result;
    };
    // Each code has one fault. "8,Dm2]" and "8,Dm2" differ in the bracket alone: the closed code
    // is complete, so its digit counts are judged, while the other fails because the text runs out
    // first. "8,P4]" names a parameter but not which element of it to print.
    const std::vector<Case> faults{
        {"5]", Code::syntax},
        {"5", Code::syntax},
        {"90,X0]", Code::viewRange},
        {"8,Dm2]", Code::badIntegerDigits},
        {"8,Dml4]", Code::syntax},
        {"8,Dm3 4]", Code::syntax},
        {"8,R4]", Code::badRounding},
        {"8,R]", Code::roundingWithoutNumber},
        {"8,P]", Code::parameterWithoutNumber},
        {"8,P-1]", Code::negativeParameter},
        {"8,P4]", Code::noElement},
        {"8,Q]", Code::badCharacter},
        {"8,Dk2]", Code::badCharacter},
        {"8,Dm2", Code::codeEnded},
        {"8,,]", Code::syntax},
        {"8,Ec-128]", Code::badExponentStep},
        {"8,Aw]", Code::textBaseWithoutNumber},
        {"8,Uw-2]", Code::badUnit},
    };
    for (const Case& c : faults) EXPECT_EQ(parse(c.code).result, c.result) << c.code;
}

// A removed view refuses printing and a second removal, and installing it makes it usable again.
// Installing one view twice is a failure, but installing the whole module is not.
TEST_F(ParseViewTest, InstallRemoveAndGetViewKeepToTheirViews) {
    ASSERT_EQ(numview_remove(5, kNoArgument), kDone);
    EXPECT_EQ(numview_remove(5, kNoArgument), Code::notInstalled);
    EXPECT_EQ(print(5, single(integer(1))).result, Code::notInstalled);
    EXPECT_EQ(numview_install(5, kNoArgument), kDone);
    EXPECT_EQ(numview_install(5, kNoArgument), Code::alreadyInstalled);
    EXPECT_EQ(numview_install(kWholeModule, kNoArgument), kDone) << "skips installed views";

    GetViewRequest nothing{nullptr, nullptr, 0, 0, nullptr, nullptr};
    EXPECT_EQ(numview_getView(8, argumentOf(&nothing)), Code::noRequest);
    std::array<char, 10> digits{};
    // The array has 10 characters, but the request states 9, which is one too few.
    GetViewRequest tooSmall{nullptr, digits.data(), 0, 9, nullptr, nullptr};
    EXPECT_EQ(numview_getView(8, argumentOf(&tooSmall)), Code::badFormat);
    NumericViewRecord record{};
    GetViewRequest whole{&record, nullptr, 0, 0, nullptr, nullptr};
    // The range check and the check for a whole-module instance have separate codes.
    EXPECT_EQ(numview_getView(90, argumentOf(&whole)), Code::viewRange);
    EXPECT_EQ(numview_getView(kWholeModule, argumentOf(&whole)), Code::instanceRefused);
    ASSERT_EQ(numview_getView(73, argumentOf(&whole)), kHandedBack);
    EXPECT_EQ(record.exponentDigits, 3);

    // This call goes through the registry, which refuses a slot above the highest method before
    // Numview is reached; the slots below are called directly.
    EXPECT_EQ(callRegistered({kNumviewModule, kGetInfoSlot}, 8, kNoArgument), 1312) << "behind the highest method";
    for (const std::size_t slot : {3, 4, 5}) {
        EXPECT_EQ(numviewDescriptor.slots[slot](0, kNoArgument), Code::noOperation);
    }
}

// SetUp has already loaded the characters. A new Init discards them and Install does not bring
// them back, so both directions are refused until LoadString runs again.
TEST_F(ParseViewTest, NothingConvertsBeforeTheCharactersAreLoaded) {
    ASSERT_EQ(numview_init(kWholeModule, kNoArgument), kDone);
    ASSERT_EQ(numview_install(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(print(8, single(integer(1, 37))).result, Code::charactersNotLoaded);
    EXPECT_EQ(read(8, "1", NumberType::integer).result, Code::charactersNotLoaded);
    ASSERT_EQ(numview_loadString(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(print(8, single(integer(1, 37))).text, "%[V1]1");
}

}  // namespace numview_parse_test
}  // namespace input::testing
