// Notice: user errors shown as lines on standard error with their screen
// texts, and the functional error that follows screen parameter 3.

#include <array>
#include <string>
#include <vector>

#include "input/notice/notice.h"
#include "kernel/machines/action_list.h"
#include "kernel/sequences/screen_parameter_reader.h"
#include "kernel/sequences/stored_answer_address.h"
#include "tests/input/fake_modules.h"

namespace input::testing {
namespace {

using namespace kernel;

// Runs the notice module against fake kernel modules and checks the lines it writes to standard
// error. SetUp takes it through init, window registration and install, the order it needs before
// it can show anything. Tests then send requests through show, or set functionalState and let the
// module read it back through the faked screen parameter. The two constants are the slots of the
// parameter module that are replaced: one reads the value, the other takes the request for an
// action on change.
constexpr std::uint8_t kGetValue = 26;
constexpr std::uint8_t kAddAction = 39;

class NoticeUserErrorTest : public InputModuleTest {
protected:
    void SetUp() override {
        InputModuleTest::SetUp();
        // Texts are stored under the user error plus 652, so 752 belongs to error 100 and 886 to
        // error 234.
        FakeText::texts[752] = "UNDEFINED KEY!";
        FakeText::texts[886] = "%[N0,P4,X0]";
        // Every call sequence ends at once with kDone, which lets the window registration below
        // finish inside its own call.
        fake(fakeCode, 8) = [](Instance, Argument) { return kDone; };
        fake(fakeGraphic, 6) = [](Instance, Argument) { return kHandedBack; };
        // The module reads the parameter as value type 3 into a 16-bit buffer. Each read gives the
        // present functionalState, so a test changes the state just by setting the member.
        fake(fakeParameter, kGetValue) = [this](Instance parameter, Argument argument) {
            auto& read = recordAt<ParameterReadAccess>(argument);
            EXPECT_EQ(parameter, kFunctionalErrorParameter);
            EXPECT_EQ(read.valueType, 3);
            *static_cast<std::int16_t*>(read.buffer) = functionalState;
            return kHandedBack;
        };
        // Keeps a copy of the request, since tests call its handler later, as a change of the
        // parameter would.
        fake(fakeParameter, kAddAction) = [this](Instance parameter, Argument argument) {
            actionParameters.push_back(parameter);
            action = recordAt<const ActionRequest>(argument);
            return kDone;
        };
        ASSERT_EQ(notice_init(kWholeModule, kNoArgument), kDone);
        // Nobody waits for the end of the registration, so the address names the nobody-answered
        // routine.
        StoredAnswerAddress none = storedAnswerAddress(kStoredNobodyAnswered, 0, 0, 0);
        ASSERT_EQ(notice_registerWindow(kWholeModule, argumentOf(none.data())), kDone);
        ASSERT_EQ(notice_install(kWholeModule, kNoArgument), kDone);
    }

    static Result show(std::int16_t userError, Instance instance = kSpecialInstance) {
        UserErrorRequest request{userError, AnswerAddress{kNobodyAnswered, 0, 0, 0}, 0, {}, {}};
        return notice_showUserError(instance, argumentOf(&request));
    }

    std::int16_t functionalState = 0;
    std::vector<Instance> actionParameters;
    ActionRequest action{};
};

TEST_F(NoticeUserErrorTest, AUserErrorIsALineWithItsScreenText) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(show(100), kDone);
    // 101 + 652 = 753 has no entry in the fake texts, so the line ends after the colon and no
    // error code is stored.
    EXPECT_EQ(show(101), kDone) << "a text that Text cannot give leaves the number alone";
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "user error 100: UNDEFINED KEY!\nuser error 101: \n");
    EXPECT_EQ(storedCodes(), (std::vector<Result>{}));
}

// The answer routine is a plain function without captures, so its count lives outside the fixture
// and the test sets it back to 0 first.
int answersGiven = 0;
Result countAnswer(Instance, Argument) {
    ++answersGiven;
    return kDone;
}

// The line ends the notice at once, so nobody is left waiting for an
// answer that would never come.
TEST_F(NoticeUserErrorTest, ARequestWithAnAnswerRoutineEndsWithoutAnAnswer) {
    answersGiven = 0;
    UserErrorRequest request{100, AnswerAddress{countAnswer, kNotAModule, 0, 0}, 0, {}, {}};
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(notice_showUserError(kSpecialInstance, argumentOf(&request)), kDone);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answersGiven, 0);
}

TEST_F(NoticeUserErrorTest, UserErrorRefusals) {
    struct Case {
        std::int16_t userError;
        Instance instance;
        Result expected;
    };
    // 99 and 1000 lie just outside the range 100 to 999; 236 is inside it but beyond the last user
    // error. The last row has a good number and fails on its instance alone.
    const std::vector<Case> cases{
        {99, kSpecialInstance, NoticeCode::userErrorRange},
        {1000, kSpecialInstance, NoticeCode::userErrorRange},
        {236, kSpecialInstance, NoticeCode::userErrorAboveLast},
        {100, kWholeModule, NoticeCode::instanceNotSpecial},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(show(c.userError, c.instance), c.expected) << c.userError;
    }
    EXPECT_EQ(notice_showUserError(kSpecialInstance, kNoArgument), NoticeCode::noArgument);
    // A new init drops the installation made in SetUp. The refused init further down goes last,
    // because it leaves the module not ready for whatever follows.
    ASSERT_EQ(notice_init(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(show(100), NoticeCode::noticeNotInstalled) << "the notices are installed anew after Init";
    ASSERT_EQ(notice_init(0, kNoArgument), NoticeCode::instanceNotWhole);
    EXPECT_EQ(show(100), NoticeCode::notReady);
}

TEST_F(NoticeUserErrorTest, RegisterActionFollowsParameter3AndShowsState1AsUserError234) {
    // Set before registering, because the registration itself reads the parameter and shows a
    // state that is already 1: 233 + 1 = 234.
    functionalState = 1;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(notice_registerAction(kWholeModule, kNoArgument), kDone);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "user error 234: %[N0,P4,X0]\n");
    EXPECT_EQ(actionParameters, (std::vector<Instance>{kFunctionalErrorParameter}));
    EXPECT_EQ(action.handler, notice_showFunctionalError);
    EXPECT_EQ(action.instance, kSpecialInstance);

    for (const std::int16_t quiet : std::array<std::int16_t, 3>{0, -1, -2}) {
        functionalState = quiet;
        ActionChange change{kFunctionalErrorParameter, 0, 1};
        ::testing::internal::CaptureStderr();
        // Goes through the recorded handler and instance, so it also proves that what was
        // registered can be called as it stands.
        EXPECT_EQ(action.handler(action.instance, argumentOf(&change)), kDone) << quiet;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << quiet;
    }
}

TEST_F(NoticeUserErrorTest, RegisterActionRefusalsAndAFailingParameter) {
    EXPECT_EQ(notice_registerAction(0, kNoArgument), NoticeCode::instanceNotWhole);
    // Argument 0 is a real argument and differs from kNoArgument, so it is refused.
    EXPECT_EQ(notice_registerAction(kWholeModule, 0), NoticeCode::argumentNotNone);
    // Replaces the fake from SetUp. The code 1115 must come back unchanged and be stored under the
    // label of the registration.
    fake(fakeParameter, kAddAction) = [](Instance, Argument) { return Result{1115}; };
    EXPECT_EQ(notice_registerAction(kWholeModule, kNoArgument), 1115);
    EXPECT_EQ(storedLabels().back(), "Notice - RegisterAction");
    EXPECT_EQ(notice_showFunctionalError(kWholeModule, kNoArgument), NoticeCode::instanceNotSpecial);
}

}  // namespace
}  // namespace input::testing
