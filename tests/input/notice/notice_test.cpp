// Notice: the system-error notice, its ring of eight records and the end of
// the dispatcher loop when the ring is full.

#include "input/notice/notice.h"

#include <string>

#include "data/screens/navigation/key_automata.h"

#include "tests/kernel/framework_fixture.h"

namespace input {
namespace {

using namespace kernel;
using kernel::testing::FrameworkTest;

class NoticeTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        ASSERT_EQ(notice_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_init(kWholeModule, kNoArgument), kDone);
        ASSERT_EQ(automat_install(kWholeModule, kNoArgument), kDone);
    }

    static Result show(Result code, Instance instance = kSpecialInstance) {
        SystemErrorRecord record{kSystemErrorText, code};
        return notice_showSystemError(instance, argumentOf(&record));
    }
};

TEST_F(NoticeTest, OneSystemErrorIsShownSevenWaitAndTheNextEndsTheDispatcherLoop) {
    std::vector<Result> answers;
    method(1) = [&answers](Instance, Argument) {
        for (Result code = 1001; code <= 1010; ++code) answers.push_back(show(code));
        return kDone;
    };
    ASSERT_EQ(postCall(2, 1), kDone);
    ::testing::internal::CaptureStderr();
    const Result loop = runLoop();
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loop, kDone);
    EXPECT_EQ(answers, (std::vector<Result>{0, 0, 0, 0, 0, 0, 0, 0, 4712, 4712}));
    EXPECT_EQ(shown,
              "system error 1001\n"
              "system error 1002 (waiting)\nsystem error 1003 (waiting)\nsystem error 1004 (waiting)\n"
              "system error 1005 (waiting)\nsystem error 1006 (waiting)\nsystem error 1007 (waiting)\n"
              "system error 1008 (waiting)\n"
              "SORRY, TOO MANY SYSTEM ERRORS !\nSORRY, TOO MANY SYSTEM ERRORS !\n");
    EXPECT_EQ(storedCodes(), (std::vector<Result>{4712, 4712}));
    EXPECT_EQ(storedLabels().front(), "Notice - ShowSystemError");
}

TEST_F(NoticeTest, FailuresOfQueuedCallsReachTheNoticeUntilItsRingEndsTheLoop) {
    registerModule(kNoticeModule, &noticeDescriptor);
    int calls = 0;
    method(1) = [&calls](Instance, Argument) {
        ++calls;
        return Result{2000};
    };
    for (int i = 0; i < 9; ++i) ASSERT_EQ(postCall(2, 1), kDone);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(runLoop(), kDone);
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(calls, 9);
    EXPECT_EQ(shown.find("system error 2000\nsystem error 2000 (waiting)\n"), 0u) << "one system error a failure";
    EXPECT_NE(shown.find("SORRY, TOO MANY SYSTEM ERRORS !"), std::string::npos);
    EXPECT_EQ(lastRun.outcome, ose::host::RunOutcome::exit_requested);
}

// While a system error is on show the notices' key automaton holds the
// keys: a key does not reach the screens (whose failing calls would queue
// more system errors until the ring ends the loop), and ENTER or ESC ends
// the one on show.
TEST_F(NoticeTest, TheSystemErrorOnShowHoldsTheKeysUntilEnterOrEscAnswersIt) {
    registerModule(kNoticeModule, &noticeDescriptor);
    automat_useDefinitions(romdata::kKeyAutomata);
    const auto press = [this](std::int16_t code, std::uint8_t group, std::uint16_t index) {
        AutomatonKey key{code, group, index, 0};
        return inCall([&key] { return automat_input(kSpecialInstance, argumentOf(&key)); });
    };
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(show(1001), kDone);
    ASSERT_EQ(show(1002), kDone);
    EXPECT_EQ(press(410, 16, 0), kDone) << "SK1 is taken and ignored";
    EXPECT_EQ(press('7', 0, 7), kDone);
    EXPECT_EQ(press(320, 12, 0), kDone) << "ENTER shows the waiting one";
    EXPECT_EQ(press(321, 12, 1), kDone) << "ESC ends it";
    const std::string shown = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown, "system error 1001\nsystem error 1002 (waiting)\nsystem error 1002\n");
    EXPECT_EQ(press(410, 16, 0), AutomatCode::keyNotTaken) << "the keys are back with the (empty) screens";
    for (Result code = 2001; code <= 2008; ++code) EXPECT_EQ(show(code), kDone) << "the ring has room again";
}

TEST_F(NoticeTest, ARecordIsRefusedBeforeInitForAnotherInstanceAndWithoutArgument) {
    EXPECT_EQ(show(1001, kWholeModule), NoticeCode::instanceNotSpecial);
    EXPECT_EQ(notice_showSystemError(kSpecialInstance, kNoArgument), NoticeCode::noArgument);
    ASSERT_EQ(notice_init(0, kNoArgument), NoticeCode::instanceNotWhole);
    EXPECT_EQ(show(1001), NoticeCode::notReady);
    EXPECT_EQ(storedCodes(), (std::vector<Result>{4703, 4705, 4701, 4700}));
    EXPECT_EQ(noticeDescriptor.slots[12](kWholeModule, kNoArgument), NoticeCode::noOperation);
    EXPECT_EQ(noticeDescriptor.highestMethod, 18);
}

}  // namespace
}  // namespace input
