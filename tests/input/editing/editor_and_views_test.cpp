// Editor, Textview and Numview as the start-up list brings them up: Init,
// Install and Numview - LoadString, with their order and refusals.

#include <string>
#include <vector>

#include "input/editing/editor.h"
#include "input/views/numview.h"
#include "input/views/textview.h"
#include "tests/input/fake_modules.h"

namespace input::testing {
namespace editor_and_views_test {

using namespace kernel;

// One call and the answer it should give. Steps build on what earlier ones installed, so their
// order in a list is part of the test.
struct Step {
    const char* what;
    Method method;
    Instance instance;
    Argument argument;
    Result expected;
};

class StartupModulesTest : public InputModuleTest {
protected:
    // EXPECT lets the remaining steps run after a miss, but those may then fail as a consequence;
    // the first name reported is the one to look at.
    void runSteps(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            EXPECT_EQ(step.method(step.instance, step.argument), step.expected) << step.what;
        }
    }

    // The texts of the number formats: digits, signs, point, blank, "e", "0".
    void serveFormatTexts() {
        // The position in the list is the text's number: 0 holds the digits, 1 to 10 the special
        // characters in the order in which a view hands them back.
        const std::vector<std::string> formatTexts{"0123456789", "+", "-", "+", "-", ".", " ", "e", " ", " ", "0"};
        for (std::size_t text = 0; text < formatTexts.size(); ++text) {
            FakeText::texts[static_cast<Instance>(text)] = formatTexts[text];
        }
    }
};

// An argument of 0 is not the same as kNoArgument and is refused. A single view that is already
// installed is refused as well, while a whole-module install passes over view 5 and answers kDone.
// Removing view 5 a second time is refused.
TEST_F(StartupModulesTest, TextviewInitAndInstall) {
    runSteps({
        {"init of a view", textview_init, 0, kNoArgument, TextviewCode::instanceNotWhole},
        {"install without init", textview_install, kWholeModule, kNoArgument, TextviewCode::notInitialised},
        {"init with argument", textview_init, kWholeModule, 0, TextviewCode::argumentNotNone},
        {"init", textview_init, kWholeModule, kNoArgument, kDone},
        {"install with argument", textview_install, kWholeModule, 0, TextviewCode::argumentNotNone},
        {"view 24", textview_install, 24, kNoArgument, TextviewCode::viewRange},
        {"no current view", textview_install, kCurrentInstance, kNoArgument, TextviewCode::viewRange},
        {"view 5", textview_install, 5, kNoArgument, kDone},
        {"view 5 again", textview_install, 5, kNoArgument, TextviewCode::alreadyInstalled},
        {"all others", textview_install, kWholeModule, kNoArgument, kDone},
        {"remove view 5", textview_remove, 5, kNoArgument, kDone},
        {"remove view 5 again", textview_remove, 5, kNoArgument, TextviewCode::notInstalledToRemove},
        {"undefined slot", textviewDescriptor.slots[3], 0, kNoArgument, TextviewCode::noOperation},
    });
    EXPECT_EQ(textviewDescriptor.highestMethod, 7);
}

// Init must come before both Install and LoadString. The install of view 5 also makes it the
// current one, which is why kCurrentInstance then answers alreadyInstalled. Unlike Textview, a
// number that is too high, 90, is passed over with kDone; a negative one such as -3 is refused.
TEST_F(StartupModulesTest, NumviewInitInstallAndLoadString) {
    serveFormatTexts();
    runSteps({
        {"init of a view", numview_init, 0, kNoArgument, NumviewCode::instanceNotWhole},
        {"install without init", numview_install, kWholeModule, kNoArgument, NumviewCode::notInitialised},
        {"load without init", numview_loadString, kWholeModule, kNoArgument, NumviewCode::notInitialised},
        {"init", numview_init, kWholeModule, kNoArgument, kDone},
        {"install with argument", numview_install, 5, 0, NumviewCode::argumentNotNone},
        {"view 5", numview_install, 5, kNoArgument, kDone},
        {"view 5 as the current one", numview_install, kCurrentInstance, kNoArgument, NumviewCode::alreadyInstalled},
        {"view 90 is passed over", numview_install, 90, kNoArgument, kDone},
        {"instance -3", numview_install, -3, kNoArgument, NumviewCode::instanceRefused},
        {"all others", numview_install, kWholeModule, kNoArgument, kDone},
        {"load for a view", numview_loadString, 0, kNoArgument, NumviewCode::instanceNotWhole},
        {"load with argument", numview_loadString, kWholeModule, 0, NumviewCode::argumentNotNone},
        {"load", numview_loadString, kWholeModule, kNoArgument, kDone},
        {"undefined slot", numviewDescriptor.slots[4], 0, kNoArgument, NumviewCode::noOperation},
    });
    EXPECT_EQ(numviewDescriptor.highestMethod, 11);
    // Views 61 and 62 print in format 0 and 1.
    for (const Instance view : {Instance{61}, Instance{62}}) {
        std::array<char, 10> digits{};
        std::array<char, 10> special{};
        // The view writes into the arrays given here. A null pointer leaves that part out, as the
        // next test does for the digits.
        GetViewRequest request{nullptr, digits.data(), 0, 10, special.data(), nullptr};
        ASSERT_EQ(numview_getView(view, argumentOf(&request)), kHandedBack);
        EXPECT_EQ(request.digitCount, 10);
        EXPECT_EQ(std::string(digits.data(), digits.size()), "0123456789");
        // Place i holds text i + 1, so the point, text 5, is at place 4. Format 1 differs from
        // format 0 only at place 8, which holds a zero instead of a blank.
        EXPECT_EQ(std::string(special.data(), special.size()), view == 61 ? "+-+-. e  0" : "+-+-. e 00");
    }
}

TEST_F(StartupModulesTest, NumviewLoadStringRefusesBadDigitsAndTakesLongSpecialTextsAsNone) {
    serveFormatTexts();
    // Six characters where one is expected. Loading still succeeds, and the point is kept as 0,
    // meaning none; place 4 shows this below.
    FakeText::texts[5] = "%[V0].";
    ASSERT_EQ(numview_init(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(numview_loadString(kWholeModule, kNoArgument), kDone);
    std::array<char, 10> special{};
    GetViewRequest request{nullptr, nullptr, 0, 0, special.data(), nullptr};
    // The view is installed after the load here, so the formats do not depend on which views exist
    // when they are loaded.
    ASSERT_EQ(numview_install(61, kNoArgument), kDone);
    ASSERT_EQ(numview_getView(61, argumentOf(&request)), kHandedBack);
    EXPECT_EQ(special[4], 0) << "a decimal point of more than one character";

    // Exactly ten digits are accepted: first nine are tried, then eleven. Unlike a long special
    // text, either one makes the load fail.
    FakeText::texts[0] = "012345678";
    EXPECT_EQ(numview_loadString(kWholeModule, kNoArgument), NumviewCode::badFormat);
    FakeText::texts[0] = "0123456789A";
    EXPECT_EQ(numview_loadString(kWholeModule, kNoArgument), NumviewCode::badFormat);
    // With text 0 gone, the text module's own error comes back unchanged instead of badFormat, but
    // it is stored under Numview's label.
    FakeText::texts.erase(0);
    EXPECT_EQ(numview_loadString(kWholeModule, kNoArgument), TextCode::textOutOfRange);
    EXPECT_EQ(storedLabels().back(), "Numview - LoadString");
}

// Numbers are refused in two ways: -3 as a bad number, 35 as out of range. Editor 32 may be
// installed singly only once, whereas the whole-module install can be repeated and answers kDone
// even when all editors are there already.
TEST_F(StartupModulesTest, EditorInitAndInstall) {
    runSteps({
        {"init of an editor", editor_init, 0, kNoArgument, EditorCode::instanceNotWhole},
        {"install without init", editor_install, kWholeModule, kNoArgument, EditorCode::notReady},
        {"init", editor_init, kWholeModule, kNoArgument, kDone},
        {"editor -3", editor_install, -3, kNoArgument, EditorCode::badNumber},
        {"editor 35", editor_install, 35, kNoArgument, EditorCode::indexRange},
        {"editor 32", editor_install, 32, kNoArgument, kDone},
        {"editor 32 again", editor_install, 32, kNoArgument, EditorCode::alreadyInstalled},
        {"all others", editor_install, kWholeModule, kNoArgument, kDone},
        {"all again", editor_install, kWholeModule, kNoArgument, kDone},
        {"an error slot", editorDescriptor.slots[3], 0, kNoArgument, EditorCode::noOperation},
    });
    EXPECT_EQ(editorDescriptor.highestMethod, 19);
    // The steps end with the error slot, so the last stored code is read after that call.
    EXPECT_EQ(storedCodes().back(), 3360);
}

}  // namespace editor_and_views_test
}  // namespace input::testing
